// Shared main of every test executable: a Qt application object (widgets
// run offscreen) and a fresh home folder per test.
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <ctime>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvane::test {
::testing::TestEventListener* makeFreshHomeListener();
}

namespace {

// What the machine is set to must not change what a test sees: the time
// zone, the language, the person's own session bus, and their real home,
// which Qt already reads (settings, fonts) while the application object is
// made, before the first test's fresh home exists.
void pinTheMachine(const QString& startHome)
{
    qputenv("TZ", "UTC");
    tzset();
    qputenv("LC_ALL", "C.UTF-8");
    qunsetenv("LANGUAGE");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray home = QFile::encodeName(startHome + QStringLiteral("/home"));
    qputenv("HOME", home);
    const struct {
        const char* name;
        const char* sub;
    } vars[] = {{"XDG_CONFIG_HOME", "/.config"}, {"XDG_DATA_HOME", "/.local/share"},
                {"XDG_CACHE_HOME", "/.cache"}, {"XDG_STATE_HOME", "/.local/state"}};
    for (const auto& v : vars) {
        QDir().mkpath(QFile::decodeName(home + v.sub));
        qputenv(v.name, home + v.sub);
    }
    const QString runtime = startHome + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                      : qgetenv("QT_QPA_PLATFORM"));
    QTemporaryDir startHome(QDir::tempPath() + QStringLiteral("/korvane-test-main-XXXXXX"));
    pinTheMachine(startHome.path());
    ::testing::InitGoogleMock(&argc, argv);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);  // for the web session's tests
    QApplication app(argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(korvane::test::makeFreshHomeListener());
    return RUN_ALL_TESTS();
}
