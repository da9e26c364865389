// Tokens, contrast, type ramp, symbols and the scheme switch of the style
// module, checked against a table written out apart from the code, so a
// slip in Theme.cpp cannot be copied into its own check.
#include "views/style/Card.h"
#include "views/style/Icons.h"
#include "views/style/Style.h"
#include "views/style/Theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <vector>

#include <cmath>

using namespace korvane;

namespace {

// One row of the expected colour table. Colours are written as lower-case "#rrggbb" because they
// are compared as text with QColor::name(), which returns that form: "#F6F7F9" would fail against
// the same colour.
struct TokenCase {
    Token token;
    // Printed only when a check fails, to say which row it was; no lookup goes by it.
    const char* name;
    const char* light;
    const char* dark;
};

// Written out again by hand, not copied from Theme.cpp.
const TokenCase kDesign[] = {
    {Token::window, "window", "#f6f7f9", "#1b1c20"},       {Token::panel, "panel", "#eef0f3", "#222328"},
    {Token::raised, "raised", "#ffffff", "#2a2c31"},       {Token::control, "control", "#ffffff", "#3a3c42"},
    {Token::line, "line", "#dde0e5", "#3a3c43"},           {Token::lineStrong, "lineStrong", "#c9cdd4", "#4a4c53"},
    {Token::text, "text", "#1b1d21", "#ecedf0"},           {Token::text2, "text2", "#4f5560", "#b0b4bc"},
    {Token::text3, "text3", "#626873", "#979ca5"},         {Token::onFill, "onFill", "#ffffff", "#ffffff"},
    {Token::accent, "accent", "#1a56cc", "#7aaeff"},       {Token::accentFill, "accentFill", "#1a56cc", "#2f6ad9"},
    {Token::green, "green", "#146c3a", "#5ccb88"},         {Token::greenFill, "greenFill", "#167a41", "#1f7a45"},
    {Token::orange, "orange", "#9a4a06", "#f2a65a"},       {Token::orangeFill, "orangeFill", "#b25405", "#a8520b"},
    {Token::red, "red", "#b42318", "#ff8a80"},             {Token::redFill, "redFill", "#c0271c", "#c0322a"},
    {Token::grey, "grey", "#7d838d", "#8e949d"},           {Token::ink, "ink", "#000000", "#ffffff"},
};

// WCAG 2 relative luminance and contrast ratio.
double luminance(const QColor& c)
{
    // Turns a gamma-encoded sRGB channel in 0..1 into linear light: a straight line near black, a
    // power curve above it. The weights below may only be applied to linear values.
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    // The weights add up to 1, so black gives 0 and white gives 1.
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The order of the arguments does not matter, since the lighter colour always goes on top of the
// fraction. Equal colours give 1, black on white gives (1 + 0.05) / (0 + 0.05) = 21.
double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Lays a translucent colour over an opaque one and returns the opaque result. Contrast has to be
// measured on this mix: a tint carries the full hue in its RGB and only its alpha makes it pale,
// so comparing a hue with its raw tint would give a ratio of 1.
QColor composite(const QColor& base, const QColor& top)
{
    // The share of the top colour: at a chip opacity of 0.12 each channel is 12% hue and 88%
    // surface.
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + base.redF() * (1 - a)), float(top.greenF() * a + base.greenF() * (1 - a)),
                            float(top.blueF() * a + base.blueF() * (1 - a)));
}

const char* schemeName(Scheme s)
{
    return s == Scheme::Dark ? "dark" : "light";
}

// Puts the appearance back so one test's scheme never leaks into the next.
class StyleFixture : public ::testing::Test {
protected:
    // The environment variable overrides setAppearance(), so it has to go before the light scheme
    // is chosen; otherwise a value set outside the test run would decide the scheme of each test
    // here.
    void SetUp() override
    {
        qunsetenv("KORVANE_APPEARANCE");
        Theme::install();
        Theme::setAppearance(Theme::Appearance::Light);
    }
    // Runs even when a test body stopped at a failed ASSERT, so the scheme variable, the body size
    // and the appearance are put back here and not at the end of each test. KORVANE_BODY_PX is not
    // among them.
    void TearDown() override
    {
        qunsetenv("KORVANE_APPEARANCE");
        Theme::setBodyPx(0);
        Theme::setAppearance(Theme::Appearance::Light);
    }
};

