// The real executable in automation mode on its own session bus, driven only
// through the channel with dbus-send: commands are served, a scan shows in
// the state file, and a snapshot writes a PNG. As root, the bus, the application and the driver all run as
// "nobody" on a fixture home that account owns.
#include "support/OtherAccount.h"
#include "support/TestEnv.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

class AutomationRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("dbus-send")).isEmpty())
            GTEST_SKIP() << "needs dbus-daemon and dbus-send";
        if (test::runningAsRoot() && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            GTEST_SKIP() << "needs setpriv to run as another account";
        ASSERT_TRUE(dir.isValid());
        for (const char* sub : {"home", "runtime", "bus", "scan/inner"})
            QDir().mkpath(path(sub));
        test::writeFileOfSize(path("scan/inner/big.bin"), 200000);
        test::writeFileOfSize(path("scan/notes.txt"), 1000);
        if (test::runningAsRoot()) {
            QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("65534:65534"), dir.path()});
            QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7755));
        }
        QFile::setPermissions(path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        start(bus, QStringLiteral("dbus-daemon"),
              {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
               QStringLiteral("--address=unix:path=") + path("bus/socket")});
        ASSERT_TRUE(bus.waitForReadyRead(10000));
        address = QString::fromUtf8(bus.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());
    }
    void TearDown() override
    {
        for (QProcess* p : {&app, &bus}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
        }
    }

    QString path(const char* rel) const { return dir.path() + QLatin1Char('/') + QLatin1String(rel); }

    // Starts `program` as the runner (ourselves, or "nobody" when root).
    void start(QProcess& p, const QString& program, const QStringList& args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                 "XDG_STATE_HOME", "ANTHROPIC_API_KEY", "OPENAI_API_KEY"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), path("home"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
        if (!address.isEmpty())
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        p.setProcessEnvironment(env);
        // Korvane itself runs from a copy the other account can enter; the
        // bus tools from where they are installed.
        const test::OtherAccountCommand command =
            test::asOtherAccount(program, args, program == QLatin1String(KORVANE_BINARY));
        ASSERT_FALSE(command.program.isEmpty()) << command.why.toStdString();
        p.start(command.program, command.arguments);
        ASSERT_TRUE(p.waitForStarted());
    }

    // One call through the channel; the exit status of dbus-send.
    int send(const QString& member, const QString& text)
    {
        QProcess driver;
        start(driver, QStringLiteral("dbus-send"),
              {QStringLiteral("--bus=") + address, QStringLiteral("--print-reply"), QStringLiteral("--reply-timeout=20000"),
               QStringLiteral("--dest=org.korvane.Korvane.Automation"), QStringLiteral("/org/korvane/Korvane/Automation"),
               QStringLiteral("com.korvane.test.") + member, QStringLiteral("string:") + text});
        if (!driver.waitForFinished(30000)) {
            driver.kill();
            driver.waitForFinished();
            return -1;
        }
        return driver.exitCode();
    }

    QString stateFile()
    {
        QFile f(path("runtime/korvane/korvane-state.txt"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Sends "dump-state" until the file satisfies `done` (a guard, not a timing).
    bool dumpUntil(const std::function<bool(const QString&)>& done)
    {
        for (int i = 0; i < 600; ++i) {
            if (send(QStringLiteral("do"), QStringLiteral("dump-state")) == 0 && done(stateFile()))
                return true;
            QThread::msleep(100);
        }
        return false;
    }

    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/korvane-automation-XXXXXX")};
    QProcess bus, app;
    QString address;
};

}  // namespace

TEST_F(AutomationRun, DrivenOnlyThroughTheChannel)
{
    start(app, QStringLiteral(KORVANE_BINARY), {QStringLiteral("--test-window"), QStringLiteral("--no-ai")});
    ASSERT_TRUE(dumpUntil([](const QString& s) { return s.startsWith(QStringLiteral("root=-1 ")); }))
        << app.readAllStandardError().toStdString();

    ASSERT_EQ(send(QStringLiteral("do"), QStringLiteral("scan ") + path("scan")), 0);
    ASSERT_TRUE(dumpUntil([](const QString& s) { return !s.isEmpty() && !s.startsWith(QStringLiteral("root=-1 ")); }))
        << stateFile().toStdString();
    const qint64 root = stateFile().section(QLatin1Char(' '), 0, 0).mid(5).toLongLong();
    EXPECT_GE(root, 200000);

    ASSERT_EQ(send(QStringLiteral("snapshot"), path("home/main.png")), 0);
    QFile png(path("home/main.png"));
    ASSERT_TRUE(png.open(QIODevice::ReadOnly)) << "no picture written";
    EXPECT_TRUE(png.read(8).startsWith("\x89PNG"));

    // A relative path writes nothing and the channel still serves.
    EXPECT_EQ(send(QStringLiteral("snapshot"), QStringLiteral("relative.png")), 0);
    EXPECT_EQ(send(QStringLiteral("do"), QStringLiteral("dump-state")), 0);
}

// The cleaning round trip through the channel, each step seen on disk: an
// item collected goes to the Trash, the ticked Clean Up entries follow, the
// first removed item is put back, and the newest Trash entry of the history
// is restored.
TEST_F(AutomationRun, CollectCleanPutBackAndRestoreThroughTheChannel)
{
    test::writeFileOfSize(path("home/Downloads/old-setup.iso"), 30000000);
    test::writeFileOfSize(path("home/.cache/pip/http/blob.bin"), 30000000);
    if (test::runningAsRoot())
        QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("65534:65534"), path("home")});
    const QString iso = path("home/Downloads/old-setup.iso");
    const QString pip = path("home/.cache/pip");
    const QString trashFiles = path("home/.local/share/Trash/files");
    const auto inTrash = [&](const QString& name) {
        return !QDir(trashFiles).entryList({name + QLatin1Char('*')}, QDir::AllEntries | QDir::Hidden).isEmpty();
    };
    const auto diskUntil = [](const std::function<bool()>& done) {
        for (int i = 0; i < 600; ++i) {
            if (done())
                return true;
            QThread::msleep(100);
        }
        return false;
    };

    start(app, QStringLiteral(KORVANE_BINARY), {QStringLiteral("--test-window"), QStringLiteral("--no-ai")});
    ASSERT_TRUE(dumpUntil([](const QString& s) { return s.startsWith(QStringLiteral("root=-1 ")); }))
        << app.readAllStandardError().toStdString();
    ASSERT_EQ(send(QStringLiteral("do"), QStringLiteral("scan ") + path("home")), 0);
    ASSERT_TRUE(dumpUntil([](const QString& s) { return !s.isEmpty() && !s.startsWith(QStringLiteral("root=-1 ")); }))
        << stateFile().toStdString();

    ASSERT_EQ(send(QStringLiteral("do"), QStringLiteral("collect ") + iso), 0);
    ASSERT_TRUE(diskUntil([&] { return !QFileInfo::exists(iso) && inTrash(QStringLiteral("old-setup.iso")); }));
    EXPECT_TRUE(QFileInfo::exists(pip));

    // The pip cache is a safe built-in entry, ticked by default.
    ASSERT_EQ(send(QStringLiteral("do"), QStringLiteral("clean-selected")), 0);
    ASSERT_TRUE(diskUntil([&] { return !QFileInfo::exists(pip) && inTrash(QStringLiteral("pip")); }));
    ASSERT_TRUE(dumpUntil([](const QString& s) { return s.contains(QStringLiteral(" history=2 ")); }))
        << stateFile().toStdString();

    ASSERT_EQ(send(QStringLiteral("do"), QStringLiteral("put-back-first")), 0);
    ASSERT_TRUE(diskUntil([&] { return QFileInfo(iso).size() == 30000000 && !inTrash(QStringLiteral("old-setup.iso")); }));
    EXPECT_FALSE(QFileInfo::exists(pip));

    ASSERT_EQ(send(QStringLiteral("do"), QStringLiteral("restore-first")), 0);
    ASSERT_TRUE(diskUntil([&] { return QFileInfo(pip + QStringLiteral("/http/blob.bin")).size() == 30000000; }));
    EXPECT_FALSE(inTrash(QStringLiteral("pip")));
    EXPECT_EQ(QFileInfo(iso).size(), 30000000);
    // The Trash keeps no stray description of what came back (removed just
    // after the move, beside the next ones).
    EXPECT_TRUE(diskUntil([&] {
        return QDir(path("home/.local/share/Trash/info")).entryList(QDir::Files | QDir::Hidden).isEmpty();
    }));
}

