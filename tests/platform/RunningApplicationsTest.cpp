// Running applications: desktop entries read from the test data folders,
// processes matched to them, and this test's own process found in /proc.
#include "platform/RunningApplications.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace korvane;
using platform::DesktopEntry;
using platform::ProcessInfo;

namespace {
class DesktopFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = qgetenv("XDG_DATA_DIRS");
        system = test::makeTempDir(QStringLiteral("share"));
        qputenv("XDG_DATA_DIRS", system.toUtf8());
    }
    void TearDown() override { qputenv("XDG_DATA_DIRS", saved); }
    void entry(const QString& folder, const QString& rel, const QByteArray& body)
    {
        test::writeFile(folder + QStringLiteral("/applications/") + rel, "[Desktop Entry]\n" + body);
    }
    QByteArray saved;
    QString system;
};
}  // namespace

TEST_F(DesktopFolders, ReadsEntriesFirstFolderWinning)
{
    const QString user = test::home() + QStringLiteral("/.local/share");
    entry(user, QStringLiteral("org.example.Editor.desktop"), "Type=Application\nName=Editor Mine\nExec=editor %F\n");
    entry(system, QStringLiteral("org.example.Editor.desktop"), "Type=Application\nName=Editor System\nExec=editor\n");
    entry(system, QStringLiteral("kde/konsole.desktop"),
          "Type=Application\nName=Konsole\nExec=env LANG=C \"/usr/bin/konsole\" --new\nStartupWMClass=konsole\n");
    entry(system, QStringLiteral("helper.desktop"), "Type=Application\nName=Helper\nExec=helper\nNoDisplay=true\n");
    entry(system, QStringLiteral("top.desktop"), "Type=Application\nName=top\nExec=top\nTerminal=true\n");
    test::writeFile(system + QStringLiteral("/applications/broken.desktop"), "no group here\n");

    const auto entries = platform::desktopEntries();
    QStringList ids;
    for (const DesktopEntry& e : entries)
        ids << e.id + (e.shown ? QString() : QStringLiteral("(hidden)"));
    EXPECT_EQ(ids.join(QLatin1Char(',')), QStringLiteral("org.example.Editor,helper(hidden),kde-konsole,top(hidden)"));
    const auto editor = platform::findDesktopEntry(QStringLiteral("org.example.Editor"));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->name, QStringLiteral("Editor Mine"));
    const auto konsole = platform::readDesktopEntry(system + QStringLiteral("/applications/kde/konsole.desktop"),
                                                    QStringLiteral("kde-konsole"));
    ASSERT_TRUE(konsole);
    EXPECT_EQ(konsole->program, QStringLiteral("konsole"));
    EXPECT_FALSE(platform::findDesktopEntry(QStringLiteral("../escape")));
    EXPECT_FALSE(platform::findDesktopEntry(QStringLiteral("broken")));
}

// A Flatpak whose exports aren't on the search path is still named by the
// entry in its own installation.
TEST_F(DesktopFolders, FindsAFlatpaksOwnEntryOffTheSearchPath)
{
    const QString data = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")).isEmpty()
        ? test::home() + QStringLiteral("/.local/share")
        : QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    const QString deployed =
        data + QStringLiteral("/flatpak/app/org.gnome.Calculator/current/active/export/share");
    entry(deployed, QStringLiteral("org.gnome.Calculator.desktop"),
          "Type=Application\nName=Calculator\nExec=gnome-calculator\n");
    const auto found = platform::findDesktopEntry(QStringLiteral("org.gnome.Calculator"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, QStringLiteral("Calculator"));
    EXPECT_FALSE(platform::findDesktopEntry(QStringLiteral("org.gnome.Weather")));
    QDir(data + QStringLiteral("/flatpak")).removeRecursively();
}

TEST(RunningApplications, MatchesProcessesOncePerApplicationInOrder)
{
    std::vector<DesktopEntry> entries = {
        {QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"), QStringLiteral("firefox"), {}, {}, true},
        {QStringLiteral("code"), QStringLiteral("Visual Studio Code"), QStringLiteral("code"), {}, {}, true},
        {QStringLiteral("org.example.LongNamedApplication"), QStringLiteral("Long"), QStringLiteral("longnamedapplication"), {}, {}, true},
        {QStringLiteral("python-tool"), QStringLiteral("Tool"), QStringLiteral("python3"), {}, {}, true},
        {QStringLiteral("hidden"), QStringLiteral("Hidden"), QStringLiteral("hiddend"), {}, {}, false},
    };
    std::vector<ProcessInfo> procs = {
        {10, QStringLiteral("code"), QStringLiteral("code"), QStringLiteral("code")},
        {11, QStringLiteral("firefox-esr"), QStringLiteral("firefox-esr"), QStringLiteral("firefox")},
        {12, QStringLiteral("code"), QStringLiteral("code"), QStringLiteral("code")},
        {13, QStringLiteral("python3.11"), QStringLiteral("python3"), QStringLiteral("python3")},
        {14, QString(), QStringLiteral("longnamedapplic"), QString()},
        {15, QStringLiteral("hiddend"), QStringLiteral("hiddend"), QStringLiteral("hiddend")},
    };
    QStringList names;
    for (const auto& a : platform::matchApplications(procs, entries))
        names << a.id + QLatin1Char('=') + a.name;
    EXPECT_EQ(names.join(QLatin1Char(',')),
              QStringLiteral("code=Visual Studio Code,org.mozilla.firefox=Firefox,org.example.LongNamedApplication=Long"));
}

TEST(RunningApplications, FindsThisProcess)
{
    const auto procs = platform::userProcesses();
    const int me = getpid();
    const auto it = std::find_if(procs.begin(), procs.end(), [me](const ProcessInfo& p) { return p.pid == me; });
    ASSERT_NE(it, procs.end());
    EXPECT_EQ(it->exe, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}
