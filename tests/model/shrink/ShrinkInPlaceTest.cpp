// Shrinking in place with a stand-in encoder (the swap is what is tested):
// the 90 % rule, new names, a taken name, the Trash refused (hard links,
// moves, both), a failing rewrite put right, and SIGKILL at every step.
#include "model/shrink/ShrinkInPlace.h"
#include "support/TestEnv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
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
    // No Trash takes it: the same file (inode, extended attributes) gets the
    // new bytes, and a copy of the original lies in the home Trash.
    {
        const QString dir = makeTempDir();
        const QString path = dir + "/b.mov";
        writeFile(path, orig);
        const bool xattrs = ::setxattr(inPlaceBytes(path).constData(), "user.korvane.test", "tag", 3, 0) == 0;
        struct stat before {};
        ::lstat(inPlaceBytes(path).constData(), &before);
        auto hooks = writing(1000);
        hooks.allowHardLink = [] { return false; };
        hooks.allowTrashMove = [] { return false; };
        const auto r = Shrinker::shrink(inPlaceBytes(path), {}, nullptr, hooks);
        struct stat after {};
        ::lstat(inPlaceBytes(path).constData(), &after);
        EXPECT_EQ(after.st_ino, before.st_ino);
        if (xattrs) {
            char buf[8] = {};
            EXPECT_EQ(::getxattr(inPlaceBytes(path).constData(), "user.korvane.test", buf, sizeof buf), 3);
        }
        EXPECT_EQ(inPlaceContents(path), QByteArray(1000, 'n'));
        ASSERT_TRUE(r.trashed);
        EXPECT_TRUE(r.trashed->startsWith(homeTrash().files));
        EXPECT_EQ(inPlaceContents(*r.trashed), orig);
        EXPECT_TRUE(hiddenTwins(dir).isEmpty());
    }
}

TEST(ShrinkInPlace, AFailingRewriteWritesTheOriginalBack)
{
    const QString dir = makeTempDir();
    const QString path = dir + "/c.mov";
    const QByteArray orig = noise(600000);
    writeFile(path, orig);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        auto hooks = writing(200000);
        hooks.allowHardLink = [] { return false; };
        hooks.allowTrashMove = [] { return false; };
        // Files may not grow past 100,000 bytes while the new bytes go in…
        hooks.reached = [](SwapStep s) {
            struct rlimit lim {};
            ::getrlimit(RLIMIT_FSIZE, &lim);
            lim.rlim_cur = s == SwapStep::OriginalInTrash ? 100000 : lim.rlim_max;
            if (s == SwapStep::OriginalInTrash || s == SwapStep::PuttingBack)
                ::setrlimit(RLIMIT_FSIZE, &lim);  // …and may again when the original goes back
        };
        const auto f = inPlaceFailure([&] { Shrinker::shrink(inPlaceBytes(path), {}, nullptr, hooks); });
        ::_exit(f && f->kind() == Shrinker::Failure::Kind::ExportFailed ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(inPlaceContents(path), orig);
    EXPECT_TRUE(trashedWith(orig).isEmpty());  // its Trash copy was dropped once it was back
    EXPECT_TRUE(hiddenTwins(dir).isEmpty());
}

TEST(ShrinkInPlace, KilledAtAnyStepTheOriginalSurvives)
{
    const QByteArray orig = noise(300000);
    const SwapStep steps[] = {SwapStep::CopyMade, SwapStep::CopyDurable, SwapStep::OriginalInTrash,
                              SwapStep::NewInPlace, SwapStep::OldNameRemoved};
    for (const bool rename : {false, true}) {
        for (int k = -1; k < int(std::size(steps)); ++k) {  // -1: killed while encoding
            const QString dir = makeTempDir();
            const QString path = dir + "/Shot.jpg";
            const QString dest = rename ? dir + "/Shot.heic" : path;
            writeFile(path, orig);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                auto hooks = writing(1000);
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
            const QString where = QStringLiteral("rename %1 step %2").arg(rename).arg(k);
            const bool atPath = inPlaceContents(path) == orig;
            const QStringList inTrash = trashedWith(orig);
            const bool newInPlace = inPlaceContents(dest) == QByteArray(1000, 'n');
            EXPECT_TRUE(atPath || (inTrash.size() == 1 && newInPlace)) << where.toStdString();
            if (!atPath)
                EXPECT_TRUE(newInPlace) << where.toStdString();
            // Clean the shared Trash for the next round.
            for (const QString& t : inTrash) {
                QFile::remove(t);
                QFile::remove(recordFile(homeTrash(), QFileInfo(t).fileName()));
            }
        }
    }
}
