// The real executable on a virtual X server, driven by keys the way a person
// drives it: after `korvane --scan DIR` the results show, and Space (the
// scanning game's jump key a moment earlier) leaves them in place. The keys
// go through the X server's test extension, so they reach the window exactly
// as keyboard keys do; the screen on show is read from the window's title
// (the scanned folder's name on the results, "Korvane" elsewhere).
//
// Skips when Xvfb or the X client libraries are not installed. Xlib is
// loaded at run time, so building needs no X headers.
#include "model/state/StateSettings.h"
#include "support/OtherAccount.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonValue>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <dlfcn.h>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

// The few Xlib and XTest calls used, by their C signatures.
struct X11 {
    using Display = void;
    using Window = unsigned long;
    Display* (*openDisplay)(const char*) = nullptr;
    int (*closeDisplay)(Display*) = nullptr;
    Window (*defaultRoot)(Display*) = nullptr;
    int (*queryTree)(Display*, Window, Window*, Window*, Window**, unsigned*) = nullptr;
    int (*fetchName)(Display*, Window, char**) = nullptr;
    int (*free)(void*) = nullptr;
    unsigned char (*keysymToKeycode)(Display*, unsigned long) = nullptr;
    int (*sync)(Display*, int) = nullptr;
    int (*fakeKey)(Display*, unsigned, int, unsigned long) = nullptr;
    int (*setInputFocus)(Display*, Window, int, unsigned long) = nullptr;
    int (*getInputFocus)(Display*, Window*, int*) = nullptr;
    using ErrorHandler = int (*)(Display*, void*);
    ErrorHandler (*setErrorHandler)(ErrorHandler) = nullptr;
    Display* display = nullptr;

    bool load()
    {
        void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        void* xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!xlib || !xtst)
            return false;
        auto sym = [](void* lib, const char* name, auto& out) {
            out = reinterpret_cast<std::remove_reference_t<decltype(out)>>(dlsym(lib, name));
            return out != nullptr;
        };
        return sym(xlib, "XOpenDisplay", openDisplay) && sym(xlib, "XCloseDisplay", closeDisplay)
               && sym(xlib, "XDefaultRootWindow", defaultRoot) && sym(xlib, "XQueryTree", queryTree)
               && sym(xlib, "XFetchName", fetchName) && sym(xlib, "XFree", free)
               && sym(xlib, "XKeysymToKeycode", keysymToKeycode) && sym(xlib, "XSync", sync)
               && sym(xlib, "XSetInputFocus", setInputFocus) && sym(xlib, "XGetInputFocus", getInputFocus)
               && sym(xlib, "XSetErrorHandler", setErrorHandler) && sym(xtst, "XTestFakeKeyEvent", fakeKey);
    }

    // The named windows of the tree below `w`, by name.
    void named(Window w, QList<std::pair<QString, Window>>& out)
    {
        char* name = nullptr;
        if (fetchName(display, w, &name) && name) {
            out.append({QString::fromUtf8(name), w});
            free(name);
        }
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (queryTree(display, w, &root, &parent, &children, &count) && children) {
            for (unsigned i = 0; i < count; ++i)
                named(children[i], out);
            free(children);
        }
    }
    QStringList titles()
    {
        QList<std::pair<QString, Window>> all;
        named(defaultRoot(display), all);
        QStringList out;
        for (const auto& [title, w] : all)
            out << title;
        return out;
    }
    // Gives the keyboard to the window of that title, as a window manager
    // does when the person clicks into it; true once the server says the
    // window has it. A window not yet on screen can't take the focus (the
    // server answers with an error, which the quiet error handler drops):
    // the caller asks again until it can.
    bool focus(const QString& title)
    {
        QList<std::pair<QString, Window>> all;
        named(defaultRoot(display), all);
        for (const auto& [t, w] : all)
            if (t == title) {
                setInputFocus(display, w, 2 /* RevertToParent */, 0 /* CurrentTime */);
                sync(display, 0);
                Window now = 0;
                int revert = 0;
                getInputFocus(display, &now, &revert);
                return now == w;
            }
        return false;
    }

    // Presses and releases keys (X keysyms), holding the earlier ones.
    void press(std::initializer_list<unsigned long> keysyms)
    {
        for (unsigned long k : keysyms)
            fakeKey(display, keysymToKeycode(display, k), 1, 0);
        for (auto it = std::rbegin(keysyms); it != std::rend(keysyms); ++it)
            fakeKey(display, keysymToKeycode(display, *it), 0, 0);
        sync(display, 0);
    }
};