// Compares channel by channel and ignores alpha. The tolerance is inclusive: with the default of
// 2, a red of 100 matches 102 but not 103.
bool near(const QColor& a, const QColor& b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace

TEST(ThemeTokens, EveryTokenMatchesTheDesignInBothSchemes)
{
    for (const TokenCase& c : kDesign) {
        EXPECT_EQ(Theme::color(c.token, Scheme::Light).name(), QLatin1String(c.light)) << c.name;
        EXPECT_EQ(Theme::color(c.token, Scheme::Dark).name(), QLatin1String(c.dark)) << c.name;
    }
}

TEST(ThemeTokens, TintsAndScrimUseTheSchemeOpacities)
{
    // The expected opacities per level; the dark scheme takes the stronger tint at each one.
    struct Case {
        TintLevel level;
        double light, dark;
    } cases[] = {{TintLevel::Weak, 0.08, 0.12}, {TintLevel::Chip, 0.12, 0.16}, {TintLevel::Line, 0.25, 0.35}};
    for (const Case& c : cases) {
        // The margin leaves room for alpha rounded to 8 bits: 0.12 becomes 31/255, about 0.1216.
        EXPECT_NEAR(Theme::tint(Token::green, c.level, Scheme::Light).alphaF(), c.light, 0.005);
        EXPECT_NEAR(Theme::tint(Token::green, c.level, Scheme::Dark).alphaF(), c.dark, 0.005);
        // rgb() leaves alpha out, so this checks that a tint changes only the opacity and keeps
        // the token's own hue.
        EXPECT_EQ(Theme::tint(Token::green, c.level, Scheme::Dark).rgb(), Theme::color(Token::green, Scheme::Dark).rgb());
    }
}

TEST(ThemeContrast, TextAndHuesReadOnEverySurfaceInBothSchemes)
{
    const Token surfaces[] = {Token::window, Token::panel, Token::raised};
    const Token texts[] = {Token::text, Token::text2, Token::text3, Token::accent, Token::green, Token::orange, Token::red};
    // The hues are also in the text list: each must be readable both on the bare surface and on a
    // chip of its own colour, which lies closer to it and so is the harder case.
    const Token hues[] = {Token::accent, Token::green, Token::orange, Token::red};
    const Token fills[] = {Token::accentFill, Token::greenFill, Token::orangeFill, Token::redFill};
    for (Scheme s : {Scheme::Light, Scheme::Dark}) {
        for (Token bg : surfaces) {
            const QColor surface = Theme::color(bg, s);
            for (Token fg : texts)
                EXPECT_GE(contrast(Theme::color(fg, s), surface), 4.5)
                    << schemeName(s) << " token " << int(fg) << " on " << int(bg);
            // A hue on its own chip tint (capsules, error boxes).
            for (Token hue : hues) {
                // The chip is mixed anew for each surface, because the same tint gives a different
                // background on window, panel and raised.
                const QColor chip = composite(surface, Theme::tint(hue, TintLevel::Chip, s));
                EXPECT_GE(contrast(Theme::color(hue, s), chip), 4.5) << schemeName(s) << " hue " << int(hue);
            }
            // Grey is held to the lower ratio of 3, not the 4.5 asked of text, which is why it is
            // missing from the text list.
            EXPECT_GE(contrast(Theme::color(Token::grey, s), surface), 3.0) << schemeName(s);
        }
        // Fills are opaque and carry their own label colour, so they do not depend on the surface
        // and are checked once per scheme.
        for (Token fill : fills)
            EXPECT_GE(contrast(Theme::color(Token::onFill, s), Theme::color(fill, s)), 5.0)
                << schemeName(s) << " fill " << int(fill);
    }
}

TEST(ThemeType, SizesFollowTheBodySize)
{
    // The sizes at body 13 are the base. Most others are that base times body / 13, rounded: title
    // is 20, so 14 gives 21.5 and 22, 16 gives 24.6 and 25. caption2 at 16 is an exception, with
    // 13 where 10 * 16 / 13 would round to 12.
    struct Row {
        TextStyle style;
        int at13, at14, at16;
    } rows[] = {
        {TextStyle::largeTitle, 26, 28, 32}, {TextStyle::title, 20, 22, 25},   {TextStyle::title2, 17, 18, 21},
        {TextStyle::title3, 15, 16, 18},     {TextStyle::headline, 13, 14, 16}, {TextStyle::body, 13, 14, 16},
        {TextStyle::callout, 12, 13, 15},    {TextStyle::caption, 11, 12, 14},  {TextStyle::caption2, 10, 11, 13},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(Theme::pixelSize(r.style, 13), r.at13) << int(r.style);
        EXPECT_EQ(Theme::pixelSize(r.style, 14), r.at14) << int(r.style);
        EXPECT_EQ(Theme::pixelSize(r.style, 16), r.at16) << int(r.style);
    }
    // Never below 10 px, even for a tiny body.
    EXPECT_EQ(Theme::pixelSize(TextStyle::caption2, 10), 10);
}

TEST_F(StyleFixture, FontsCarryThePinnedBodySizeAndTheStyleWeights)
{
    // Pins the body size, so the pixel sizes below do not depend on the machine's font settings.
    // The title's 25 is the same value as in the table for body 16.
    Theme::setBodyPx(16);
    EXPECT_EQ(Theme::font(TextStyle::title).pixelSize(), 25);
    EXPECT_EQ(Theme::font(TextStyle::headline).weight(), QFont::DemiBold);
    EXPECT_EQ(Theme::font(TextStyle::caption2).weight(), QFont::Medium);
    // A weight passed by the caller replaces the one belonging to the style.
    EXPECT_EQ(Theme::font(TextStyle::body, QFont::Bold).weight(), QFont::Bold);
    EXPECT_EQ(Theme::scaled(26), 32);  // design sizes scale by body / 13

    // Figures that change must not make the text around them move.
    const QFontMetricsF fm(Theme::digits(TextStyle::title2));
    // Zero is the reference width, so the loop starts at 1. The small margin only absorbs
    // floating-point error.
    for (char c = '1'; c <= '9'; ++c)
        EXPECT_NEAR(fm.horizontalAdvance(QLatin1Char(c)), fm.horizontalAdvance(QLatin1Char('0')), 0.01) << c;
}

TEST_F(StyleFixture, BodySizeFromEnvironmentPinsIt)
{
    // Nothing is installed or applied again after this: the variable must count from the next
    // bodyPx() call.
    qputenv("KORVANE_BODY_PX", "16");
    EXPECT_EQ(Theme::bodyPx(), 16);
    // A text that is no number must fall back to an ordinary size. Only the range 13 to 16 is
    // checked, as the exact fallback is left open.
    qputenv("KORVANE_BODY_PX", "banana");
    EXPECT_GE(Theme::bodyPx(), 13);
    EXPECT_LE(Theme::bodyPx(), 16);
    // TearDown does not clear this variable. The checks above are EXPECTs, which carry on after a
    // failure, so this line is still reached.
    qunsetenv("KORVANE_BODY_PX");
}

TEST_F(StyleFixture, EverySymbolLoadsFromTheResourcesAndTints)
{
    const QStringList names = Icons::designSymbols();
    // Stops here if the list is too short: with an empty list the loop below would pass without
    // checking anything.
    ASSERT_GE(names.size(), 37);
    const QColor red = Theme::color(Token::red);
    for (const QString& name : names) {
        EXPECT_TRUE(Icons::hasSymbol(name)) << name.toStdString();
        const QImage img = Icons::pixmap(name, 20, red, 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        // Must hold before the pixels are read, since the loops below assume 20 by 20.
        ASSERT_EQ(img.size(), QSize(20, 20)) << name.toStdString();
        int inked = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                const QColor px = img.pixelColor(x, y);
                // Counts pixels that are at least half covered; edge pixels fainter than that do
                // not prove that a shape was drawn.
                if (px.alpha() >= 128)
                    ++inked;
                // Colour is compared only where the pixel is fully opaque. Partly covered edges
                // lose colour precision when converted from premultiplied alpha and could miss the
                // tolerance.
                if (px.alpha() == 255) {
                    EXPECT_TRUE(near(px, red)) << name.toStdString() << " has a second colour";
                }
            }
        EXPECT_GT(inked, 8) << name.toStdString() << " drew nothing";
    }
    // Filled symbols show their glyph as a hole: the check mark's stroke.
    const QImage check = Icons::pixmap(QStringLiteral("checkmark.circle.fill"), 40, red, 1.0).toImage();
    // These two points belong to this drawing at 40 px: one lies on the check mark's stroke, the
    // other on the disc around it. A change of the SVG or of the size means picking them again.
    EXPECT_EQ(check.pixelColor(17, 25).alpha(), 0);
    EXPECT_EQ(check.pixelColor(10, 10).alpha(), 255);
    // An unknown name gives an empty picture, not a crash or a null pixmap.
    const QPixmap none = Icons::pixmap(QStringLiteral("no.such.symbol"), 16, red, 1.0);
    EXPECT_FALSE(none.isNull());
}

TEST_F(StyleFixture, OneSymbolInSeveralColoursKeepsEachColour)
{
    // The drawn shape is shared between colours; colouring one must leave
    // the shape the next colour starts from untouched.
    Icons::clearCache();
    // Red is asked for again after blue, so a shape spoiled by either earlier colouring would show
    // up in a later picture.
    const QColor colours[] = {QColor(Qt::red), QColor(Qt::blue), QColor(Qt::red)};
    std::vector<QImage> images;
    for (const QColor& c : colours)
        images.push_back(Icons::pixmap(QStringLiteral("trash"), 24, c, 1.0).toImage().convertToFormat(QImage::Format_ARGB32));
    int inked = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            // Alpha is the shape itself, so it must be identical whatever the colour, edges
            // included.
            EXPECT_EQ(images[0].pixelColor(x, y).alpha(), images[1].pixelColor(x, y).alpha());
            if (images[1].pixelColor(x, y).alpha() != 255)
                continue;
            ++inked;
            EXPECT_EQ(images[1].pixelColor(x, y), QColor(Qt::blue));
            EXPECT_EQ(images[2].pixelColor(x, y), QColor(Qt::red));
        }
    // Guards the loop above, which skips pixels that are not opaque: an empty picture would
    // otherwise pass.
    EXPECT_GT(inked, 10);
}

