// Moves out of the Trash through folders held open for a batch: each folder
// is walked to once, a link on the way is still refused, a folder that moved
// or was made anew meanwhile is walked to again, and a batch's Trash records
// are removed as themselves, never through a link.
#include "platform/NoReplaceMove.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvane;

// Named: the tests build as one unit, beside files with helpers of these names.
namespace heldfolders {

QByteArray enc(const QString& s) { return QFile::encodeName(s); }

bool present(const QString& path)
{
    struct stat st {};
    return ::lstat(enc(path).constData(), &st) == 0;
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The folders of one case: a Trash ("t/files", "t/info") holding "a" and
// "b", and the folder "dest" they go back to.
struct Places {
    QString root = test::makeTempDir(QStringLiteral("held"));
    QString files = root + QStringLiteral("/t/files");
    QString info = root + QStringLiteral("/t/info");
    QString dest = root + QStringLiteral("/dest");
    Places()
    {
        for (const char* name : {"a", "b"}) {
            test::writeFile(files + QLatin1Char('/') + QLatin1String(name), name);
            test::writeFile(info + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".trashinfo"), "[Trash Info]\n");
        }
        QDir().mkpath(dest);
    }
    QByteArray trashed(const char* name) const { return enc(files + QLatin1Char('/') + QLatin1String(name)); }
    QByteArray back(const char* name) const { return enc(dest + QLatin1Char('/') + QLatin1String(name)); }
};

struct HeldCase {
    const char* name;
    // Done between the first move (which holds "dest") and the second.
    std::function<void(const Places&)> meanwhile;
    bool secondMoves;       // "b" comes back
    const char* bLandsIn;   // where "b" then is, under the case's root
};

class HeldFoldersMove : public ::testing::TestWithParam<HeldCase> {};

TEST_P(HeldFoldersMove, EachMoveGoesWhereItsPathSaysOrNowhere)
{
    const HeldCase& c = GetParam();
    const Places p;
    platform::HeldFolders folders;
    ASSERT_TRUE(platform::moveNoReplace(folders, p.trashed("a"), p.back("a")).ok);
    EXPECT_EQ(contents(p.dest + QStringLiteral("/a")), "a");
    c.meanwhile(p);
    const platform::MoveResult r = platform::moveNoReplace(folders, p.trashed("b"), p.back("b"));
    EXPECT_EQ(r.ok, c.secondMoves) << r.error.toStdString();
    if (c.secondMoves) {
        EXPECT_EQ(contents(p.root + QLatin1Char('/') + QLatin1String(c.bLandsIn)), "b");
    } else {
        EXPECT_FALSE(r.error.isEmpty());
        EXPECT_TRUE(present(p.files + QStringLiteral("/b")));  // still in the Trash
    }
}

INSTANTIATE_TEST_SUITE_P(
    HeldFolders, HeldFoldersMove,
    ::testing::Values(
        HeldCase{"nothing_changes", [](const Places&) {}, true, "dest/b"},
        // The held folder was removed and a new one made at its path: the
        // move goes to the folder the path names now.
        HeldCase{"folder_made_anew",
                 [](const Places& p) {
                     ASSERT_TRUE(QFile::rename(p.dest, p.root + QStringLiteral("/old")));
                     ASSERT_TRUE(QDir().mkpath(p.dest));
                     ASSERT_TRUE(QDir(p.root + QStringLiteral("/old")).removeRecursively());
                 },
                 true, "dest/b"},
        // Something put in "b"'s place meanwhile is never replaced.
        HeldCase{"place_taken",
                 [](const Places& p) { test::writeFile(p.dest + QStringLiteral("/b"), "theirs"); },
                 false, ""}),
    [](const ::testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });

// A link where a folder on the way was: a batch that already held the
// folder moves into that folder, one that walks afresh moves nothing; the
// link's target gets nothing either way.
TEST(HeldFolders, ALinkOnTheWayNeverLeadsTheMove)
{
    const Places p;
    platform::HeldFolders held;
    ASSERT_TRUE(platform::moveNoReplace(held, p.trashed("a"), p.back("a")).ok);
    ASSERT_TRUE(QFile::rename(p.dest, p.root + QStringLiteral("/moved")));
    ASSERT_TRUE(QDir().mkpath(p.root + QStringLiteral("/elsewhere")));
    ASSERT_EQ(::symlink(enc(p.root + QStringLiteral("/elsewhere")).constData(), enc(p.dest).constData()), 0);
    ASSERT_TRUE(platform::moveNoReplace(held, p.trashed("b"), p.back("b")).ok);
    test::writeFile(p.files + QStringLiteral("/c"), "c");
    platform::HeldFolders fresh;
    EXPECT_FALSE(platform::moveNoReplace(fresh, p.trashed("c"), p.back("c")).ok);
    EXPECT_TRUE(QDir(p.root + QStringLiteral("/elsewhere")).isEmpty());
    EXPECT_TRUE(present(p.files + QStringLiteral("/c")));
}

TEST(HeldFolders, ManyFoldersBeyondWhatIsHeldStillEachGetTheirItem)
{
    const QString root = test::makeTempDir(QStringLiteral("many"));
    platform::HeldFolders folders(2);  // fewer than the folders used, so some are let go
    for (int i = 0; i < 6; ++i) {
        const QString name = QStringLiteral("item%1").arg(i);
        test::writeFile(root + QStringLiteral("/t/files/") + name, name.toUtf8());
        QDir().mkpath(root + QStringLiteral("/d%1").arg(i % 3));
    }
    for (int i = 0; i < 6; ++i) {
        const QString name = QStringLiteral("item%1").arg(i);
        const QString to = root + QStringLiteral("/d%1/").arg(i % 3) + name;
        ASSERT_TRUE(platform::moveNoReplace(folders, enc(root + QStringLiteral("/t/files/") + name), enc(to)).ok);
        EXPECT_EQ(contents(to), name.toUtf8());
    }
}

TEST(HeldFolders, ABatchsTrashRecordsGoAndNothingThroughALink)
{
    const Places p;
    // A second Trash on the same run, and a record that is a link to a file
    // of the person's: the link goes, the file stays.
    const QString other = p.root + QStringLiteral("/u");
    test::writeFile(other + QStringLiteral("/info/c.trashinfo"), "[Trash Info]\n");
    const QString theirs = p.root + QStringLiteral("/theirs.txt");
    test::writeFile(theirs, "keep");
    ASSERT_EQ(::symlink(enc(theirs).constData(), enc(p.info + QStringLiteral("/l.trashinfo")).constData()), 0);
    platform::forgetTrashRecords({p.trashed("a"), enc(other + QStringLiteral("/files/c")), p.trashed("l"),
                                  enc(p.root + QStringLiteral("/notatrash/x"))});
    EXPECT_FALSE(present(p.info + QStringLiteral("/a.trashinfo")));
    EXPECT_FALSE(present(other + QStringLiteral("/info/c.trashinfo")));
    EXPECT_FALSE(present(p.info + QStringLiteral("/l.trashinfo")));
    EXPECT_EQ(contents(theirs), "keep");
    EXPECT_TRUE(present(p.info + QStringLiteral("/b.trashinfo")));  // not named: kept
}

}  // namespace heldfolders
