// Re-creating an emptied folder in its place: the right mode, never through
// a link that took the place of a folder on the way.
#include "platform/FileStatus.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace korvane;

TEST(RemakeFolder, MakesThePrivateFolderThenGivesItItsMode)
{
    const QString base = test::makeTempDir(QStringLiteral("remake"));
    const QString folder = base + QStringLiteral("/Cache");
    ASSERT_TRUE(platform::remakeFolder(QFile::encodeName(folder), 0755u));
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    // Never over something already there.
    EXPECT_FALSE(platform::remakeFolder(QFile::encodeName(folder), std::nullopt));
}

TEST(RemakeFolder, RefusesAParentSwappedForALink)
{
    const QString base = test::makeTempDir(QStringLiteral("remake-swap"));
    const QString outside = test::makeTempDir(QStringLiteral("remake-outside"));
    // "app" was a folder when its cache was emptied; now it is a link elsewhere.
    ASSERT_TRUE(QFile::link(outside, base + QStringLiteral("/app")));
    EXPECT_FALSE(platform::remakeFolder(QFile::encodeName(base + QStringLiteral("/app/Cache")), 0700u));
    EXPECT_FALSE(QFileInfo::exists(outside + QStringLiteral("/Cache")));
}