TEST_F(StyleFixture, IconCacheIsBoundedAndEmptiedOnSchemeChange)
{
    Icons::clearCache();
    // Each round has its own colour (i fills the low bits) and the sizes run from 8 to 47, so all
    // 1000 requests differ and none can be answered from an earlier one. That is well past the
    // limit of 400.
    for (int i = 0; i < 1000; ++i)
        Icons::pixmap(QStringLiteral("trash"), 8 + i % 40, QColor::fromRgb(QRgb(0xFF000000u | uint(i))), 1.0);
    EXPECT_LE(Icons::cacheCount(), 400);
    // Without something in the cache here, the zero after the scheme change would prove nothing.
    EXPECT_GT(Icons::cacheCount(), 0);
    Theme::setAppearance(Theme::Appearance::Dark);
    EXPECT_EQ(Icons::cacheCount(), 0);
}

TEST_F(StyleFixture, TheSameSchemeAgainKeepsWhatWasDrawn)
{
    // The window applies the stored appearance once it has been built: when
    // that is the scheme it was built with, what it drew stays drawn.
    Icons::clearCache();
    // Exactly one picture is drawn after the clearing, hence the count of 1 expected further down.
    Icons::pixmap(QStringLiteral("trash"), 24, Theme::color(Token::text), 1.0);
    const QStringList shapes = Icons::drawnShapes();
    ASSERT_FALSE(shapes.isEmpty());
    Theme::setAppearance(Theme::Appearance::Light);  // as it was
    EXPECT_EQ(Icons::cacheCount(), 1);
    EXPECT_EQ(Icons::drawnShapes(), shapes);
    Theme::setAppearance(Theme::Appearance::Dark);
    EXPECT_EQ(Icons::cacheCount(), 0);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Theme::color(Token::window, Scheme::Dark));
}

