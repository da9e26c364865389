// Shrinking in place with a stand-in encoder (the swap is what is tested):
// the 90 % rule, new names, a taken name, the Trash refused (hard links,
// moves, both; a drive without exchanging renames), a name that is not valid
// UTF-8, leftover twins swept, and SIGKILL at every step.
#include "model/shrink/ShrinkInPlace.h"
#include "model/trash/History.h"
#include "model/trash/HistoryJournal.h"
#include "platform/Trash.h"
#include "platform/FileSwap.h"
#include "support/TestEnv.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QImage>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace korvane;
using namespace korvane::test;
using Shrinker::SwapStep;

namespace {
QByteArray inPlaceBytes(const QString& p)
{
    return QFile::encodeName(p);
}

QByteArray noise(qint64 size)
{
    QByteArray b(size, '\0');
    QRandomGenerator gen(42);
    for (char& c : b)
        c = char(gen.generate());
    return b;
}

QByteArray inPlaceContents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray sha(const QByteArray& b)
{
    return QCryptographicHash::hash(b, QCryptographicHash::Sha256);
}

// Files of a Trash's "files" folder with these bytes.
QStringList trashedWith(const QByteArray& bytes)
{
    QStringList out;
    QDirIterator it(homeTrash().files, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        const QString p = it.next();
        if (sha(inPlaceContents(p)) == sha(bytes))
            out << p;
    }
    return out;
}

QStringList hiddenTwins(const QString& dir)
{
    return QDir(dir).entryList({".korvane-*"}, QDir::Files | QDir::Hidden);
}

// A stand-in encoder writing `size` bytes (the copy's name is recorded).
Shrinker::ShrinkHooks writing(qint64 size, QByteArray* copyName = nullptr)
{
    Shrinker::ShrinkHooks h;
    h.makeCopy = [size, copyName](const QByteArray&, const QByteArray& copy) {
        if (copyName)
            *copyName = copy.mid(copy.lastIndexOf('/') + 1);
        QFile f(QFile::decodeName(copy));
        if (!f.open(QIODevice::NewOnly) || f.write(QByteArray(size, 'n')) != size)
            throw Shrinker::Failure::exportFailed("stand-in encoder failed");
    };
    return h;
}

std::optional<Shrinker::Failure> inPlaceFailure(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Shrinker::Failure& e) {
        return e;
    }
    return std::nullopt;
}

// A fresh folder inside the home, where a killed swap is settled at the next start.
QString folderInHome(const QString& hint)
{
    static int counter = 0;
    const QString dir = home() + QStringLiteral("/Pictures/%1-%2").arg(hint).arg(++counter);
    QDir().mkpath(dir);
    return dir;
}

ShrinkSettings heicPhotos()
{
    ShrinkSettings s;
    s.photo.asHEIC = true;
    return s;
}
}  // namespace

TEST(ShrinkInPlace, KeepsOnlyClearlySmallerCopies)
{
    const QString dir = makeTempDir();
    const QString path = dir + "/clip.mov";
    const QByteArray orig = noise(1000000);
    writeFile(path, orig);
    ::chmod(inPlaceBytes(path).constData(), 0640);
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1500000000, 0}};
    ::utimensat(AT_FDCWD, inPlaceBytes(path).constData(), times, 0);

    const auto refused = inPlaceFailure([&] { Shrinker::shrink(inPlaceBytes(path), {}, nullptr, writing(950000)); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind(), Shrinker::Failure::Kind::NoGain);
    EXPECT_EQ(inPlaceContents(path), orig);
    EXPECT_TRUE(hiddenTwins(dir).isEmpty());

    struct stat before {};
    ::lstat(inPlaceBytes(path).constData(), &before);
    const auto r = Shrinker::shrink(inPlaceBytes(path), {}, nullptr, writing(300000));
    EXPECT_EQ(r.newPath, path);
    EXPECT_EQ(inPlaceContents(path), QByteArray(300000, 'n'));
    struct stat after {};
    ::lstat(inPlaceBytes(path).constData(), &after);
    EXPECT_EQ(r.saved, int64_t(before.st_blocks - after.st_blocks) * 512);
    EXPECT_GT(r.saved, 0);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_mtim.tv_sec, 1500000000);
    ASSERT_TRUE(r.trashed);
    EXPECT_EQ(inPlaceContents(*r.trashed), orig);
    EXPECT_TRUE(QFile::exists(recordFile(homeTrash(), QFileInfo(*r.trashed).fileName())));
    EXPECT_TRUE(hiddenTwins(dir).isEmpty());
}

