// The Godot log switch-off: the edits of project.godot (LF, CRLF, with and
// without a [debug] section, twice), the one backup, undo only while nothing
// else changed the file, and finding the project among the scanned files.
#include "model/guards/GodotFix.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"

#include <QDir>
#include <QFile>
#include <sys/stat.h>
#include <gtest/gtest.h>

using namespace korvane;

namespace {
const QString kOn = "file_logging/enable_file_logging=false";
const QString kPc = "file_logging/enable_file_logging.pc=false";

QByteArray readBack(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
}  // namespace

TEST(GodotFix, SwitchingOffEditsTheSettingsText)
{
    const struct {
        const char* what;
        QString before, after;
    } cases[] = {
        {"a [debug] section that turned logging on", "[application]\nconfig/name=\"G\"\n\n[debug]\nfile_logging/enable_file_logging=true\nx=1\n",
         "[application]\nconfig/name=\"G\"\n\n[debug]\n" + kOn + "\n" + kPc + "\nx=1\n"},
        {"no section, ending in a line feed", "[application]\nconfig/name=\"G\"\n",
         "[application]\nconfig/name=\"G\"\n\n\n[debug]\n\n" + kOn + "\n" + kPc},
        {"CRLF: the header keeps its CR, a section is appended, old keys still go",
         "[debug]\r\nfile_logging/enable_file_logging.pc=true\r\nx=1\r\n",
         "[debug]\r\nx=1\r\n\n\n[debug]\n\n" + kOn + "\n" + kPc},
        {"a header with blanks around it", "  [debug]\t\nx=1", "  [debug]\t\n" + kOn + "\n" + kPc + "\nx=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AppFix::switchedOff(c.before), c.after);
    }
    // Twice: an appended section's keys move under its header, the file now ends in a line feed.
    const QString once = AppFix::switchedOff("a=1");
    EXPECT_EQ(AppFix::switchedOff(once), "a=1\n\n[debug]\n" + kOn + "\n" + kPc + "\n");
    // An existing section: the second switch-off changes nothing.
    const QString withSection = AppFix::switchedOff("[debug]\nx=1");
    EXPECT_EQ(AppFix::switchedOff(withSection), withSection);
}

TEST(GodotFix, TurnOffKeepsTheFirstBackupAndUndoOnlyWhileUnchanged)
{
    const QString dir = test::makeTempDir("game");
    const AppFix::GodotProject project{"Space Miner", dir + "/project.godot"};
    const QByteArray original = "config/name=\"Space Miner\"\n[debug]\nfile_logging/enable_file_logging=true\n";
    test::writeFile(project.projectFile, original);
    EXPECT_FALSE(AppFix::godotLoggingIsOff(project));
    EXPECT_FALSE(AppFix::turnOffGodotLogging(project));
    EXPECT_TRUE(AppFix::godotLoggingIsOff(project));
    EXPECT_EQ(readBack(project.projectFile + ".korvane-backup"), original);
    EXPECT_FALSE(AppFix::turnOffGodotLogging(project));  // again: the backup stays the first original
    EXPECT_EQ(readBack(project.projectFile + ".korvane-backup"), original);

    // Undo after a later edit: refused, nothing changes.
    test::writeFile(project.projectFile, readBack(project.projectFile) + "new_setting=1\n");
    const QByteArray edited = readBack(project.projectFile);
    const auto refusal = AppFix::undoGodotLogging(project);
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->startsWith("The project settings changed after Korvane turned the log files off"));
    EXPECT_EQ(readBack(project.projectFile), edited);

    // Undo while unchanged: the backup takes its place and is used up.
    test::writeFile(project.projectFile, AppFix::switchedOff(QString::fromUtf8(original)).toUtf8());
    EXPECT_FALSE(AppFix::undoGodotLogging(project));
    EXPECT_EQ(readBack(project.projectFile), original);
    EXPECT_FALSE(QFile::exists(project.projectFile + ".korvane-backup"));
    EXPECT_FALSE(AppFix::undoGodotLogging(project));  // no backup: nothing to do

    // A project file that cannot be read: its error, nothing written.
    const AppFix::GodotProject missing{"X", dir + "/none/project.godot"};
    EXPECT_TRUE(AppFix::turnOffGodotLogging(missing));
    EXPECT_FALSE(QFile::exists(missing.projectFile + ".korvane-backup"));
}

TEST(GodotFix, EditsInPlaceAndNeverWritesThroughALink)
{
    const QString dir = test::makeTempDir("linked-game");
    const AppFix::GodotProject project{"G", dir + "/project.godot"};
    const QByteArray original = "config/name=\"G\"\n";
    test::writeFile(project.projectFile, original);
    QFile::setPermissions(project.projectFile, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    struct stat before {};
    ASSERT_EQ(::lstat(QFile::encodeName(project.projectFile).constData(), &before), 0);

    // Something else already stands at the backup's name: a link to a file
    // outside the project. It is neither followed nor replaced.
    const QString outside = test::makeTempDir("outside") + "/keep.txt";
    test::writeFile(outside, "mine");
    ASSERT_TRUE(QFile::link(outside, project.projectFile + ".korvane-backup"));

    EXPECT_FALSE(AppFix::turnOffGodotLogging(project));
    EXPECT_TRUE(AppFix::godotLoggingIsOff(project));
    EXPECT_EQ(readBack(outside), "mine");
    struct stat after {};
    ASSERT_EQ(::lstat(QFile::encodeName(project.projectFile).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);  // the same file, rewritten
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);  // no scratch file left

    // The project file itself swapped for a link: nothing is written anywhere.
    QFile::remove(project.projectFile);
    ASSERT_TRUE(QFile::link(outside, project.projectFile));
    EXPECT_TRUE(AppFix::turnOffGodotLogging(project));
    EXPECT_EQ(readBack(outside), "mine");
}

TEST(GodotFix, FindsTheProjectByItsNameLine)
{
    EXPECT_EQ(AppFix::godotProjectName("/home/ann/.local/share/godot/app_userdata/My Game/logs/godot.log"), "My Game");
    EXPECT_EQ(AppFix::godotProjectName("/Users/ann/Library/Application Support/Godot/app_userdata/G/x.log"), "G");
    EXPECT_FALSE(AppFix::godotProjectName("/home/ann/.local/share/godot/app_userdata/"));
    EXPECT_FALSE(AppFix::godotProjectName("/home/ann/logs/godot.log"));

    const QString home = test::home();
    test::writeFile(home + "/games/a/project.godot", "config/name = \"My Game\"\n");  // blanks: not it
    test::writeFile(home + "/games/b/project.godot", "config/name=\"My Game\"\n");
    test::writeFile(home + "/games/c/project.godot", "config/name=\"My Game\"\n");
    test::TreeBuilder b(home);
    b.file("games/a/project.godot", 300);
    b.file("games/b/project.godot", 200);
    b.file("games/c/project.godot", 100);
    b.finish();
    const QString log = home + "/.local/share/godot/app_userdata/My Game/logs/godot.log";
    const auto found = AppFix::godotProject(log, b.root);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->projectFile, home + "/games/b/project.godot");  // the first in walk order
    EXPECT_FALSE(AppFix::godotProject(log, nullptr));
}