TEST_F(StyleFixture, BoundIconsRecolourWhenTheSchemeChanges)
{
    QPushButton button;
    Icons::bind(&button, QStringLiteral("checkmark"), 20, Token::accent);
    // Returns the first fully opaque pixel of the button's icon. The icon is fetched again on each
    // call, so the second call sees what the scheme change put there. If nothing is opaque the
    // invalid colour comes back, which matches neither accent.
    auto tinted = [&] {
        const QImage img = button.icon().pixmap(QSize(20, 20), 1.0).toImage();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y).alpha() == 255)
                    return img.pixelColor(x, y);
        return QColor();
    };
    EXPECT_TRUE(near(tinted(), Theme::color(Token::accent, Scheme::Light)));
    Theme::setAppearance(Theme::Appearance::Dark);
    EXPECT_TRUE(near(tinted(), Theme::color(Token::accent, Scheme::Dark)));
}

TEST_F(StyleFixture, DarkAppearanceRepaintsPaletteAndCards)
{
    int changes = 0;
    QObject::connect(Theme::instance(), &Theme::schemeChanged, Theme::instance(), [&] { ++changes; });
    Theme::setAppearance(Theme::Appearance::Dark);
    EXPECT_EQ(Theme::scheme(), Scheme::Dark);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Theme::color(Token::window, Scheme::Dark));
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), Theme::color(Token::accentFill, Scheme::Dark));
    EXPECT_EQ(QApplication::palette().color(QPalette::Disabled, QPalette::Text), Theme::color(Token::text3, Scheme::Dark));

    Card card;
    card.resize(120, 80);
    // grab() renders the card without a window being shown. The points read are the middle of the
    // card and the middle of its top edge.
    const QImage img = card.grab().toImage();
    EXPECT_EQ(img.pixelColor(60, 40).rgb(), Theme::color(Token::raised, Scheme::Dark).rgb());
    EXPECT_TRUE(near(img.pixelColor(60, 0), Theme::color(Token::line, Scheme::Dark)));  // the 1 px outline

    card.setTinted(Token::green);
    const QImage tinted = card.grab().toImage();
    // Only a difference from the plain surface is asked for; the exact mix is not fixed here.
    EXPECT_NE(tinted.pixelColor(60, 40).rgb(), Theme::color(Token::raised, Scheme::Dark).rgb());

    Theme::setAppearance(Theme::Appearance::Dark);  // same scheme: no second signal
    EXPECT_EQ(changes, 1);
}

