/*
 * Checks how the chosen look is stored, applied and kept in step with the desktop. A choice set
 * through Appearance must reach the defaults file, the applied scheme and the application palette,
 * while a scheme set on the shared ColorSchemeWatcher gets through only when the choice is System.
 * Watcher, settings and palette are state of the whole process, so the steps within a test build
 * on one another. The last test hands portal answers straight to the parser, with no bus.
 */
#include "support/QtPrinters.h"
#include "views/style/Appearance.h"
#include "platform/AppPaths.h"

#include <QApplication>
#include <QDBusVariant>
#include <QPalette>
#include <QSettings>
#include <gtest/gtest.h>

using namespace korvane;
using Choice = Appearance::Choice;
using AppearanceScheme = Appearance::Scheme;

namespace {

QString storedAppearance()
{
    return QSettings(AppPaths::userDefaultsFile(), QSettings::IniFormat).value("appearance").toString();
}

TEST(Appearance, StoredChoice)
{
    EXPECT_EQ(Appearance::current(), Choice::System);  // nothing stored
    // A stored word that names no choice reads as System instead of failing.
    QSettings(AppPaths::userDefaultsFile(), QSettings::IniFormat).setValue("appearance", "sepia");
    EXPECT_EQ(Appearance::current(), Choice::System);
    for (Choice c : {Choice::System, Choice::Light, Choice::Dark})
        EXPECT_EQ(Appearance::fromRaw(Appearance::rawValue(c)), c);
}

TEST(Appearance, FixedLooksAndFollowingTheDesktop)
{
    ColorSchemeWatcher& desktop = ColorSchemeWatcher::instance();
    desktop.setScheme(AppearanceScheme::Light);

    Appearance::setCurrent(Choice::Dark);
    EXPECT_EQ(storedAppearance(), "dark");
    EXPECT_EQ(Appearance::applied(), AppearanceScheme::Dark);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0x1B1C20));
    desktop.setScheme(AppearanceScheme::Light);  // a fixed look ignores the desktop
    EXPECT_EQ(Appearance::applied(), AppearanceScheme::Dark);

    Appearance::setCurrent(Choice::System);
    EXPECT_EQ(storedAppearance(), "system");
    EXPECT_EQ(Appearance::applied(), AppearanceScheme::Light);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0xF6F7F9));
    desktop.setScheme(AppearanceScheme::Dark);  // the desktop turns dark: so does Korvane
    EXPECT_EQ(Appearance::applied(), AppearanceScheme::Dark);
    EXPECT_EQ(QApplication::palette().color(QPalette::Text), QColor(0xECEDF0));

    // The desktop was left dark, so it goes to light first: the step to dark is then a real
    // change, which a fixed look has to ignore.
    Appearance::setCurrent(Choice::Light);
    desktop.setScheme(AppearanceScheme::Light);
    desktop.setScheme(AppearanceScheme::Dark);
    EXPECT_EQ(Appearance::applied(), AppearanceScheme::Light);

    // The style layer can take over how a look is shown.
    std::optional<AppearanceScheme> seen;
    // The lambda refers to a local variable, so the applier must be cleared before the test
    // returns.
    Appearance::setApplier([&](AppearanceScheme s) { seen = s; });
    Appearance::setCurrent(Choice::Dark);
    EXPECT_EQ(seen, AppearanceScheme::Dark);
    Appearance::setApplier(nullptr);
}

TEST(ColorSchemeWatcher, ReadsThePortalsNestedAnswer)
{
    using W = ColorSchemeWatcher;
    EXPECT_EQ(W::fromPortalValue(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(1u))))),
              AppearanceScheme::Dark);
    EXPECT_EQ(W::fromPortalValue(QVariant::fromValue(QDBusVariant(2u))), AppearanceScheme::Light);
    EXPECT_EQ(W::fromPortalValue(QVariant(0u)), AppearanceScheme::Light);
    EXPECT_EQ(W::fromPortalValue(QVariant::fromValue(QDBusVariant(QStringLiteral("dark")))), std::nullopt);
}

}  // namespace
