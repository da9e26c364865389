// Moves and deletions that a link, a swapped item or another account on the
// same computer must not redirect: the Trash move from exact bytes with the
// scan's identity, deleting for good while a folder is swapped, and a drive's
// Trash folders checked as the freedesktop rules demand (on a tmpfs drive
// mounted by the test when it runs as root).
#include "model/trash/TrashInfo.h"
#include "platform/FileManagerReveal.h"
#include "platform/NoFollowWalk.h"
#include "platform/PermanentDelete.h"
#include "platform/Trash.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvane;

namespace {

QByteArray enc(const QString& s) { return QFile::encodeName(s); }

bool present(const QString& path)
{
    struct stat st {};
    return ::lstat(enc(path).constData(), &st) == 0;
}

platform::ItemIdentity identityOf(const QString& path)
{
    struct stat st {};
    if (::lstat(enc(path).constData(), &st) != 0)
        return {};
    return {uint64_t(st.st_dev), uint64_t(st.st_ino)};
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A file put in the place of `path` by a rename, so it is surely another inode.
void replaceWithAnotherFile(const QString& path)
{
    test::writeFile(path + QStringLiteral(".new"), "planted");
    ASSERT_EQ(::rename(enc(path + QStringLiteral(".new")).constData(), enc(path).constData()), 0);
}

// A tmpfs mounted for one test: a drive other than the home folder's.
class TmpfsDrive {
public:
    TmpfsDrive()
    {
        if (!test::runningAsRoot()) {
            m_why = QStringLiteral("needs root to mount a drive and to give folders to another account");
            return;
        }
        m_mount = test::makeTempDir(QStringLiteral("drive"));
        if (::mount("korvane-test", enc(m_mount).constData(), "tmpfs", 0, "size=8m,mode=0755") != 0) {
            m_why = QStringLiteral("mounting a tmpfs failed: ") + QString::fromLocal8Bit(strerror(errno));
            return;
        }
        m_ok = true;
    }
    ~TmpfsDrive()
    {
        if (m_ok)
            ::umount2(enc(m_mount).constData(), MNT_DETACH);
    }
    bool ok() const { return m_ok; }
    QString why() const { return m_why; }
    QString path(const QString& rel = {}) const { return rel.isEmpty() ? m_mount : m_mount + QLatin1Char('/') + rel; }

private:
    bool m_ok = false;
    QString m_why;
    QString m_mount;
};

// Whether a child that became the account `uid` can list `folder`.
bool otherAccountCanList(const QString& folder, uid_t uid)
{
    const QByteArray p = enc(folder);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgid(uid) != 0 || ::setuid(uid) != 0)
            ::_exit(2);
        const int fd = ::open(p.constData(), O_RDONLY | O_DIRECTORY);
        ::_exit(fd >= 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

constexpr uid_t kOtherAccount = 54321;

}  // namespace

// Between the scan and the move the item's folder becomes a link, the item
// is replaced, or it is replaced in the instant between the check and the
// rename (the hook stands at that point): nothing outside moves, and what
// stands in the item's place is left there.
TEST(NoFollowMove, ASwappedItemOrFolderIsNeverMoved)
{
    enum class Swap { None, FolderToLink, ItemReplaced, ItemReplacedAtRename };
    const struct {
        const char* name;
        Swap swap;
        int error;
    } cases[] = {
        {"no swap", Swap::None, 0},
        {"folder swapped for a link", Swap::FolderToLink, ELOOP},
        {"item replaced since the scan", Swap::ItemReplaced, ESTALE},
        {"item replaced just before the rename", Swap::ItemReplacedAtRename, ESTALE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString base = test::makeTempDir(QStringLiteral("tree"));
        const QString outside = test::makeTempDir(QStringLiteral("outside"));
        const QString item = base + QStringLiteral("/dir/secret.txt");
        test::writeFile(item, "scanned");
        test::writeFile(outside + QStringLiteral("/secret.txt"), "not yours to move");
        const platform::ItemIdentity scanned = identityOf(item);

        if (c.swap == Swap::FolderToLink) {
            ASSERT_EQ(::rename(enc(base + "/dir").constData(), enc(base + "/dir.old").constData()), 0);
            ASSERT_EQ(::symlink(enc(outside).constData(), enc(base + "/dir").constData()), 0);
        } else if (c.swap == Swap::ItemReplaced) {
            replaceWithAnotherFile(item);
        } else if (c.swap == Swap::ItemReplacedAtRename) {
            platform::setBeforeTrashRenameHook([item] { replaceWithAnotherFile(item); });
        }
        const platform::TrashMove moved = platform::moveToTrash(enc(item), scanned);
        platform::setBeforeTrashRenameHook({});

        const QString trashFiles = platform::homeTrashDir() + QStringLiteral("/files");
        if (c.swap == Swap::None) {
            EXPECT_TRUE(moved.ok) << moved.error.toStdString();
            EXPECT_FALSE(present(item));
            EXPECT_EQ(entries(trashFiles), QStringList{QStringLiteral("secret.txt")});
            ASSERT_TRUE(QDir(platform::homeTrashDir()).removeRecursively());
            continue;
        }
        EXPECT_FALSE(moved.ok);
        EXPECT_EQ(moved.errorCode, c.error);
        EXPECT_FALSE(moved.error.isEmpty());
        EXPECT_TRUE(present(outside + QStringLiteral("/secret.txt")));
        EXPECT_TRUE(present(item));  // whatever stands there stays
        EXPECT_TRUE(entries(trashFiles).isEmpty()) << entries(trashFiles).join(',').toStdString();
        EXPECT_TRUE(entries(platform::homeTrashDir() + QStringLiteral("/info")).isEmpty());
    }
}

// Deleting for good while the Trash's "files" folder is swapped for a link to
// another folder: the delete carries on in the folder it holds and nothing
// outside is touched; a later delete through the link deletes nothing.
TEST(NoFollowMove, AFolderSwappedForALinkDuringADeleteDeletesNothingOutside)
{
    const QString trash = test::makeTempDir(QStringLiteral("trash"));
    const QString outside = test::makeTempDir(QStringLiteral("outside"));
    for (const QString& f : {QStringLiteral("a/x"), QStringLiteral("a/y"), QStringLiteral("b")}) {
        test::writeFile(trash + QStringLiteral("/files/") + f, "trashed");
        test::writeFile(outside + QLatin1Char('/') + f, "precious");
    }
    bool swapped = false;
    const platform::RemoveOutcome first = platform::removeTree(enc(trash + "/files/a").toStdString(), [&] {
        if (swapped)
            return;
        swapped = true;
        ::rename(enc(trash + "/files").constData(), enc(trash + "/files.old").constData());
        ::symlink(enc(outside).constData(), enc(trash + "/files").constData());
    });
    EXPECT_TRUE(swapped);
    EXPECT_FALSE(present(trash + QStringLiteral("/files.old/a/x")));
    const platform::RemoveOutcome second = platform::removeTree(enc(trash + "/files/b").toStdString());
    EXPECT_FALSE(second.ok);
    EXPECT_EQ(second.error, ELOOP);
    for (const QString& f : {QStringLiteral("a/x"), QStringLiteral("a/y"), QStringLiteral("b")})
        EXPECT_TRUE(present(outside + QLatin1Char('/') + f)) << f.toStdString();
    (void)first;
}

// A drive's Trash, case by case: which folder a move uses (made 0700 and
// ours), or the sentence that refuses it with the item left in place, and
// which folders the listing looks at.
TEST(NoFollowMove, DriveTrashFollowsTheFreedesktopChecks)
{
    const QString uid = QString::number(::getuid());
    const QString shared = QStringLiteral(".Trash/") + uid;
    const QString own = QStringLiteral(".Trash-") + uid;
    auto mkdirMode = [](const QString& p, mode_t mode) {
        ASSERT_EQ(::mkdir(enc(p).constData(), 0700), 0) << p.toStdString();
        ASSERT_EQ(::chmod(enc(p).constData(), mode), 0);
    };
    const struct {
        const char* name;
        std::function<void(const TmpfsDrive&)> plant;
        QString used;     // the Trash folder the move uses, relative to the drive
        QString refusal;  // part of the sentence when nothing may be used
    } cases[] = {
        {"nothing there yet", [](const TmpfsDrive&) {}, own, {}},
        {"a sticky .Trash", [&](const TmpfsDrive& d) { mkdirMode(d.path(".Trash"), 01777); }, shared, {}},
        {".Trash without the sticky bit", [&](const TmpfsDrive& d) { mkdirMode(d.path(".Trash"), 0777); }, own, {}},
        {".Trash is a link to a sticky folder",
         [&](const TmpfsDrive& d) {
             mkdirMode(d.path("elsewhere"), 01777);
             ASSERT_EQ(::symlink("elsewhere", enc(d.path(".Trash")).constData()), 0);
         },
         own, {}},
        {".Trash/$uid belongs to another account",
         [&](const TmpfsDrive& d) {
             mkdirMode(d.path(".Trash"), 01777);
             mkdirMode(d.path(shared), 0777);
             ASSERT_EQ(::chown(enc(d.path(shared)).constData(), kOtherAccount, kOtherAccount), 0);
         },
         own, {}},
        {".Trash/$uid is a link",
         [&](const TmpfsDrive& d) {
             mkdirMode(d.path(".Trash"), 01777);
             mkdirMode(d.path("mine"), 0700);
             ASSERT_EQ(::symlink(enc(d.path("mine")).constData(), enc(d.path(shared)).constData()), 0);
         },
         own, {}},
        {".Trash-$uid belongs to another account",
         [&](const TmpfsDrive& d) {
             mkdirMode(d.path(own), 0700);
             ASSERT_EQ(::chown(enc(d.path(own)).constData(), kOtherAccount, kOtherAccount), 0);
         },
         {}, QStringLiteral("belongs to another account")},
        {".Trash-$uid is open to others", [&](const TmpfsDrive& d) { mkdirMode(d.path(own), 0777); }, {},
         QStringLiteral("is open to other accounts")},
        {".Trash-$uid is a link",
         [&](const TmpfsDrive& d) {
             mkdirMode(d.path("elsewhere"), 0700);
             ASSERT_EQ(::symlink("elsewhere", enc(d.path(own)).constData()), 0);
         },
         {}, QStringLiteral("isn't a real folder")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TmpfsDrive drive;
        if (!drive.ok())
            GTEST_SKIP() << drive.why().toStdString();
        c.plant(drive);
        test::writeFile(drive.path("item.txt"), "on the drive");

        const platform::TrashMove moved = platform::moveToTrash(QFile::encodeName(drive.path("item.txt")), {});
        TrashInfo::Sources sources;
        sources.mountPoints = [&] { return QStringList{drive.path()}; };
        const QList<TrashFolder> listed = TrashInfo::folders(sources);
        if (!c.used.isEmpty()) {
            ASSERT_TRUE(moved.ok) << moved.error.toStdString();
            EXPECT_EQ(moved.trashPath, drive.path(c.used + QStringLiteral("/files/item.txt")));
            struct stat st {};
            ASSERT_EQ(::lstat(enc(drive.path(c.used)).constData(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_EQ(st.st_uid, ::getuid());
            EXPECT_EQ(st.st_mode & 0777, 0700u);
            ASSERT_EQ(listed.size(), 2);
            EXPECT_EQ(listed[1].base, drive.path(c.used));
            // Another account can't look in.
            EXPECT_FALSE(otherAccountCanList(drive.path(c.used + QStringLiteral("/files")), kOtherAccount));
        } else {
            EXPECT_FALSE(moved.ok);
            EXPECT_TRUE(moved.error.contains(c.refusal)) << moved.error.toStdString();
            EXPECT_TRUE(present(drive.path("item.txt")));
            EXPECT_EQ(listed.size(), 1);  // only the home Trash
        }
        EXPECT_FALSE(present(drive.path("elsewhere/files")));
        EXPECT_FALSE(present(drive.path("mine/files")));
    }
}

// The file manager is asked for the exact bytes of a name that is not UTF-8.
TEST(NoFollowMove, RevealNamesTheExactBytes)
{
    EXPECT_EQ(FileManagerReveal::fileUri("/home/p/a\xff.log"), QStringLiteral("file:///home/p/a%FF.log"));
    EXPECT_EQ(FileManagerReveal::fileUri("/home/p/a\xef\xbf\xbd b.log"),
              QStringLiteral("file:///home/p/a%EF%BF%BD%20b.log"));
}
