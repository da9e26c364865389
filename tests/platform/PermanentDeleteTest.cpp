// Deleting for good: links are never followed, read-only folders are
// opened to their owner only, and every entry is counted once.
#include "platform/PermanentDelete.h"
#include "support/TestEnv.h"

#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace korvane;

namespace {
bool makeFile(const std::string& path, mode_t mode)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    const bool ok = write(fd, "data", 4) == 4;
    close(fd);
    return ok && chmod(path.c_str(), mode) == 0;
}
mode_t modeOf(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Runs in the test process, or in a child that dropped root's rights (root
// ignores read-only folders). Returns 0 when every step held, else the step.
int readOnlyScenario(const std::string& base)
{
    const std::string item = base + "/item";
    const std::string outside = base + "/outside";
    if (mkdir(item.c_str(), 0755) || mkdir(outside.c_str(), 0755) || !makeFile(outside + "/keep.txt", 0644))
        return 1;
    if (mkdir((item + "/sub").c_str(), 0755) || !makeFile(item + "/sub/private", 0600)
        || !makeFile(item + "/sub/readonly", 0444) || chmod((item + "/sub").c_str(), 0555))
        return 2;
    if (mkdir((item + "/locked").c_str(), 0700) || !makeFile(item + "/locked/g", 0600)
        || chmod((item + "/locked").c_str(), 0000))
        return 3;
    if (symlink(outside.c_str(), (item + "/link").c_str()))
        return 4;

    int entries = 0;
    const platform::RemoveOutcome first = platform::removeTree(item, [&entries] { ++entries; });
    if (first.ok || (first.error != EACCES && first.error != EPERM))
        return 5;
    platform::grantOwnerOnFolders(item);
    if (modeOf(item + "/sub") != 0755 || modeOf(item + "/locked") != 0700)
        return 6;  // the owner gets rights on folders, others nothing new
    if (modeOf(item + "/sub/private") != 0600 || modeOf(item + "/locked/g") != 0600)
        return 7;  // files keep their modes
    if (!platform::removeTree(item).ok || platform::existsNoFollow(item))
        return 8;
    if (modeOf(outside + "/keep.txt") != 0644 || modeOf(outside) != 0755)
        return 9;  // the link's target was neither entered nor changed
    return entries > 0 ? 0 : 10;
}
}  // namespace