TEST_F(StyleFixture, EnvironmentAppearanceWinsOverTheStoredChoice)
{
    qputenv("KORVANE_APPEARANCE", "dark");
    // The fixture has already chosen light, so the dark scheme found next can only come from the
    // variable, read during this call.
    Theme::setAppearance(Theme::Appearance::Light);
    EXPECT_EQ(Theme::scheme(), Scheme::Dark);
    qunsetenv("KORVANE_APPEARANCE");
    // The choice is applied again after the variable is gone, so that it is now the one that
    // counts.
    Theme::setAppearance(Theme::Appearance::Light);
    EXPECT_EQ(Theme::scheme(), Scheme::Light);
}

TEST_F(StyleFixture, FocusedPrimaryButtonShowsTheAccentRing)
{
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* other = new QPushButton(QStringLiteral("Other"));
    auto* primary = new QPushButton(QStringLiteral("Review Items"));
    Style::setRole(primary, Style::Role::Primary);
    // The order matters: Tab has to lead from the first button to the primary one.
    layout->addWidget(other);
    layout->addWidget(primary);
    window.show();
    window.activateWindow();
    // A widget gets real keyboard focus only in an active window, so the focus checks below would
    // be meaningless without this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 20000));

    // The ring sits in the margin the button keeps around its shape, 1 px
    // clear of the fill, so it reads even on an accent-coloured button.
    const QPoint ringPixel(primary->width() / 2, 1);
    const QPoint fillPixel(primary->width() / 2, primary->height() / 2 + 4);
    // Grabs the button anew each time, so it shows the current focus state. In the light scheme
    // accent and accentFill are the same colour, so the ring is told from the fill by its place
    // alone, not by its colour.
    auto accentAt = [&](const QPoint& p) {
        return near(primary->grab().toImage().pixelColor(p), Theme::color(Token::accent), 40);
    };
    other->setFocus(Qt::OtherFocusReason);
    // Checked first without focus, to show that the accent at this pixel comes from the ring and
    // is not there all the time.
    EXPECT_FALSE(accentAt(ringPixel));
    // Rings show for keyboard focus, so arrive with Tab like a person would.
    QTest::keyClick(other, Qt::Key_Tab);
    ASSERT_TRUE(primary->hasFocus());
    EXPECT_TRUE(accentAt(ringPixel));
    EXPECT_TRUE(near(primary->grab().toImage().pixelColor(fillPixel.x() - 40, 6), Theme::color(Token::accentFill), 30))
        << "fill should start 3 px in";
}

