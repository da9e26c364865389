// Opening a terminal in a folder: the first terminal on PATH in the fixed
// order, started with the folder as its working directory and nothing to
// run; none installed gives nothing.
#include "platform/TerminalLauncher.h"
#include "support/PrivateBus.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

QByteArray terminalReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(TerminalLauncher, OpensTheFirstTerminalFoundInTheFolder)
{
    const QString bin = test::makeTempDir("bin");
    const QString folder = test::home() + QStringLiteral("/Korvane Add-ons/Bob's");
    QDir().mkpath(folder);
    const QByteArray mv = QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("mv")));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.toLocal8Bit());  // only the stand-ins
    EXPECT_TRUE(platform::terminalIn(folder).program.isEmpty());
    EXPECT_FALSE(platform::openTerminalIn(folder));

    // Installed from the least to the most preferred: each newcomer wins.
    const struct {
        const char* program;
        QStringList args;
    } order[] = {{"xterm", {}},
                 {"konsole", {"--workdir", folder}},
                 {"gnome-terminal", {"--working-directory=" + folder}},
                 {"x-terminal-emulator", {}},
                 {"xdg-terminal-exec", {}}};
    for (const auto& t : order) {
        // Each stand-in records its arguments and where it started; the
        // record appears complete (written aside, then renamed).
        const QByteArray record = bin.toUtf8() + "/" + t.program + ".seen";
        test::writeFile(bin + "/" + t.program, "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"[$a]\"; done; } > \""
                                                   + record + ".part\" && \"" + mv + "\" \"" + record + ".part\" \"" + record + "\"\n");
        QFile::setPermissions(bin + "/" + t.program, QFile::ReadOwner | QFile::ExeOwner);
        const platform::TerminalStart start = platform::terminalIn(folder);
        EXPECT_EQ(start.program, bin + "/" + t.program);
        EXPECT_EQ(start.arguments, t.args) << t.program;
        EXPECT_EQ(start.workingDirectory, folder);
    }
    ASSERT_TRUE(platform::openTerminalIn(folder));
    const QString seen = bin + "/xdg-terminal-exec.seen";
    ASSERT_TRUE(test::waitFor([&] { return QFile::exists(seen); }, 60000));
    EXPECT_EQ(terminalReadAll(seen), folder.toUtf8() + "\n");  // in the folder, nothing to run
    qputenv("PATH", path);
}

}  // namespace
