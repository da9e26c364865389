// Shared main of every test executable: a Qt application object (widgets
// run offscreen) and a fresh home folder per test, all inside one folder per
// run that is removed when the run ends. The run also checks that the
// machine's shared places (/tmp, /dev/null) are as it found them: tests run
// as root, and a test that changed /tmp would break every other account's
// programs until someone noticed.
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::test {
::testing::TestEventListener* makeFreshHomeListener();
void removeTestFolder(const QString& path);
}

namespace {

constexpr const char* kRunFolderVariable = "KORVANE_TEST_RUN_FOLDER";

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

// The shared places every account relies on, as found.
struct SharedPlace {
    const char* path;
    struct stat st {};
    bool found = false;

    static SharedPlace look(const char* path)
    {
        SharedPlace p{path};
        p.found = lstat(path, &p.st) == 0;
        return p;
    }
    bool sameAs(const SharedPlace& o) const
    {
        return found == o.found
               && (!found
                   || (st.st_mode == o.st.st_mode && st.st_uid == o.st.st_uid && st.st_gid == o.st.st_gid
                       && st.st_rdev == o.st.st_rdev && st.st_ino == o.st.st_ino));
    }
    std::string describe() const
    {
        if (!found)
            return "missing";
        char text[96];
        std::snprintf(text, sizeof text, "mode %o, owner %u:%u", unsigned(st.st_mode), unsigned(st.st_uid),
                      unsigned(st.st_gid));
        return text;
    }
};

std::string g_program;

// Compares the shared places with how the run found them. A change is told,
// naming the program (and the test when known), and /tmp's mode and owner
// are put back, so one faulty test doesn't lock other accounts out of it.
class SharedPlacesCheck : public ::testing::EmptyTestEventListener {
public:
    SharedPlacesCheck() : m_found{SharedPlace::look("/tmp"), SharedPlace::look("/dev/null")} {}

    bool check(const char* during)
    {
        bool same = true;
        for (const SharedPlace& before : m_found) {
            const SharedPlace now = SharedPlace::look(before.path);
            if (now.sameAs(before))
                continue;
            same = false;
            std::fprintf(stderr, "%s: %s changed %s: it was %s and is %s\n", g_program.c_str(), during, before.path,
                         before.describe().c_str(), now.describe().c_str());
            if (std::strcmp(before.path, "/tmp") == 0 && before.found && now.found && S_ISDIR(now.st.st_mode)) {
                (void)!lchown(before.path, before.st.st_uid, before.st.st_gid);
                (void)!chmod(before.path, before.st.st_mode & 07777);
            }
        }
        m_changed = m_changed || !same;
        return same;
    }
    bool changed() const { return m_changed; }

private:
    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        const std::string name = std::string("the test ") + info.test_suite_name() + "." + info.name();
        check(name.c_str());
    }
    SharedPlace m_found[2];
    bool m_changed = false;
};

}  // namespace

int main(int argc, char** argv)
{
    g_program = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName().toStdString();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                      : qgetenv("QT_QPA_PLATFORM"));
    // A death test's child runs this program again and ends without cleaning
    // up: it makes its folders inside its parent's run folder, which the
    // parent removes.
    bool deathTestChild = false;
    for (int i = 1; i < argc; ++i)
        deathTestChild = deathTestChild || std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0;
    const QString parentRun = qEnvironmentVariable(kRunFolderVariable);
    const bool inParentRun = deathTestChild && !parentRun.isEmpty() && QFileInfo(parentRun).isDir();
    auto* check = new SharedPlacesCheck;
    std::optional<QTemporaryDir> run;
    run.emplace((inParentRun ? parentRun : QDir::tempPath()) + QStringLiteral("/korvane-test-run-XXXXXX"));
    if (!run->isValid()) {
        std::fprintf(stderr, "%s: cannot make a folder for the run in %s\n", g_program.c_str(),
                     QDir::tempPath().toLocal8Bit().constData());
        return 1;
    }
    if (!inParentRun)
        qputenv(kRunFolderVariable, QFile::encodeName(run->path()));
    pinTheMachine(run->path());
    ::testing::InitGoogleMock(&argc, argv);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);  // for the web session's tests
    QApplication app(argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(korvane::test::makeFreshHomeListener());
    ::testing::UnitTest::GetInstance()->listeners().Append(check);
    int status = RUN_ALL_TESTS();
    korvane::test::removeTestFolder(run->path());
    run.reset();
    if (!check->check("the run") || check->changed()) {
        std::fprintf(stderr, "%s: FAILED: the tests changed a place shared with every account (see above)\n",
                     g_program.c_str());
        status = 1;
    }
    return status;
}
