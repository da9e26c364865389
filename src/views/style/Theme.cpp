/*
 * Turns a token, category hue or text style into a concrete colour or font by indexing constant
 * tables with the enum value, and keeps the application's palette in step with the scheme in
 * force. A single Theme object holds the chosen appearance, the resolved scheme and a pinned body
 * size, and the static methods reach it through instance(). Both setAppearance() and a desktop
 * scheme change go through apply(), which asks resolve() for the scheme, sets the palette and
 * emits schemeChanged if the scheme differs. Style, font and palette are set only when a
 * QApplication exists, so install() has to come after it.
 */
#include "views/style/Theme.h"

#include "platform/ColorSchemeWatcher.h"
#include "views/style/Icons.h"
#include "views/style/KorvaneStyle.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPointer>

#include <array>
#include <cmath>

namespace korvane {

namespace {

// Colours are plain 0xRRGGBB without an alpha byte; color() reads them with QColor::fromRgb, which
// ignores alpha and gives an opaque colour. 0x1A56CC becomes red 26, green 86, blue 204.
struct TokenRow {
    Token token;
    QRgb light;
    QRgb dark;
};

// The one table of colours. Order follows the Token enum (checked below).
constexpr std::array<TokenRow, size_t(Token::Count)> kTokens{{
    {Token::window, 0xF6F7F9, 0x1B1C20},
    {Token::panel, 0xEEF0F3, 0x222328},
    {Token::raised, 0xFFFFFF, 0x2A2C31},
    {Token::control, 0xFFFFFF, 0x3A3C42},
    {Token::line, 0xDDE0E5, 0x3A3C43},
    {Token::lineStrong, 0xC9CDD4, 0x4A4C53},
    {Token::text, 0x1B1D21, 0xECEDF0},
    {Token::text2, 0x4F5560, 0xB0B4BC},
    {Token::text3, 0x626873, 0x979CA5},
    {Token::onFill, 0xFFFFFF, 0xFFFFFF},
    {Token::accent, 0x1A56CC, 0x7AAEFF},
    {Token::accentFill, 0x1A56CC, 0x2F6AD9},
    {Token::green, 0x146C3A, 0x5CCB88},
    {Token::greenFill, 0x167A41, 0x1F7A45},
    {Token::orange, 0x9A4A06, 0xF2A65A},
    {Token::orangeFill, 0xB25405, 0xA8520B},
    {Token::red, 0xB42318, 0xFF8A80},
    {Token::redFill, 0xC0271C, 0xC0322A},
    {Token::grey, 0x7D838D, 0x8E949D},
    {Token::ink, 0x000000, 0xFFFFFF},
}};

// color() indexes the table by enum value without searching, so a misplaced row would hand out
// another token's colour. A forgotten row is caught too: the array's last element would be
// zero-filled, its token would read as window (0), and that differs from its index.
constexpr bool tableInEnumOrder()
{
    for (size_t i = 0; i < kTokens.size(); ++i)
        if (size_t(kTokens[i].token) != i)
            return false;
    return true;
}
static_assert(tableInEnumOrder(), "colour table rows must follow the Token enum");

// Indexed directly by CategoryHue in category(), so the values must stay in the order of that
// enum.
constexpr std::array<QRgb, size_t(CategoryHue::Count)> kCategory{
    0x3B82F6, 0xE4609B, 0x9B6BDF, 0xF08C2E, 0xE8C12F, 0x3DB16B, 0x2AA7A0, 0x5B5FD6, 0x2BB3D9, 0x4CC9A7, 0x9AA0A8};

// The factor multiplies the body size in pixelSize(); the weight applies when a caller of font()
// passes none. Rows are picked by TextStyle value, so their order must match the enum.
struct TypeRow {
    double factor;
    int weight;
};
constexpr std::array<TypeRow, size_t(TextStyle::Count)> kType{{
    {2.00, QFont::Normal},   // largeTitle
    {1.57, QFont::Normal},   // title
    {1.29, QFont::Normal},   // title2
    {1.14, QFont::Normal},   // title3
    {1.00, QFont::DemiBold}, // headline
    {1.00, QFont::Normal},   // body
    {0.93, QFont::Normal},   // callout
    {0.86, QFont::Normal},   // subheadline
    {0.86, QFont::Normal},   // footnote
    {0.86, QFont::Normal},   // caption
    {0.79, QFont::Medium},   // caption2
}};

// A QPointer turns null when the application deletes its child Theme, so instance() never returns
// a dangling pointer.
QPointer<Theme> g_theme;

std::optional<Scheme> envScheme()
{
    // Case and surrounding spaces don't matter: " Dark " forces the dark scheme. An unset variable
    // or any other word gives nullopt, which leaves the choice to m_appearance.
    const QByteArray v = qgetenv("KORVANE_APPEARANCE").trimmed().toLower();
    if (v == "dark")
        return Scheme::Dark;
    if (v == "light")
        return Scheme::Light;
    return std::nullopt;
}

bool installed(const QString& family)
{
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

// True when the desktop (not a bare X server or the offscreen platform)
// names a UI font we should follow.
bool desktopHasFont()
{
    // The platform is tested first because the desktop variable may also be set when a program
    // runs offscreen from inside a desktop session.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return false;
    return !qEnvironmentVariableIsEmpty("XDG_CURRENT_DESKTOP");
}

// Compares each digit's width with that of '0'. The 0.01 px tolerance absorbs rounding in the
// fractional metrics.
bool equalDigitAdvances(const QFont& font)
{
    const QFontMetricsF fm(font);
    const qreal first = fm.horizontalAdvance(QLatin1Char('0'));
    for (char c = '1'; c <= '9'; ++c)
        if (std::abs(fm.horizontalAdvance(QLatin1Char(c)) - first) > 0.01)
            return false;
    return true;
}

}  // namespace

Theme::Theme(QObject* parent) : QObject(parent)
{
    // Resolving here means m_scheme is right before the first colour is read, even if install()
    // has not run. g_theme is still null at this point, so resolve() and followDesktop() must use
    // members and not call instance(), which would construct another Theme without end.
    m_scheme = resolve();
}

Theme::~Theme() = default;

Theme* Theme::instance()
{
    if (!g_theme)
        g_theme = new Theme(QCoreApplication::instance());
    return g_theme;
}

void Theme::install()
{
    // Creating the instance comes first: its constructor may have to read the desktop's scheme,
    // which must happen before the style and palette below are replaced.
    Theme* t = instance();
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QApplication::setStyle(new KorvaneStyle);
        QApplication::setFont(font(TextStyle::body));
    }
    t->apply();
}

QColor Theme::color(Token token, Scheme scheme)
{
    const TokenRow& row = kTokens[size_t(token)];
    return QColor::fromRgb(scheme == Scheme::Dark ? row.dark : row.light);
}

QColor Theme::color(Token token)
{
    return color(token, scheme());
}

QColor Theme::category(CategoryHue hue)
{
    return QColor::fromRgb(kCategory[size_t(hue)]);
}

QColor Theme::ink(qreal alpha)
{
    // The base colour is opaque, so the given alpha is the final opacity; it must lie in 0..1.
    QColor c = color(Token::ink);
    c.setAlphaF(float(alpha));
    return c;
}

QColor Theme::tint(Token hue, TintLevel level, Scheme scheme)
{
    // The dark scheme gets the higher opacity at each level: a Chip tint of accent is 0x1A56CC at
    // 0.12 in light and 0x7AAEFF at 0.16 in dark.
    const bool dark = scheme == Scheme::Dark;
    qreal alpha = 0;
    switch (level) {
    case TintLevel::Weak: alpha = dark ? 0.12 : 0.08; break;
    case TintLevel::Chip: alpha = dark ? 0.16 : 0.12; break;
    case TintLevel::Line: alpha = dark ? 0.35 : 0.25; break;
    }
    QColor c = color(hue, scheme);
    c.setAlphaF(float(alpha));
    return c;
}

QColor Theme::tint(Token hue, TintLevel level)
{
    return tint(hue, level, scheme());
}

QColor Theme::scrim()
{
    return QColor(0, 0, 0, scheme() == Scheme::Dark ? 115 : 64);  // 45 % / 25 %
}

Scheme Theme::scheme()
{
    return instance()->m_scheme;
}

Theme::Appearance Theme::appearance()
{
    // This is the stored choice, not the result: it can be System, or differ from scheme() while
    // the environment variable forces a scheme.
    return instance()->m_appearance;
}

void Theme::setAppearance(Appearance appearance)
{
    Theme* t = instance();
    t->m_appearance = appearance;
    t->apply();
}

void Theme::followDesktop()
{
    // The watcher judges the desktop palette when it is first made, so it
    // must exist before install() replaces the application palette.
    if (m_followingDesktop || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    // The flag keeps repeated resolve() calls from connecting twice. The connection stays after a
    // switch to Light or Dark, so the handler checks the current choice before it applies
    // anything.
    m_followingDesktop = true;
    connect(&ColorSchemeWatcher::instance(), &ColorSchemeWatcher::schemeChanged, this, [this] {
        if (m_appearance == Appearance::System)
            apply();
    });
}

// Precedence is environment, then an explicit choice, then the desktop. Without a QGuiApplication
// there is no desktop to follow and System means Light; the next call tries again, since
// m_followingDesktop is still false.
Scheme Theme::resolve()
{
    if (const auto forced = envScheme())
        return *forced;
    switch (m_appearance) {
    case Appearance::Light: return Scheme::Light;
    case Appearance::Dark: return Scheme::Dark;
    case Appearance::System: break;
    }
    followDesktop();
    if (!m_followingDesktop)
        return Scheme::Light;
    return ColorSchemeWatcher::instance().scheme() == ColorSchemeWatcher::Scheme::Dark ? Scheme::Dark : Scheme::Light;
}

void Theme::apply()
{
    const Scheme next = resolve();
    const bool changed = next != m_scheme;
    // The new scheme is stored before the palette is set and the signal goes out, because widgets
    // and listeners that react to either read it back through scheme().
    m_scheme = next;
    // A kept picture is keyed by its colour, so the same scheme keeps them
    // all valid (the start screen's, drawn ahead, among them). A new one
    // leaves them unused, and may come with the desktop's other icons.
    if (changed)
        Icons::clearCache();
    // The palette is set even for an unchanged scheme. At install() the constructor has already
    // resolved it, so this is what gives the application its first token palette.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setPalette(palette(m_scheme));
    if (changed)
        Q_EMIT schemeChanged(m_scheme);
}

QPalette Theme::palette(Scheme s)
{
    auto c = [s](Token t) { return color(t, s); };
    QPalette p;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, c(Token::window));
        p.setColor(group, QPalette::WindowText, c(Token::text));
        p.setColor(group, QPalette::Base, c(Token::raised));
        p.setColor(group, QPalette::AlternateBase, c(Token::panel));
        p.setColor(group, QPalette::Button, c(Token::control));
        p.setColor(group, QPalette::ButtonText, c(Token::text));
        p.setColor(group, QPalette::Text, c(Token::text));
        p.setColor(group, QPalette::BrightText, c(Token::onFill));
        p.setColor(group, QPalette::Highlight, c(Token::accentFill));
        p.setColor(group, QPalette::HighlightedText, c(Token::onFill));
        p.setColor(group, QPalette::Link, c(Token::accent));
        p.setColor(group, QPalette::LinkVisited, c(Token::accent));
        p.setColor(group, QPalette::PlaceholderText, c(Token::text3));
        p.setColor(group, QPalette::ToolTipBase, c(Token::raised));
        p.setColor(group, QPalette::ToolTipText, c(Token::text));
        p.setColor(group, QPalette::Light, c(Token::raised));
        p.setColor(group, QPalette::Midlight, c(Token::line));
        p.setColor(group, QPalette::Mid, c(Token::line));
        p.setColor(group, QPalette::Dark, c(Token::lineStrong));
        p.setColor(group, QPalette::Shadow, c(Token::lineStrong));
    }
    // This must follow the loop, which gave Disabled the same text colours as the other groups.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, c(Token::text3));
    return p;
}

