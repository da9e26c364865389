// Re-creating an emptied folder in its place: the right mode, never through
// a link that took the place of a folder on the way. What the model asks of
// a path: the entry itself (a link is not its target), and whether we may
// write there.
#include "platform/DirReader.h"
#include "platform/FileStatus.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

TEST(StatPath, TellsALinkFromItsTarget)
{
    const QString base = test::makeTempDir(QStringLiteral("statpath"));
    const QString file = base + QStringLiteral("/photo.heic");
    test::writeFile(file, "12345");
    ASSERT_TRUE(QFile::link(file, base + QStringLiteral("/link")));
    ASSERT_TRUE(QDir(base).mkdir(QStringLiteral("folder")));

    const auto at = [&](const char* name) {
        return platform::statPath(QFile::encodeName(base + QLatin1String(name)).toStdString());
    };
    const platform::PathStat target = at("/photo.heic");
    const platform::PathStat link = at("/link");
    const platform::PathStat folder = at("/folder");
    ASSERT_TRUE(target.ok && link.ok && folder.ok);
    EXPECT_TRUE(target.regular);
    EXPECT_EQ(target.length, 5);
    EXPECT_FALSE(link.regular);  // the link itself, never what it points to
    EXPECT_NE(link.ino, target.ino);
    EXPECT_EQ(link.dev, target.dev);
    EXPECT_FALSE(folder.regular);

    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(target.dev, uint64_t(st.st_dev));  // the numbers `stat -c %d:%i` prints
    EXPECT_EQ(target.ino, uint64_t(st.st_ino));
    EXPECT_FALSE(at("/missing").ok);
}

TEST(ModeNoFollow, TellsALinkFromTheFolderItPointsTo)
{
    const QString base = test::makeTempDir(QStringLiteral("mode"));
    ASSERT_TRUE(QDir(base).mkdir(QStringLiteral("folder")));
    ASSERT_TRUE(QFile::link(base + QStringLiteral("/folder"), base + QStringLiteral("/link")));
    const auto folder = platform::modeNoFollow(QFile::encodeName(base + QStringLiteral("/folder")));
    const auto link = platform::modeNoFollow(QFile::encodeName(base + QStringLiteral("/link")));
    ASSERT_TRUE(folder && link);
    EXPECT_TRUE(folder->isDirectory);
    EXPECT_FALSE(folder->isLink);
    EXPECT_TRUE(link->isLink);
    EXPECT_FALSE(link->isDirectory);
    EXPECT_FALSE(platform::modeNoFollow(QFile::encodeName(base + QStringLiteral("/missing"))));
}

TEST(WritableByUser, AnswersForWhatIsThere)
{
    const QString base = test::makeTempDir(QStringLiteral("writable"));
    const QString file = base + QStringLiteral("/Tool.AppImage");
    test::writeFile(file, "x");
    EXPECT_TRUE(platform::writableByUser(QFile::encodeName(file)));
    EXPECT_TRUE(platform::writableByUser(QFile::encodeName(base)));
    EXPECT_FALSE(platform::writableByUser(QFile::encodeName(base + QStringLiteral("/missing"))));
}

// Whether an entry may be moved away without a password depends on its own
// folder only: a link to a file nobody but root may write goes as itself,
// and a sticky folder lets the person move only what is theirs. Asked by an
// unprivileged child, since root passes every check.
TEST(MayMoveEntry, DependsOnTheEntrysOwnFolder)
{
    if (!test::runningAsRoot())
        GTEST_SKIP() << "needs root to make a fixture of two owners";
    const uid_t nobody = 65534;
    const std::string base = QFile::encodeName(test::makeTempDir(QStringLiteral("maymove"))).toStdString();
    for (std::string p = base; p.size() > 1 && p.rfind("/tmp", 0) == 0 && p != "/tmp"; p = p.substr(0, p.rfind('/'))) {
        struct stat st {};
        if (::stat(p.c_str(), &st) == 0)
            ::chmod(p.c_str(), (st.st_mode & 07777) | 0711);
    }
    auto file = [](const std::string& path, uid_t owner) {
        test::writeFile(QFile::decodeName(QByteArray::fromStdString(path)), "x");
        return ::chown(path.c_str(), owner, owner) == 0;
    };
    auto folder = [](const std::string& path, uid_t owner, mode_t mode) {
        return ::mkdir(path.c_str(), 0700) == 0 && ::chown(path.c_str(), owner, owner) == 0
               && ::chmod(path.c_str(), mode) == 0;
    };
    ASSERT_TRUE(folder(base + "/mine", nobody, 0755));
    ASSERT_TRUE(folder(base + "/locked", 0, 0755));
    ASSERT_TRUE(folder(base + "/sticky", 0, 01777));
    ASSERT_TRUE(file(base + "/locked/Tool.AppImage", 0));
    ASSERT_EQ(::symlink((base + "/locked/Tool.AppImage").c_str(), (base + "/mine/Tool.AppImage").c_str()), 0);
    ASSERT_EQ(::lchown((base + "/mine/Tool.AppImage").c_str(), nobody, nobody), 0);
    ASSERT_TRUE(file(base + "/mine/Own.AppImage", nobody));
    ASSERT_TRUE(file(base + "/sticky/Theirs.AppImage", 0));
    ASSERT_TRUE(file(base + "/sticky/Ours.AppImage", nobody));

    struct Case {
        const char* path;
        bool movable;
    };
    const Case cases[] = {
        {"/mine/Tool.AppImage", true},       // a link: its target's rights play no part
        {"/mine/Own.AppImage", true},
        {"/locked/Tool.AppImage", false},    // a folder only root may change
        {"/sticky/Ours.AppImage", true},
        {"/sticky/Theirs.AppImage", false},  // sticky: only one's own entries
        {"/mine/Missing.AppImage", false},
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(100);
        int wrong = 0;
        for (int i = 0; i < int(std::size(cases)); ++i) {
            if (platform::mayMoveEntry(QByteArray::fromStdString(base + cases[i].path)) != cases[i].movable)
                wrong |= 1 << i;
        }
        ::_exit(wrong);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    const int wrong = WEXITSTATUS(status);
    ASSERT_NE(wrong, 100) << "the child couldn't drop its privileges";
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_FALSE(wrong & (1 << i)) << cases[i].path;
}