// The window's library routes Qt's fontconfig calls: the fonts the start
// screen asked for before its first paint are kept for the next start,
// which asks for the same and leaves the file as it was.
TEST_F(AutomationRun, TheFontsOfTheFirstPaintAreKeptForTheNextStart)
{
    const QString record = path("home/.local/share/Korvane/first-paint-fonts");
    const auto ready = [](const QString& s) { return s.startsWith(QStringLiteral("root=-1 ")); };
    start(app, QStringLiteral(KORVANE_BINARY), {QStringLiteral("--test-window"), QStringLiteral("--no-ai")});
    ASSERT_TRUE(dumpUntil(ready)) << app.readAllStandardError().toStdString();
    // Stored after the first paint: a snapshot paints, and the next call
    // through the channel comes after what the paint released.
    ASSERT_EQ(send(QStringLiteral("snapshot"), path("home/first.png")), 0);
    ASSERT_TRUE(dumpUntil([&](const QString&) { return QFileInfo::exists(record); }));
    QFile first(record);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QByteArray fonts = first.readAll();
    EXPECT_TRUE(fonts.contains(":pixelsize=")) << fonts.constData();
    EXPECT_TRUE(fonts.endsWith('\n'));
    EXPECT_EQ(QFileInfo(record).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    const QDateTime written = QFileInfo(record).lastModified();
    app.kill();
    app.waitForFinished();

    start(app, QStringLiteral(KORVANE_BINARY), {QStringLiteral("--test-window"), QStringLiteral("--no-ai")});
    ASSERT_TRUE(dumpUntil(ready)) << app.readAllStandardError().toStdString();
    ASSERT_EQ(send(QStringLiteral("snapshot"), path("home/second.png")), 0);
    ASSERT_TRUE(dumpUntil(ready));
    QFile second(record);
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(second.readAll(), fonts);
    EXPECT_EQ(QFileInfo(record).lastModified(), written);
}
