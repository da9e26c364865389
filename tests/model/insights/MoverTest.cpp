/*
 * Moves real temporary files and folders into a "Korvane Archive" folder on a destination and then
 * looks at both ends, because a move that is refused or fails must leave the source in place.
 * MoveFixture supplies the destination and the options, whose hooks let a test fix the date, the
 * free space and the refusals. A process-wide switch makes the platform code act as if source and
 * target were on different drives, so both ways of moving run on one disk; whoever turns it on has
 * to turn it off again. The last tests cover the wording and the choice of destinations and move
 * nothing.
 */
#include "model/insights/CloudFolder.h"
#include "model/insights/Mover.h"

#include "platform/ArchiveMove.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvane;

namespace {

// The marker text keeps a missing file apart from an empty one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// drive is declared first because the destination and the archive path are built from it. The date
// is fixed, so the name given to a second arrival can be predicted.
struct MoveFixture {
    QString drive = test::makeTempDir(QStringLiteral("drive"));
    Destination to{drive, Destination::Kind::Drive, QStringLiteral("Backup"), drive, std::nullopt, false};
    Mover::Options options;
    MoveFixture() { options.todayUtc = QDate(2026, 12, 16); }
    // Just computes the path. The folder isn't created here, which lets a test check that a
    // refused move didn't create it.
    QString archive() const { return drive + QStringLiteral("/Korvane Archive"); }
};

// The file holds five bytes, but the move is told 3 GB, so the check works with the size it is
// given and needs no large file.
TEST(Mover, RoomIsCheckedWithAMarginAgainstFreshFigures)
{
    MoveFixture f;
    const QString clip = test::home() + QStringLiteral("/clip.mov");
    test::writeFile(clip, "video");
    int asks = 0;
    f.options.freeSpace = [&](const QString& path) -> std::optional<int64_t> {
        EXPECT_EQ(path, f.drive);
        // With 3.15 GB free the 3 GB move is refused, and with 3.2 GB it goes through, so the
        // margin is more than 150 MB and at most 200 MB. The answer changes on the second
        // question, which shows that the figure is asked for again on each move and not
        // remembered.
        return ++asks == 1 ? 3'150'000'000 : 3'200'000'000;
    };
    const auto refused = Mover::move(QFile::encodeName(clip), 3'000'000'000, f.to, false, f.options);
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(refused.error, QStringLiteral("Not enough room on Backup."));
    EXPECT_TRUE(QFileInfo::exists(clip));
    const auto moved = Mover::move(QFile::encodeName(clip), 3'000'000'000, f.to, false, f.options);
    ASSERT_TRUE(moved.ok()) << moved.error.toStdString();
    EXPECT_EQ(*moved.target, f.archive() + QStringLiteral("/clip.mov"));
}

TEST(Mover, KeepsTheHomeRelativePathAndDatesASecondArrival)
{
    MoveFixture f;
    const QString clip = test::home() + QStringLiteral("/Movies/Trip/clip.mov");
    const QString target = f.archive() + QStringLiteral("/Movies/Trip/clip.mov");
    const QString dated = f.archive() + QStringLiteral("/Movies/Trip/clip (moved 2026-12-16).mov");
    const QByteArray contents[] = {"first", "second", "third"};
    QList<Mover::Outcome> outcomes;
    // The file is written anew each round, since a successful move took the last one away. The
    // first lands under its own name, the second finds that taken and gets the date before its
    // extension, and the third finds both taken and fails, so nothing in the archive is
    // overwritten.
    for (const QByteArray& c : contents) {
        test::writeFile(clip, c);
        outcomes.append(Mover::move(QFile::encodeName(clip), c.size(), f.to, false, f.options));
    }
    ASSERT_TRUE(outcomes[0].ok());
    ASSERT_TRUE(outcomes[1].ok());
    EXPECT_EQ(*outcomes[0].target, target);
    EXPECT_EQ(*outcomes[1].target, dated);
    EXPECT_FALSE(outcomes[2].ok());
    EXPECT_TRUE(outcomes[2].error.startsWith(QStringLiteral("Couldn't move “clip.mov”: "))) << outcomes[2].error.toStdString();
    EXPECT_EQ(readAll(target), "first");
    EXPECT_EQ(readAll(dated), "second");
    EXPECT_EQ(readAll(clip), "third");  // the third stays where it was

    // A file from outside home has no relative path to keep and lands directly in the archive
    // under its bare name.
    const QString outside = test::makeTempDir(QStringLiteral("outside")) + QStringLiteral("/setup.iso");
    test::writeFile(outside, "iso");
    const auto lone = Mover::move(QFile::encodeName(outside), 3, f.to, false, f.options);
    ASSERT_TRUE(lone.ok());
    EXPECT_EQ(*lone.target, f.archive() + QStringLiteral("/setup.iso"));
}

TEST(Mover, LeavesALinkOnlyWhenAsked)
{
    MoveFixture f;
    const QString a = test::home() + QStringLiteral("/a.mkv");
    const QString b = test::home() + QStringLiteral("/b.mkv");
    test::writeFile(a, "a");
    test::writeFile(b, "b");
    const auto linked = Mover::move(QFile::encodeName(a), 1, f.to, true, f.options);
    const auto plain = Mover::move(QFile::encodeName(b), 1, f.to, false, f.options);
    ASSERT_TRUE(linked.ok() && plain.ok());
    EXPECT_EQ(QFileInfo(a).symLinkTarget(), *linked.target);
    // exists() follows links and is false for a broken one, so isSymLink() is needed to show that
    // no link was left at all.
    EXPECT_FALSE(QFileInfo(b).exists() || QFileInfo(b).isSymLink());
}

TEST(Mover, RefusesHomeMountPointsAndWhatTheCleanerRefuses)
{
    MoveFixture f;
    // This and the next call are refused before a refusal hook is set, so home and mount points
    // don't depend on it.
    EXPECT_FALSE(Mover::move(QFile::encodeName(test::home()), 1, f.to, false, f.options).ok());
    EXPECT_FALSE(Mover::move("/proc", 1, f.to, false, f.options).ok());
    const QString keys = test::home() + QStringLiteral("/.ssh");
    QDir().mkpath(keys);
    f.options.refusal = [&](const QString& p) -> std::optional<QString> {
        if (p == keys)
            return QStringLiteral("“~/.ssh” holds system files or personal data.");
        return std::nullopt;
    };
    const auto refused = Mover::move(QFile::encodeName(keys), 1, f.to, false, f.options);
    // The hook's text reaches the caller unchanged.
    EXPECT_EQ(refused.error, QStringLiteral("“~/.ssh” holds system files or personal data."));
    EXPECT_TRUE(QFileInfo(keys).isDir());
    // The refusal has to come before the first write to the destination, so not even the archive
    // folder may exist.
    EXPECT_FALSE(QFileInfo::exists(f.archive()));
}

// Opens the path as raw bytes, because a name that isn't UTF-8 doesn't survive the trip through
// QString that QFile needs. It reads up to 64 bytes, which is enough for the short contents used
// here.
QByteArray moverReadBytes(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "<missing>";
    char buf[64];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    // read() returns -1 on failure, which the clamp turns into an empty result.
    return QByteArray(buf, int(std::max<ssize_t>(0, n)));
}

// The parent folders go through QString and so need decodable names; the file name itself stays
// raw. The function returns void because the ASSERT macros need that.
void moverWriteBytes(const QByteArray& path, const QByteArray& data)
{
    QDir().mkpath(QFile::decodeName(path.left(path.lastIndexOf('/'))));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, data.constData(), size_t(data.size())), data.size());
    ::close(fd);
}

// lstat() describes a link itself and not what it points to. A missing path gives a default
// identity.
FileIdentity moverIdentity(const QByteArray& path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 ? FileIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino)} : FileIdentity{};
}

