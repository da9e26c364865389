// The hand-off to Claude Code: the folder, the files and their modes, the
// exact script, a stand-in `claude` receiving an awkward request unchanged,
// and stand-in terminals receiving the script as one argument, in order.
#include "model/guards/ClaudeCodeHandoff.h"
#include "platform/AppPaths.h"
#include "platform/TerminalLauncher.h"
#include "support/PrivateBus.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace korvane;

namespace {
unsigned modeOf(const QString& path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

QByteArray readAllOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

TEST(ClaudeCodeHandoff, WritesAPrivateFolderWhoseScriptPassesTheRequestUnchanged)
{
    const QString tools = test::makeTempDir("tools");
    // A stand-in `claude` (with a blank and a quote in its path) that writes its argument and working folder.
    const QString claude = tools + "/my tool's/claude";
    test::writeFile(claude, "#!/bin/sh\nprintf '%s' \"$1\" > \"$OUT/argument\"\npwd > \"$OUT/folder\"\n");
    QFile::setPermissions(claude, QFile::ReadOwner | QFile::ExeOwner);
    const QString request = "Fix \"this\" and 'that': $HOME `date` \\n\nsecond line\n\nthird";

    QString error;
    const auto script = ClaudeCodeHandoff::makeScript(request, claude, &error);
    ASSERT_TRUE(script) << error.toStdString();
    const QString folder = QFileInfo(*script).path();
    EXPECT_TRUE(QFileInfo(folder).fileName().startsWith("Korvane-fix-"));
    EXPECT_EQ(QFileInfo(folder).path(), AppPaths::privateTempDir());
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(*script), 0700u);
    EXPECT_EQ(QFileInfo(*script).fileName(), "fix-with-claude-code.sh");
    EXPECT_EQ(readAllOf(folder + "/prompt.txt"), request.toUtf8());
    EXPECT_EQ(readAllOf(*script), ("#!/bin/sh\ncd \"$HOME\"\nclear\nexec '" + tools + "/my tool'\\''s/claude' \"$(cat '"
                                   + folder + "/prompt.txt')\"\n").toUtf8());

    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("OUT", tools);
    env.insert("TERM", "dumb");
    run.setProcessEnvironment(env);
    run.start(*script, {});
    ASSERT_TRUE(run.waitForFinished(20000));
    EXPECT_EQ(readAllOf(tools + "/argument"), request.toUtf8());  // no trailing line break to drop here
    EXPECT_EQ(readAllOf(tools + "/folder").trimmed(), test::home().toUtf8());

    // A second hand-off gets a folder of its own.
    const auto again = ClaudeCodeHandoff::makeScript(request, claude, &error);
    ASSERT_TRUE(again);
    EXPECT_NE(QFileInfo(*again).path(), folder);
}

TEST(ClaudeCodeHandoff, TheFirstTerminalFoundGetsTheScriptAsOneArgument)
{
    const QString bin = test::makeTempDir("bin");
    const QByteArray mv = QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("mv")));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.toLocal8Bit());  // only the stand-ins
    EXPECT_TRUE(platform::terminalCommand("/s.sh").isEmpty());
    EXPECT_EQ(ClaudeCodeHandoff::open("x", "/usr/bin/claude"),
              "Terminal couldn't be opened. Use \u201CCopy prompt for your AI\u201D instead.");
    const struct {
        const char* program;
        QStringList args;
    } order[] = {{"xterm", {"-e", "/s.sh"}}, {"konsole", {"-e", "/s.sh"}}, {"gnome-terminal", {"--", "/s.sh"}},
                 {"x-terminal-emulator", {"-e", "/s.sh"}}, {"xdg-terminal-exec", {"/s.sh"}}};
    for (const auto& t : order) {
        test::writeFile(bin + "/" + t.program, "#!/bin/sh\n");
        QFile::setPermissions(bin + "/" + t.program, QFile::ReadOwner | QFile::ExeOwner);
        EXPECT_EQ(platform::terminalCommand("/s.sh"), QStringList{bin + "/" + t.program} + t.args) << t.program;
    }
    // A stand-in that records its argv: the script arrives whole, blanks and
    // all. The record appears complete (written aside, then renamed), so it
    // is read only once the stand-in is done, however slowly it runs.
    test::writeFile(bin + "/xdg-terminal-exec", "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > \"" + bin.toUtf8()
                                                    + "/argv.part\" && \"" + mv + "\" \"" + bin.toUtf8() + "/argv.part\" \"" + bin.toUtf8() + "/argv\"\n");
    EXPECT_TRUE(platform::openInTerminal("/a path/s.sh"));
    ASSERT_TRUE(test::waitFor([&] { return QFile::exists(bin + "/argv"); }, 60000));
    EXPECT_EQ(readAllOf(bin + "/argv"), "[/a path/s.sh]\n");
    qputenv("PATH", path);
}
