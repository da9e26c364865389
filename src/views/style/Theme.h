// Korvane's visual tokens: colours for the light and dark schemes, the type
// ramp, spacing, radii and control heights. Every view reads its colours and
// fonts here (or through the components beside this file), at paint time, so a
// scheme change repaints everything without views caching anything.
//
// Main thread only. The object is a singleton parented to the application.
#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPalette>

namespace korvane {

enum class Scheme { Light, Dark };

enum class Token {
    window, panel, raised, control, line, lineStrong,
    text, text2, text3, onFill,
    accent, accentFill,
    green, greenFill, orange, orangeFill, red, redFill,
    grey, ink,
    Count
};

// Tint strengths for a hue laid over a surface.
enum class TintLevel { Weak, Chip, Line };

// Category hues for swatches and breakdown bars: the same in both schemes.
enum class CategoryHue { blue, pink, purple, orange, yellow, green, teal, indigo, cyan, mint, gray, Count };

enum class TextStyle {
    largeTitle, title, title2, title3, headline, body, callout, subheadline, footnote, caption, caption2,
    Count
};

namespace Space {
inline constexpr int s2 = 2, s4 = 4, s6 = 6, s8 = 8, s10 = 10, s12 = 12, s14 = 14, s16 = 16, s20 = 20, s24 = 24,
                     s32 = 32, s40 = 40;
}

namespace Radius {
inline constexpr int row = 6;
inline constexpr int control = 8;     // buttons, fields, inner boxes, thumbnails
inline constexpr int group = 10;
inline constexpr int popover = 12;    // popovers, tour card, canvas frames
inline constexpr int card = 14;
inline constexpr int cardLarge = 16;  // disk cards
inline constexpr int segmentTrack = 9;
inline constexpr int segmentThumb = 7;
}

namespace Height {
inline constexpr int small = 22, regular = 28, large = 34;
inline constexpr int rowIconWidth = 22, rowIconHeight = 20;  // icon buttons inside rows
inline constexpr int toolbarIcon = 28;                       // square icon buttons in toolbars
}

namespace Motion {
inline constexpr int fadeMs = 150;
inline constexpr int navigateMs = 250;  // zoom and navigation, ease-in-out
inline constexpr int springMs = 400;    // QEasingCurve::OutBack
}

class Theme : public QObject {
    Q_OBJECT
public:
    // What the person chose: follow the desktop, or force one scheme. Nested,
    // so it never meets the stored setting's own Appearance type.
    enum class Appearance { System, Light, Dark };

    // The one instance; created on first use as a child of the application.
    static Theme* instance();

    // Installs KorvaneStyle, the token palette and the body font on the
    // application. Call once after QApplication exists.
    static void install();

    // The colour of a token in the current / a given scheme. The second form is
    // pure: it only reads the constant table.
    static QColor color(Token token);
    static QColor color(Token token, Scheme scheme);
    static QColor category(CategoryHue hue);

    // Black (light) or white (dark) at the given opacity, 0..1.
    static QColor ink(qreal alpha);
    // Named ink strengths.
    static QColor inkFrame() { return ink(0.04); }
    static QColor inkTrack() { return ink(0.06); }
    static QColor inkProgress() { return ink(0.10); }
    static QColor inkPressed() { return ink(0.14); }
    // A hue at the opacity its level has in the current scheme.
    static QColor tint(Token hue, TintLevel level);
    static QColor tint(Token hue, TintLevel level, Scheme scheme);
    static QColor hover() { return tint(Token::accent, TintLevel::Chip); }
    static QColor scrim();

    static Scheme scheme();
    static Appearance appearance();
    // Stores the person's choice and applies the resulting scheme; System
    // follows ColorSchemeWatcher. KORVANE_APPEARANCE=light|dark, when set,
    // wins over any choice.
    static void setAppearance(Appearance appearance);

    // The body size in px: the desktop font (pt x 4/3) clamped to 13..16, or
    // KORVANE_BODY_PX. setBodyPx pins it (tests, screenshots); 0 unpins.
    static int bodyPx();
    static void setBodyPx(int px);
    // The px size of a style at a given body size (pure).
    static int pixelSize(TextStyle style, int bodyPx);
    // A size given in px at the 13 px body size, scaled by body/13 so it
    // grows with the person's font.
    static int scaled(int designPx);

    // The family text uses; the desktop's, else the first installed of a
    // short list of good UI families.
    static QString family();
    // The font of a style; weight < 0 keeps the style's own weight.
    static QFont font(TextStyle style, int weight = -1);
    // Like font() but with digits of equal advance (for changing figures).
    static QFont digits(TextStyle style, int weight = -1);
    // The token palette of a scheme.
    static QPalette palette(Scheme scheme);

Q_SIGNALS:
    void schemeChanged(korvane::Scheme scheme);

private:
    explicit Theme(QObject* parent);
    ~Theme() override;
    void followDesktop();
    void apply();
    Scheme resolve();

    Appearance m_appearance = Appearance::System;
    Scheme m_scheme = Scheme::Light;
    int m_bodyPinned = 0;
    bool m_followingDesktop = false;
};

}  // namespace korvane
