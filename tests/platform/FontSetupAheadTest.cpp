// The font configuration read ahead on a thread of its own while the
// window's text already asks for fonts: both sides end with one usable
// configuration, and letting go of the reader waits for it instead of
// leaving a thread behind.
#include "platform/FontSetupAhead.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <gtest/gtest.h>

#include <optional>

using namespace korvane;

TEST(FontSetupAhead, ReadsBesideTheWindowsOwnFontQueries)
{
    std::optional<platform::FontSetupAhead> ahead;
    ahead.emplace();
    const QStringList families = QFontDatabase::families();
    const QFontInfo resolved(QFont(QStringLiteral("sans-serif"), 13));
    ahead.reset();
    ASSERT_FALSE(families.isEmpty());
    EXPECT_FALSE(resolved.family().isEmpty());
    // Once set up, another reader ends at once and changes nothing.
    { platform::FontSetupAhead again; }
    EXPECT_EQ(QFontDatabase::families(), families);
}