int Theme::bodyPx()
{
    // A pinned size beats the environment and the desktop, and is not clamped.
    if (instance()->m_bodyPinned > 0)
        return instance()->m_bodyPinned;
    bool ok = false;
    const int pinned = qEnvironmentVariableIntValue("KORVANE_BODY_PX", &ok);
    // A value that is not a number or lies outside 10..40 is ignored, and the desktop font
    // decides.
    if (ok && pinned >= 10 && pinned <= 40)
        return pinned;
    const QFont desktop = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // A font set in points reports a pixel size of -1, so points are converted at 96 dpi: 11 pt
    // gives 14.67, rounded to 15, while 9 pt gives 12 and is raised to 13.
    const double px = desktop.pixelSize() > 0 ? desktop.pixelSize() : desktop.pointSizeF() * 4.0 / 3.0;
    return std::clamp(int(std::lround(px)), 13, 16);
}

void Theme::setBodyPx(int px)
{
    // Zero and negative values both unpin. Fonts already handed out keep their size; later calls
    // to font() and scaled() use the new one.
    instance()->m_bodyPinned = px > 0 ? px : 0;
}

int Theme::pixelSize(TextStyle style, int body)
{
    // With a 13 px body, title is 13 x 1.57 = 20.41, so 20 px. The floor of 10 keeps small styles
    // legible: caption2 at a 10 px body would be 8.
    return std::max(10, int(std::lround(body * kType[size_t(style)].factor)));
}