// A name that is not UTF-8, with a look-alike neighbour (its name holds
// U+FFFD) beside it and at the archive: the very item moves, to its own
// exact name, on one drive and across drives; the look-alikes stay as they
// were; an item that took the scanned one's place is not moved.
TEST(Mover, ANameThatIsNotUtf8AndItsLookAlike)
{
    for (const bool across : {false, true}) {
        SCOPED_TRACE(across ? "across drives" : "on one drive");
        platform::setForceCrossDeviceForTesting(across);
        MoveFixture f;
        // Each pass has its own folder, so the second doesn't meet files from the first.
        const QByteArray home = QFile::encodeName(test::home()) + (across ? "/Across" : "/Same");
        // The byte E9 followed by a dot isn't valid UTF-8 and decodes to U+FFFD. The neighbour's
        // name holds that very character as the bytes EF BF BD, so as QStrings the two names look
        // the same.
        const QByteArray odd = home + "/a\xe9.txt";
        const QByteArray alike = home + "/a\xef\xbf\xbd.txt";
        moverWriteBytes(odd, "odd");
        moverWriteBytes(alike, "alike");
        const QByteArray archived = Mover::archiveTarget(odd, f.to);
        const QByteArray archivedAlike = Mover::archiveTarget(alike, f.to);
        // The look-alike's place in the archive is filled beforehand. A move that went by the
        // decoded name would run into this file instead of landing at its own name.
        moverWriteBytes(archivedAlike, "already archived");
        const auto moved = Mover::move(odd, 3, f.to, false, f.options, moverIdentity(odd));
        ASSERT_TRUE(moved.ok()) << moved.error.toStdString();
        // Compared as bytes, since the decoded target couldn't tell the two names apart.
        EXPECT_EQ(moved.targetBytes, archived);
        EXPECT_EQ(moverReadBytes(archived), "odd");
        EXPECT_EQ(moverReadBytes(odd), "<missing>");
        EXPECT_EQ(moverReadBytes(alike), "alike");
        EXPECT_EQ(moverReadBytes(archivedAlike), "already archived");

        // Another file now stands where the scan saw the look-alike.
        const FileIdentity seen = moverIdentity(alike);
        moverWriteBytes(alike + ".new", "newcomer");  // made while the old one lives: another inode
        // Renaming over the old file keeps the path but changes the inode. Writing into the file
        // would have kept the inode, and the swap would not show.
        ASSERT_EQ(::rename((alike + ".new").constData(), alike.constData()), 0);
        // The path and the size are right for the new file; the identity remembered from before is
        // the one thing that differs, and it must stop the move.
        const auto stale = Mover::move(alike, 8, f.to, false, f.options, seen);
        EXPECT_FALSE(stale.ok());
        EXPECT_EQ(stale.error, QStringLiteral("Couldn't move “a\uFFFD.txt”: another item has taken its place since the "
                                              "scan, so it was left alone."));
        EXPECT_EQ(moverReadBytes(alike), "newcomer");
        EXPECT_EQ(moverReadBytes(archivedAlike), "already archived");
    }
    // The last pass leaves the switch on, so it is turned off for the tests that follow.
    platform::setForceCrossDeviceForTesting(false);
}