TEST_F(StyleFixture, ButtonSizesMatchTheDesignHeights)
{
    struct Case {
        Style::Role role;
        Style::Size size;
        bool iconOnly;
        // A width of 0 means that the width depends on the label and is not compared; only the
        // icon-only buttons have a fixed one.
        QSize expected;  // the layout size, without the focus-ring margin
    } cases[] = {
        {Style::Role::Secondary, Style::Size::Small, false, QSize(0, 22)},
        {Style::Role::Primary, Style::Size::Regular, false, QSize(0, 28)},
        {Style::Role::Primary, Style::Size::Large, false, QSize(0, 34)},
        {Style::Role::Borderless, Style::Size::Small, true, QSize(22, 20)},
        {Style::Role::Borderless, Style::Size::Regular, true, QSize(28, 28)},
    };
    // At body 13 design sizes are unscaled, so the expected heights are the design's own numbers.
    Theme::setBodyPx(13);
    for (const Case& c : cases) {
        // A new host for each case owns its layout and button, and takes both with it at the end
        // of the round.
        QWidget host;
        auto* layout = new QHBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* b = new QPushButton(c.iconOnly ? QString() : QStringLiteral("Scan"));
        b->setFont(Theme::font(TextStyle::body));
        if (c.iconOnly)
            Icons::bind(b, QStringLiteral("gearshape"), 16, Token::text2);
        Style::setRole(b, c.role);
        Style::setSize(b, c.size);
        layout->addWidget(b);
        layout->addStretch(1);
        // Asks the layout item, not the button: the item's hint leaves out the margin that the
        // style reserves around the shape for the focus ring, while the button's own sizeHint()
        // would include it.
        const QSize item = layout->itemAt(0)->sizeHint();
        EXPECT_EQ(item.height(), c.expected.height()) << int(c.size);
        if (c.expected.width() > 0) {
            EXPECT_EQ(item.width(), c.expected.width()) << int(c.size);
        }
        // The label fits without eliding: the width covers the text.
        if (!c.iconOnly) {
            EXPECT_GE(item.width(), QFontMetrics(b->font()).horizontalAdvance(b->text()));
        }
    }
}