TEST(ShrinkInPlace, NewNamesAndATakenName)
{
    const QString dir = makeTempDir();
    const QByteArray orig = noise(500000);
    writeFile(dir + "/Photo.JPG", orig);
    QByteArray copyName;
    const auto r = Shrinker::shrink(inPlaceBytes(dir + "/Photo.JPG"), heicPhotos(), nullptr, writing(1000, &copyName));
    EXPECT_EQ(r.newPath, dir + "/Photo.heic");
    EXPECT_TRUE(QRegularExpression("^\\.korvane-[0-9A-F]{6}-Photo\\.heic$").match(QString(copyName)).hasMatch())
        << copyName.toStdString();
    EXPECT_FALSE(QFile::exists(dir + "/Photo.JPG"));
    EXPECT_EQ(trashedWith(orig).size(), 1);

    writeFile(dir + "/Keep.JPG", orig);
    Shrinker::shrink(inPlaceBytes(dir + "/Keep.JPG"), {}, nullptr, writing(1000, &copyName));
    EXPECT_TRUE(copyName.endsWith("-Keep.jpg"));
    EXPECT_EQ(inPlaceContents(dir + "/Keep.JPG").size(), 1000);

    writeFile(dir + "/take.wav", orig);
    writeFile(dir + "/take.m4a", "already here");
    ShrinkSettings m4a;
    m4a.audio.asM4A = true;
    const auto taken = inPlaceFailure([&] { Shrinker::shrink(inPlaceBytes(dir + "/take.wav"), m4a, nullptr, writing(1000)); });
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->message(), "A file named take.m4a is already there.");
    EXPECT_EQ(inPlaceContents(dir + "/take.wav"), orig);
    EXPECT_EQ(inPlaceContents(dir + "/take.m4a"), "already here");
    EXPECT_TRUE(hiddenTwins(dir).isEmpty());
}