// TearDown() also runs after a failed ASSERT, so the switch can't stay on for later tests.
class CrossDevice : public ::testing::Test {
protected:
    void SetUp() override { platform::setForceCrossDeviceForTesting(true); }
    void TearDown() override { platform::setForceCrossDeviceForTesting(false); }
};

TEST_F(CrossDevice, CopiesAFolderWithoutFollowingLinksThenRemovesTheSource)
{
    MoveFixture f;
    const QString folder = test::home() + QStringLiteral("/Old Project");
    test::writeFile(folder + QStringLiteral("/src/main.c"), "int main;");
    // The link's target lies outside the moved folder. Following the link would copy the file into
    // the archive or delete it along with the source.
    const QString secret = test::makeTempDir(QStringLiteral("secret")) + QStringLiteral("/key");
    test::writeFile(secret, "secret");
    ASSERT_TRUE(QFile::link(secret, folder + QStringLiteral("/link-to-key")));
    const auto moved = Mover::move(QFile::encodeName(folder), 10, f.to, false, f.options);
    ASSERT_TRUE(moved.ok()) << moved.error.toStdString();
    EXPECT_EQ(readAll(*moved.target + QStringLiteral("/src/main.c")), "int main;");
    // The copy is again a link with the same target, not a file with the target's contents.
    EXPECT_EQ(QFileInfo(*moved.target + QStringLiteral("/link-to-key")).symLinkTarget(), secret);
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(readAll(secret), "secret");  // the link's target was never touched
    // Hidden entries are listed too, so a temporary copy left behind would show up here.
    EXPECT_EQ(QDir(f.archive()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Old Project")});
}

// Calls the platform layer directly, because the progress callback is what can stop a copy
// halfway.
TEST_F(CrossDevice, AStoppedCopyLeavesTheSourceAndNothingAtTheTarget)
{
    const QString dir = test::makeTempDir(QStringLiteral("src"));
    const QString target = test::makeTempDir(QStringLiteral("dst")) + QStringLiteral("/moved");
    for (int i = 0; i < 5; ++i)
        test::writeFile(dir + QStringLiteral("/item/f%1").arg(i), QByteArray(1000, 'x'));
    int steps = 0;
    const auto r = platform::moveItem(QFile::encodeName(dir + QStringLiteral("/item")), QFile::encodeName(target), [&] {
        EXPECT_FALSE(QFileInfo::exists(target));  // only the hidden temporary grows
        // Lets three steps pass and stops at the fourth, with five files to copy, so the stop
        // falls in the middle of the work.
        return ++steps < 4;
    });
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(QDir(target.left(target.lastIndexOf(QLatin1Char('/'))))
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                    .isEmpty());
    // The source still has its five files: deleting may not begin before the copy is complete.
    EXPECT_EQ(QDir(dir + QStringLiteral("/item")).entryList(QDir::Files).size(), 5);
}

TEST(MoverSummary, NotesAndHeadlines)
{
    const Destination drive{QStringLiteral("/media/jo/Backup"), Destination::Kind::Drive, QStringLiteral("Backup"),
                            QStringLiteral("/media/jo/Backup"), 1, false};
    const Destination cloud{QStringLiteral("/home/jo/pCloudDrive"), Destination::Kind::Cloud, QStringLiteral("pCloud"),
                            QStringLiteral("/home/jo/pCloudDrive"), std::nullopt, true};
    // On a drive the note limits the link's use to the time the drive is connected; the cloud note
    // further down has no such condition.
    auto s = Mover::summary(drive, 10, 0, true);
    EXPECT_FALSE(s.headline);
    EXPECT_EQ(s.note, QStringLiteral("It's in “Korvane Archive” on Backup. A link stays in the old place, so apps still "
                                     "find it while Backup is connected."));
    // The second amount is space that comes free after the upload. It counts towards the total, 10
    // + 5 = 15, and brings in the headline and the advice to wait. With 0 in the next call, the
    // total is 10 and the headline goes away.
    s = Mover::summary(cloud, 10, 5, false);
    EXPECT_EQ(s.headline, QStringLiteral("moved to pCloud"));
    EXPECT_EQ(s.freed, 15);
    EXPECT_EQ(s.note, QStringLiteral("It's in “Korvane Archive” in pCloud. The space here is freed as soon as it's "
                                     "uploaded; keep Korvane open or check back later."));
    s = Mover::summary(cloud, 10, 0, true);
    EXPECT_FALSE(s.headline);
    EXPECT_EQ(s.freed, 10);
    EXPECT_EQ(s.note, QStringLiteral("A link stays in the old place, so apps still find it."));
    EXPECT_EQ(Mover::jobTitle(1, drive), QStringLiteral("Moving 1 item to Backup"));
    EXPECT_EQ(Mover::jobTitle(2, drive), QStringLiteral("Moving 2 items to Backup"));
}

// Five of the six volumes break one rule each, so a rule that stops working adds its volume to the
// list.
TEST(CloudFolderDrives, OnlyOtherWritableFileSystems)
{
    auto vol = [](const char* path, const char* name, bool root = false, bool ro = false) {
        VolumeInfo v;
        v.url = QUrl::fromLocalFile(QString::fromLatin1(path));
        v.name = QString::fromLatin1(name);
        v.isRoot = root;
        v.isReadOnly = ro;
        v.importantAvailable = 42;
        return v;
    };
    // The root and /mnt/subvol share one file system, /home shares that of the test's home, the CD
    // is read-only and Locked can't be written to. That leaves USB.
    const QList<VolumeInfo> volumes{vol("/", "Debian", true),        vol("/home", "Home"),
                                    vol("/media/jo/USB", "USB"),     vol("/media/jo/CD", "CD", false, true),
                                    vol("/media/jo/Locked", "Locked"), vol("/mnt/subvol", "Sub")};
    // Stands in for the lookup of a path's file system. Each path under /media/jo/ returns itself
    // and so counts as a separate one.
    const auto fs = [](const QString& p) {
        if (p == QLatin1String("/") || p == QLatin1String("/mnt/subvol"))
            return QStringLiteral("fs-root");
        if (p.startsWith(QLatin1String("/media/jo/")))
            return p;
        return QStringLiteral("fs-home");  // /home and the test's home folder
    };
    // This is a different question from the read-only flag: Locked is mounted for writing, yet
    // this user can't write there.
    const auto writable = [](const QString& p) { return p != QLatin1String("/media/jo/Locked"); };
    const auto list = CloudFolder::drives(volumes, fs, writable);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].name, QStringLiteral("USB"));
    EXPECT_EQ(list[0].free, 42);

    const QList<Destination> clouds{{"a", Destination::Kind::Cloud, "Dropbox", "a", std::nullopt, false},
                                    {"b", Destination::Kind::Cloud, "rclone: gdrive", "b", std::nullopt, true}};
    // Of the two clouds, the one whose last field is true is expected back.
    const auto movable = CloudFolder::movableClouds(clouds);
    ASSERT_EQ(movable.size(), 1);
    EXPECT_EQ(movable[0].name, QStringLiteral("rclone: gdrive"));
}

}  // namespace