TEST(PermanentDelete, ReadOnlyFoldersNeedTheOwnersRightsOnly)
{
    const std::string base = QFile::encodeName(test::makeTempDir(QStringLiteral("ro"))).toStdString();
    if (!test::runningAsRoot()) {
        EXPECT_EQ(readOnlyScenario(base), 0);
        return;
    }
    // Let an unprivileged user reach its own work folder inside the test area.
    const uid_t nobody = 65534;
    for (std::string p = base; p.size() > 1 && p.rfind("/tmp", 0) == 0 && p != "/tmp"; p = p.substr(0, p.rfind('/')))
        chmod(p.c_str(), modeOf(p) | 0711);
    ASSERT_EQ(chown(base.c_str(), nobody, nobody), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(nobody) != 0 || setuid(nobody) != 0)
            _exit(100);
        _exit(readOnlyScenario(base));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(PermanentDelete, LinksAreRemovedNotFollowed)
{
    const std::string base = QFile::encodeName(test::makeTempDir(QStringLiteral("links"))).toStdString();
    ASSERT_EQ(mkdir((base + "/target").c_str(), 0755), 0);
    ASSERT_TRUE(makeFile(base + "/target/file", 0644));
    ASSERT_EQ(symlink((base + "/target").c_str(), (base + "/dirlink").c_str()), 0);
    ASSERT_EQ(symlink("/nonexistent/anywhere", (base + "/dangling").c_str()), 0);

    for (const char* name : {"/dirlink", "/dangling"}) {
        SCOPED_TRACE(name);
        int entries = 0;
        const auto out = platform::removeTree(base + name, [&entries] { ++entries; });
        EXPECT_TRUE(out.ok);
        EXPECT_EQ(entries, 1);
        EXPECT_FALSE(platform::existsNoFollow(base + name));
    }
    EXPECT_TRUE(platform::existsNoFollow(base + "/target/file"));
    platform::grantOwnerOnFolders(base + "/missing");  // nothing there: no effect, no crash
    const auto gone = platform::removeTree(base + "/missing");
    EXPECT_FALSE(gone.ok);
    EXPECT_EQ(gone.error, ENOENT);
}

TEST(PermanentDelete, CountsEveryEntryOnce)
{
    const QString base = test::makeTempDir(QStringLiteral("count"));
    for (int i = 0; i < 30; ++i)
        test::writeFile(base + QStringLiteral("/tree/d%1/f%2").arg(i % 3).arg(i), "x");
    int entries = 0;
    const auto out = platform::removeTree(QFile::encodeName(base + QStringLiteral("/tree")).toStdString(),
                                          [&entries] { ++entries; });
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(entries, 1 + 3 + 30);
}

// Removing one entry: a link goes as itself, a folder is refused, and a
// folder on the way swapped for a link stops the removal.
TEST(RemoveEntryNoFollow, RemovesOnlyTheEntryItself)
{
    const std::string base = QFile::encodeName(test::makeTempDir(QStringLiteral("entry"))).toStdString();
    const std::string outside = QFile::encodeName(test::makeTempDir(QStringLiteral("entry-outside"))).toStdString();
    ASSERT_TRUE(makeFile(base + "/file", 0644));
    ASSERT_TRUE(makeFile(outside + "/kept", 0644));
    ASSERT_EQ(mkdir((base + "/folder").c_str(), 0755), 0);
    ASSERT_EQ(symlink((outside + "/kept").c_str(), (base + "/filelink").c_str()), 0);
    ASSERT_EQ(symlink(outside.c_str(), (base + "/swapped").c_str()), 0);

    struct Case {
        const char* name;
        bool removed;
        int error;
    };
    for (const Case& c : {Case{"/file", true, 0}, Case{"/filelink", true, 0}, Case{"/folder", false, EISDIR},
                          Case{"/missing", false, ENOENT}, Case{"/swapped/kept", false, ELOOP}}) {
        SCOPED_TRACE(c.name);
        int error = 0;
        EXPECT_EQ(platform::removeEntryNoFollow(base + c.name, &error), c.removed);
        EXPECT_EQ(error, c.error);
        if (c.removed)
            EXPECT_FALSE(platform::existsNoFollow(base + c.name));
    }
    EXPECT_TRUE(platform::existsNoFollow(base + "/folder"));
    EXPECT_TRUE(platform::existsNoFollow(outside + "/kept"));  // neither the link nor the swap reached it
}

TEST(ListFolderNoFollow, ListsARealFolderOnly)
{
    const std::string base = QFile::encodeName(test::makeTempDir(QStringLiteral("list"))).toStdString();
    const std::string outside = QFile::encodeName(test::makeTempDir(QStringLiteral("list-outside"))).toStdString();
    ASSERT_EQ(mkdir((base + "/files").c_str(), 0700), 0);
    ASSERT_TRUE(makeFile(base + "/files/a", 0600));
    ASSERT_TRUE(makeFile(base + "/files/.hidden", 0600));
    ASSERT_TRUE(makeFile(outside + "/secret", 0600));
    ASSERT_EQ(symlink(outside.c_str(), (base + "/link").c_str()), 0);

    const auto names = platform::listFolderNoFollow(base + "/files");
    ASSERT_TRUE(names.has_value());
    std::vector<std::string> sorted = *names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{".hidden", "a"}));

    int error = 0;
    EXPECT_FALSE(platform::listFolderNoFollow(base + "/missing", &error).has_value());
    EXPECT_EQ(error, ENOENT);
    error = 0;
    EXPECT_FALSE(platform::listFolderNoFollow(base + "/link", &error).has_value());  // a link in its place
    EXPECT_EQ(error, ELOOP);
}
