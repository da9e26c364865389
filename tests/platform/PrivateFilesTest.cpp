// The private-file writer against a link planted at the name of one of
// Korvane's files: the link is replaced, the file it points at keeps its
// bytes; a kill before the rename leaves the old file; and the kept entry
// an undo uses puts back exactly what stood there (a link stays a link) and
// removes only what Korvane wrote.
#include "platform/FileLock.h"
#include "platform/PrivateFiles.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvane;

namespace {
QByteArray privateBytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

QStringList hiddenLeftovers(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
        .filter(QStringLiteral(".korvane-"));
}
}  // namespace

TEST(PrivateFiles, ALinkAtTheNameIsReplacedAndItsTargetKeepsItsBytes)
{
    const QString dir = test::makeTempDir("own");
    const QString bashrc = test::makeTempDir("home") + "/.bashrc";
    test::writeFile(bashrc, "alias ls='ls -F'\n");
    const QString name = dir + "/history.json";
    ASSERT_TRUE(QFile::link(bashrc, name));

    platform::WrittenIdentity written;
    QString error;
    ASSERT_TRUE(platform::replacePrivateFile(name, "[]", &error, 0600, &written)) << error.toStdString();
    EXPECT_EQ(privateBytesOf(bashrc), "alias ls='ls -F'\n");
    EXPECT_FALSE(QFileInfo(name).isSymLink());
    EXPECT_EQ(privateBytesOf(name), "[]");
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(name).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(uint64_t(st.st_ino), written.inode);
    EXPECT_TRUE(hiddenLeftovers(dir).isEmpty());

    // A regular file is replaced whole; a missing folder is a clear failure.
    ASSERT_TRUE(platform::replacePrivateFile(name, "[1]"));
    EXPECT_EQ(privateBytesOf(name), "[1]");
    EXPECT_FALSE(platform::replacePrivateFile(dir + "/missing/x.json", "x", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(PrivateFiles, AKillBeforeTheRenameLeavesTheOldFile)
{
    const QString dir = test::makeTempDir("own");
    const QString name = dir + "/ai-answers.json";
    test::writeFile(name, "old");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::setBeforePrivateRenameHook([] { ::raise(SIGKILL); });
        platform::replacePrivateFile(name, "new");
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(privateBytesOf(name), "old");
}

TEST(PrivateFiles, AKeptEntryPutsBackExactlyWhatStoodThere)
{
    const QString dir = test::makeTempDir("units");
    const QString target = test::makeTempDir("home") + "/.bashrc";
    test::writeFile(target, "mine\n");
    struct Case {
        const char* what;
        std::function<void(const QString&)> plant;  // empty: nothing stood there
    };
    const QList<Case> cases{
        {"link", [&](const QString& at) { ASSERT_TRUE(QFile::link(target, at)); }},
        {"file", [&](const QString& at) { test::writeFile(at, "[Unit]\nold\n"); }},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString at = dir + "/korvane-" + c.what + ".service";
        if (c.plant)
            c.plant(at);
        struct stat before {};
        const bool existed = ::lstat(QFile::encodeName(at).constData(), &before) == 0;
        {
            platform::KeptEntry kept = platform::KeptEntry::keep(at);
            ASSERT_TRUE(kept.ok());
            platform::WrittenIdentity ours;
            ASSERT_TRUE(platform::replacePrivateFile(at, "[Unit]\nnew\n", nullptr, 0644, &ours));
            EXPECT_EQ(privateBytesOf(target), "mine\n");
            EXPECT_TRUE(kept.restore(ours));
        }
        struct stat after {};
        const bool exists = ::lstat(QFile::encodeName(at).constData(), &after) == 0;
        ASSERT_EQ(exists, existed);
        if (existed) {
            EXPECT_EQ(after.st_ino, before.st_ino);  // the very entry, a link still a link
            EXPECT_EQ(after.st_mode, before.st_mode);
        }
        EXPECT_EQ(privateBytesOf(target), "mine\n");
    }
    EXPECT_TRUE(hiddenLeftovers(dir).isEmpty());

    // Nothing stood there and someone else's file appeared meanwhile: it stays.
    const QString at = dir + "/korvane-other.timer";
    platform::KeptEntry kept = platform::KeptEntry::keep(at);
    ASSERT_TRUE(kept.ok());
    test::writeFile(at, "not ours");
    EXPECT_FALSE(kept.restore(platform::WrittenIdentity{1, 1}));
    EXPECT_EQ(privateBytesOf(at), "not ours");
}

TEST(PrivateFiles, TheLockFileIsNeverALinkFollowed)
{
    const QString dir = test::makeTempDir("own");
    const QString elsewhere = test::makeTempDir("other") + "/file";
    test::writeFile(elsewhere, "keep");
    ASSERT_TRUE(QFile::link(elsewhere, dir + "/history.json.lock"));
    {
        const platform::FileLock lock(dir + "/history.json");
        EXPECT_FALSE(lock.held());  // goes on unlocked
    }
    EXPECT_EQ(privateBytesOf(elsewhere), "keep");
    const platform::FileLock lock(dir + "/sizes.json");
    EXPECT_TRUE(lock.held());
}