int Theme::scaled(int designPx)
{
    // Dividing by 13.0 keeps the fraction until rounding: 28 at a 15 px body is 32.3, so 32.
    return int(std::lround(designPx * bodyPx() / 13.0));
}

QString Theme::family()
{
    static QString cached;
    // The family is looked up once per process, so a later change of the desktop font is not
    // picked up here.
    if (!cached.isEmpty())
        return cached;
    if (desktopHasFont()) {
        cached = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
        return cached;
    }
    for (const char* name : {"Inter", "Noto Sans", "Cantarell", "DejaVu Sans"}) {
        if (installed(QLatin1String(name))) {
            cached = QLatin1String(name);
            return cached;
        }
    }
    cached = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    return cached;
}

QFont Theme::font(TextStyle style, int weight)
{
    QFont f(family());
    f.setPixelSize(pixelSize(style, bodyPx()));
    // Zero counts as no weight as well, so it falls back to the style's own.
    f.setWeight(QFont::Weight(weight > 0 ? weight : kType[size_t(style)].weight));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont Theme::digits(TextStyle style, int weight)
{
    QFont f = font(style, weight);
    // The family is chosen on the first call, measured in that call's style and weight, and reused
    // for later calls. If neither fallback is installed, the normal family stays.
    static std::optional<QString> digitFamily;
    if (!digitFamily) {
        if (equalDigitAdvances(f)) {
            digitFamily = f.family();
        } else {
            digitFamily = f.family();
            for (const char* name : {"Noto Sans", "DejaVu Sans"}) {
                if (installed(QLatin1String(name))) {
                    digitFamily = QLatin1String(name);
                    break;
                }
            }
        }
    }
    f.setFamily(*digitFamily);
    return f;
}

}  // namespace korvane