TEST(ShrinkInPlace, TrashRefusalsFallBackSafely)
{
    const QByteArray orig = noise(400000);
    // Hard links refused: the original moves to the Trash instead.
    {
        const QString dir = makeTempDir();
        writeFile(dir + "/a.mov", orig);
        auto hooks = writing(1000);
        hooks.allowHardLink = [] { return false; };
        const auto r = Shrinker::shrink(inPlaceBytes(dir + "/a.mov"), {}, nullptr, hooks);
        ASSERT_TRUE(r.trashed);
        EXPECT_EQ(inPlaceContents(*r.trashed), orig);
        EXPECT_EQ(inPlaceContents(dir + "/a.mov").size(), 1000);
    }
    // No Trash takes it: a copy of the original goes to the home Trash and
    // the new file takes its name in one exchanging rename.
    for (const bool rename : {false, true}) {
        const QString dir = makeTempDir();
        const QString path = dir + "/b.jpg";
        const QString dest = rename ? dir + "/b.heic" : path;
        writeFile(path, orig);
        // The original file itself is never rewritten (a kill in the middle
        // would leave it broken): what was opened before still reads whole.
        const int held = ::open(inPlaceBytes(path).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        auto hooks = writing(1000);
        hooks.allowHardLink = [] { return false; };
        hooks.allowTrashMove = [] { return false; };
        const auto r = Shrinker::shrink(inPlaceBytes(path), rename ? heicPhotos() : ShrinkSettings{}, nullptr, hooks);
        QByteArray stillThere(orig.size() + 1, '\0');
        const ssize_t got = ::pread(held, stillThere.data(), size_t(stillThere.size()), 0);
        ::close(held);
        EXPECT_EQ(stillThere.left(got), orig);
        EXPECT_EQ(inPlaceContents(dest), QByteArray(1000, 'n'));
        EXPECT_EQ(QFileInfo::exists(path), !rename);
        ASSERT_TRUE(r.trashed);
        EXPECT_TRUE(r.trashed->startsWith(homeTrash().files));
        EXPECT_EQ(inPlaceContents(*r.trashed), orig);
        EXPECT_TRUE(hiddenTwins(dir).isEmpty());
        QFile::remove(*r.trashed);
        QFile::remove(recordFile(homeTrash(), QFileInfo(*r.trashed).fileName()));
    }
}

// A real drive whose Trash can't be used (its private Trash is a plain
// file): no hard link or move takes the original, so its copy goes to the
// home Trash and the new file takes its name in one exchanging rename; the
// original file is never written.
TEST(ShrinkInPlace, OnADriveWithoutAUsableTrashTheOriginalIsNeverRewritten)
{
    if (!runningAsRoot())
        GTEST_SKIP() << "needs root to mount a drive";
    const QString mount = makeTempDir(QStringLiteral("drive"));
    if (::mount("korvane-test", inPlaceBytes(mount).constData(), "tmpfs", 0, "size=8m,mode=0755") != 0)
        GTEST_SKIP() << "mounting a tmpfs failed";
    struct Unmount {
        QByteArray at;
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount{inPlaceBytes(mount)};
    writeFile(mount + QStringLiteral("/.Trash-%1").arg(::getuid()), "not a folder");
    const QString path = mount + "/clip.mov";
    const QByteArray orig = noise(500000);
    writeFile(path, orig);
    const int held = ::open(inPlaceBytes(path).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);

    const auto r = Shrinker::shrink(inPlaceBytes(path), {}, nullptr, writing(1000));
    QByteArray stillThere(orig.size() + 1, '\0');
    const ssize_t got = ::pread(held, stillThere.data(), size_t(stillThere.size()), 0);
    ::close(held);
    EXPECT_EQ(stillThere.left(got), orig);
    EXPECT_EQ(inPlaceContents(path), QByteArray(1000, 'n'));
    ASSERT_TRUE(r.trashed);
    EXPECT_TRUE(r.trashed->startsWith(homeTrash().files));
    EXPECT_EQ(inPlaceContents(*r.trashed), orig);
    EXPECT_TRUE(hiddenTwins(mount).isEmpty());
    QFile::remove(*r.trashed);
    QFile::remove(recordFile(homeTrash(), QFileInfo(*r.trashed).fileName()));
}

// A drive that can't exchange two names in one step: the original is never
// rewritten in place; it stays as it was and its Trash copy is dropped.
TEST(ShrinkInPlace, WithoutAnExchangingRenameTheOriginalStaysWhole)
{
    const QString dir = makeTempDir();
    const QString path = dir + "/c.mov";
    const QByteArray orig = noise(600000);
    writeFile(path, orig);
    struct stat before {};
    ::lstat(inPlaceBytes(path).constData(), &before);
    auto hooks = writing(200000);
    hooks.allowHardLink = [] { return false; };
    hooks.allowTrashMove = [] { return false; };
    hooks.allowExchange = [] { return false; };
    const auto f = inPlaceFailure([&] { Shrinker::shrink(inPlaceBytes(path), {}, nullptr, hooks); });
    ASSERT_TRUE(f);
    EXPECT_EQ(f->message(), "This drive can't swap the two files in one step, so the original was left as it was.");
    struct stat after {};
    ::lstat(inPlaceBytes(path).constData(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(inPlaceContents(path), orig);
    EXPECT_TRUE(trashedWith(orig).isEmpty());  // its Trash copy was dropped
    EXPECT_TRUE(hiddenTwins(dir).isEmpty());
}

// A file whose name is not valid UTF-8 beside one whose name is its text
// form: the real photo encoder reads the right one, the right one goes to
// the Trash, and the neighbour is untouched.
TEST(ShrinkInPlace, ANameThatIsNotUtf8ReachesOnlyItsOwnFile)
{
    const QByteArray dir = inPlaceBytes(makeTempDir());
    const QByteArray mine = dir + "/IMG_\xe9.jpg";
    const QByteArray neighbour = dir + "/IMG_\xef\xbf\xbd.jpg";
    const auto jpeg = [](int w, int h, int seed) {
        QImage img(w, h, QImage::Format_RGB32);
        QRandomGenerator gen(seed);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.setPixel(x, y, qRgb(int(gen.bounded(256)), (x + y) % 256, int(gen.bounded(256))));
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        img.save(&b, "JPEG", 100);
        return b.data();
    };
    const auto writeRaw = [](const QByteArray& path, const QByteArray& bytes) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
        ::close(fd);
    };
    const QByteArray orig = jpeg(640, 480, 1);
    const QByteArray other = jpeg(320, 200, 2);
    writeRaw(mine, orig);
    writeRaw(neighbour, other);
    const auto rawContents = [](const QByteArray& path) {
        QByteArray out;
        const int fd = ::open(path.constData(), O_RDONLY);
        if (fd < 0)
            return out;
        char buf[65536];
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
            out.append(buf, n);
        ::close(fd);
        return out;
    };

    const auto r = Shrinker::shrink(mine, {});
    EXPECT_EQ(rawContents(neighbour), other);
    ASSERT_TRUE(r.trashed);
    EXPECT_EQ(inPlaceContents(*r.trashed), orig);
    const QByteArray now = rawContents(mine);
    QImage shrunk;
    ASSERT_TRUE(shrunk.loadFromData(now));
    EXPECT_EQ(shrunk.size(), QSize(640, 480));  // the original's picture, not the neighbour's
    ASSERT_TRUE(r.replacement);
    struct stat st {};
    ASSERT_EQ(::lstat(mine.constData(), &st), 0);
    EXPECT_EQ(r.replacement->inode, uint64_t(st.st_ino));
    EXPECT_EQ(r.replacement->size, int64_t(st.st_size));
    EXPECT_EQ(r.newPathBytes, mine);  // what the history records for later steps
    QFile::remove(*r.trashed);
    QFile::remove(recordFile(homeTrash(), QFileInfo(*r.trashed).fileName()));
}

// Twins a killed run left go before the next shrink in their folder works
// there; a twin a live writer holds, other hidden files of Korvane and names
// that only look alike stay.
TEST(ShrinkInPlace, LeftoverTwinsGoUnlessAWriterHoldsThem)
{
    const QString dir = makeTempDir();
    writeFile(dir + "/.korvane-1A2B3C-old.mov", "stale");
    writeFile(dir + "/.korvane-4D5E6F-live.mov", "being written");
    writeFile(dir + "/.korvane-compress-ABCDEF", "another kind");
    writeFile(dir + "/.korvane-1a2b3c-lower.mov", "not ours");
    writeFile(dir + "/.korvane-1A2B3C-", "no name");
    const platform::WorkingCopyLock live = platform::lockWorkingCopy(inPlaceBytes(dir + "/.korvane-4D5E6F-live.mov"));
    ASSERT_TRUE(live.held());
    writeFile(dir + "/a.mov", noise(400000));
    Shrinker::shrink(inPlaceBytes(dir + "/a.mov"), {}, nullptr, writing(1000));
    const QStringList left = hiddenTwins(dir);
    EXPECT_EQ(QSet<QString>(left.begin(), left.end()),
              (QSet<QString>{".korvane-1A2B3C-", ".korvane-1a2b3c-lower.mov", ".korvane-4D5E6F-live.mov",
                             ".korvane-compress-ABCDEF"}));
    for (const QString& t : trashedWith(noise(400000))) {
        QFile::remove(t);
        QFile::remove(recordFile(homeTrash(), QFileInfo(t).fileName()));
    }
}

// Killed at every step of every way the original can go (a hard link into
// the Trash; a move where hard links are refused; a copy where no Trash takes
// it), the path holds the whole original or the whole new file; the next
// start finishes the swap's history entry (the original in the Trash, named
// by the entry) or undoes its step (nothing recorded, nothing extra left in
// the Trash), and the next shrink there leaves no hidden copy.
TEST(ShrinkInPlace, KilledAtAnyStepTheOriginalSurvivesAndIsRecorded)
{
    const QByteArray orig = noise(300000);
    const SwapStep steps[] = {SwapStep::CopyMade, SwapStep::CopyDurable, SwapStep::OriginalInTrash,
                              SwapStep::NewInPlace, SwapStep::OldNameRemoved};
    enum class Trash { Link, MoveOnly, None };
    for (const Trash trash : {Trash::Link, Trash::MoveOnly, Trash::None})
    for (const bool rename : {false, true}) {
        for (int k = -1; k < int(std::size(steps)); ++k) {  // -1: killed while encoding
            const QString dir = folderInHome(QStringLiteral("kill"));
            const QString path = dir + "/Shot.jpg";
            const QString dest = rename ? dir + "/Shot.heic" : path;
            writeFile(path, orig);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                auto hooks = writing(1000);
                if (trash != Trash::Link)
                    hooks.allowHardLink = [] { return false; };
                if (trash == Trash::None)
                    hooks.allowTrashMove = [] { return false; };
                if (k < 0) {
                    hooks.makeCopy = [](const QByteArray&, const QByteArray& copy) {
                        QFile f(QFile::decodeName(copy));
                        f.open(QIODevice::NewOnly);
                        f.write("half");
                        f.flush();
                        ::raise(SIGKILL);
                    };
                }
                hooks.reached = [&](SwapStep s) {
                    if (k >= 0 && s == steps[k])
                        ::raise(SIGKILL);
                };
                Shrinker::shrink(inPlaceBytes(path), rename ? heicPhotos() : ShrinkSettings{}, nullptr, hooks);
                ::_exit(0);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            const QString where = QStringLiteral("trash %1 rename %2 step %3").arg(int(trash)).arg(rename).arg(k);
            // Whatever instant the kill struck, the name is never empty.
            EXPECT_TRUE(inPlaceContents(path) == orig || inPlaceContents(dest) == QByteArray(1000, 'n'))
                << where.toStdString();

            // The next start settles the swap from its record.
            HistoryJournal::mergeOrphans();
            const bool atPath = inPlaceContents(path) == orig;
            const QStringList inTrash = trashedWith(orig);
            const bool newInPlace = inPlaceContents(dest) == QByteArray(1000, 'n');
            const QList<HistoryEntry> entries = History::load();
            if (atPath) {
                EXPECT_TRUE(inTrash.isEmpty()) << where.toStdString();
                EXPECT_TRUE(entries.isEmpty()) << where.toStdString();
                if (rename) {
                    EXPECT_FALSE(QFileInfo::exists(dest)) << where.toStdString();
                }
            } else {
                EXPECT_TRUE(newInPlace) << where.toStdString();
                EXPECT_EQ(inTrash.size(), 1) << where.toStdString();
                EXPECT_EQ(QFileInfo::exists(path), !rename) << where.toStdString();
                ASSERT_EQ(entries.size(), 1) << where.toStdString();
                EXPECT_EQ(entries.at(0).kind, HistoryEntry::Kind::Shrunk);
                EXPECT_EQ(entries.at(0).path, path);
                ASSERT_TRUE(entries.at(0).trashPath) << where.toStdString();
                EXPECT_EQ(inPlaceContents(*entries.at(0).trashPath), orig) << where.toStdString();
                EXPECT_EQ(entries.at(0).replacementBytes, inPlaceBytes(dest));
                // Its Trash record names the photo's own path, so putting it
                // back from the Trash lands it there.
                const auto info = platform::trashInfoPath(*entries.at(0).trashPath);
                ASSERT_TRUE(info) << where.toStdString();
                EXPECT_TRUE(inPlaceContents(*info).contains("Path=" + inPlaceBytes(path).toPercentEncoding("/") + '\n'))
                    << where.toStdString();
            }
            // The next shrink in that folder removes what the killed one left.
            writeFile(dir + "/next.mov", noise(200000));
            Shrinker::shrink(inPlaceBytes(dir + "/next.mov"), {}, nullptr, writing(1000));
            EXPECT_TRUE(hiddenTwins(dir).isEmpty()) << where.toStdString();
            // Clean the shared Trash and the history for the next round.
            for (const QString& t : trashedWith(noise(200000)) + inTrash) {
                QFile::remove(t);
                QFile::remove(recordFile(homeTrash(), QFileInfo(t).fileName()));
            }
            QFile::remove(History::url());
        }
    }
}

// A shrink killed once the original's second name (or copy) is in the Trash,
// or once the new file took its place, and then, before the next start, the
// person empties the Trash and moves another file of the same name there:
// settling acts only on the files the swap recorded, as they were, so the
// original (now its only copy) and the other item in the Trash both stay,
// and no history entry names a Trash place that holds another file.
namespace {
struct EmptiedTrashCase {
    bool heic;       // "Save as HEIC": a new extension
    bool hardLinks;  // the Trash takes a second name; else a copy goes there
    SwapStep killAt;
    // False where the swap was done but for its record: the new file had
    // replaced the original, whose only other name the person emptied.
    bool originalStays = true;
};

class ShrinkKilledThenTrashEmptied : public ::testing::TestWithParam<EmptiedTrashCase> {};

void emptyHomeTrash()
{
    for (const QString& sub : {homeTrash().files, homeTrash().info}) {
        for (const QString& n : QDir(sub).entryList(QDir::Files | QDir::Hidden | QDir::System))
            QFile::remove(sub + QLatin1Char('/') + n);
    }
}
}  // namespace

TEST_P(ShrinkKilledThenTrashEmptied, NeitherTheOriginalNorTheOtherItemIsLost)
{
    const EmptiedTrashCase c = GetParam();
    const QString dir = folderInHome(QStringLiteral("emptied"));
    const QString path = dir + "/ph1.jpg";
    const QByteArray orig = noise(300000);
    writeFile(path, orig);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto hooks = writing(1000);
        if (!c.hardLinks) {
            hooks.allowHardLink = [] { return false; };
            hooks.allowTrashMove = [] { return false; };
        }
        hooks.reached = [&](SwapStep s) {
            if (s == c.killAt)
                ::raise(SIGKILL);
        };
        Shrinker::shrink(inPlaceBytes(path), c.heic ? heicPhotos() : ShrinkSettings{}, nullptr, hooks);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(trashedWith(orig).size(), 1);

    // The person empties the Trash, then moves another "ph1.jpg" there.
    emptyHomeTrash();
    const QString other = home() + "/Downloads/ph1.jpg";
    const QByteArray otherBytes("another photo of the same name");
    writeFile(other, otherBytes);
    const auto moved = platform::moveToTrash(inPlaceBytes(other), {});
    ASSERT_TRUE(moved.ok);
    const auto otherInfo = platform::trashInfoPath(moved.trashPath);
    ASSERT_TRUE(otherInfo);

    HistoryJournal::mergeOrphans();  // the next start

    EXPECT_EQ(inPlaceContents(moved.trashPath), otherBytes);
    EXPECT_TRUE(QFileInfo::exists(*otherInfo));
    // The original is whole somewhere the person can reach it.
    const bool atPath = inPlaceContents(path) == orig;
    const QStringList inTrash = trashedWith(orig);
    if (c.originalStays)
        EXPECT_TRUE(atPath || !inTrash.isEmpty());
    for (const HistoryEntry& e : History::load()) {
        if (e.trashPath) {
            EXPECT_NE(*e.trashPath, moved.trashPath);
            EXPECT_EQ(inPlaceContents(*e.trashPath), orig);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    ShrinkInPlace, ShrinkKilledThenTrashEmptied,
    ::testing::Values(EmptiedTrashCase{true, true, SwapStep::OriginalInTrash}, EmptiedTrashCase{true, true, SwapStep::NewInPlace},
                      EmptiedTrashCase{false, true, SwapStep::OriginalInTrash},
                      EmptiedTrashCase{false, true, SwapStep::NewInPlace, false},
                      EmptiedTrashCase{true, false, SwapStep::NewInPlace},
                      EmptiedTrashCase{false, false, SwapStep::NewInPlace}),
    [](const auto& info) {
        const EmptiedTrashCase& c = info.param;
        return std::string(c.heic ? "Heic" : "SameName") + (c.hardLinks ? "SecondName" : "Copy")
            + (c.killAt == SwapStep::NewInPlace ? "KilledInPlace" : "KilledInTrash");
    });