constexpr unsigned long kSpace = 0x20, kReturn = 0xff0d, kControl = 0xffe3, kQ = 0x71;

struct Running {
    QProcess process;
    ~Running()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

// Waits up to `ms` for `done`, pumping nothing (the app runs in its own process).
bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(50);
    }
    return true;
}

}  // namespace

TEST(RealKeys, SpaceAfterAScanKeepsTheResults)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    X11 x;
    if (xvfb.isEmpty() || !x.load())
        GTEST_SKIP() << "needs Xvfb and libX11/libXtst";

    Running server;
    server.process.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                QStringLiteral("0"), QStringLiteral("1600x1000x24"), QStringLiteral("-nolisten"),
                                QStringLiteral("tcp")});
    ASSERT_TRUE(waitFor([&] { return server.process.waitForReadyRead(100) || server.process.canReadLine(); }, 20000));
    const QString number = QString::fromLatin1(server.process.readLine()).trimmed();
    ASSERT_FALSE(number.isEmpty());
    const QString displayName = QLatin1Char(':') + number;
    x.display = x.openDisplay(displayName.toLatin1().constData());
    ASSERT_NE(x.display, nullptr);
    // Xlib's own handler ends the process on any error (such as focusing a
    // window that is not mapped yet).
    x.setErrorHandler([](X11::Display*, void*) { return 0; });

    // A folder to scan, and a person who has seen the tour (it would cover the screen).
    const QString folder = test::makeTempDir("keys") + QStringLiteral("/SpaceKeysFolder");
    test::writeFileOfSize(folder + QStringLiteral("/Movies/film.mov"), 200000);
    test::writeFileOfSize(folder + QStringLiteral("/notes.txt"), 3000);
    StateSettings::saveJson(QStringLiteral("tourSeen"), QJsonValue(true));

    Running app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), displayName);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    app.process.setProcessEnvironment(env);
    app.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Korvane refuses to run as the administrator: as root it runs as
    // "nobody", owning this test's home and folder.
    const test::OtherAccountCommand command =
        test::asOtherAccount(QStringLiteral(KORVANE_BINARY), {QStringLiteral("--scan"), folder});
    if (command.program.isEmpty())
        GTEST_SKIP() << command.why.toStdString();
    if (test::runningAsRoot()) {
        const QString area = QFileInfo(test::home()).path();
        ASSERT_EQ(QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("65534:65534"), area}), 0);
    }
    app.process.start(command.program, command.arguments);
    ASSERT_TRUE(app.process.waitForStarted(10000));

    const QString results = QStringLiteral("SpaceKeysFolder");
    auto showsResults = [&] { return x.titles().contains(results); };
    auto running = [&] { return app.process.state() != QProcess::NotRunning; };
    ASSERT_TRUE(waitFor([&] { return showsResults() || !running(); }, 60000) && running())
        << "the results never showed: " << x.titles().join(", ").toStdString();
    ASSERT_TRUE(waitFor([&] { return x.focus(results); }, 60000)) << "the results window never took the keyboard";
    QThread::msleep(300);

    // Space twice (the second would start a new scan from the disks), then Return.
    for (unsigned long key : {kSpace, kSpace, kReturn}) {
        x.press({key});
        const bool left = waitFor([&] { return !showsResults(); }, 1500);
        EXPECT_FALSE(left) << "key " << key << " left the results: " << x.titles().join(", ").toStdString();
        if (left)
            break;
    }

    // The keys reach the window at all: Ctrl+Q closes it.
    x.press({kControl, kQ});
    EXPECT_TRUE(waitFor([&] { return !showsResults(); }, 15000))
        << "Ctrl+Q did not reach the window, so the checks above prove nothing";
    x.closeDisplay(x.display);
}
