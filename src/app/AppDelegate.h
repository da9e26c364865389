#pragma once
// What the windowed application does around its windows: applies the
// stored appearance at launch, brings the window forward and hands a
// clicked desktop notification's action to the application state (as the
// in-app notification "korVaneNotificationAction" with {"action": text}),
// and quits when the last window closes (Qt's default, kept). A report run
// ("--print-report") has no presence on the desktop at all: no window, no
// taskbar entry, nothing brought forward; the report ends the process. With
// "--test-window" (and no report) the automation mode starts. No updater on
// this platform. Main thread only.
#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

namespace korvane {

class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(QWidget& window, QObject* parent = nullptr);

    // Applies the stored appearance; in a report run nothing more.
    void didFinishLaunching(const QStringList& arguments);
    // False in a report run: the application shows no window.
    bool showsWindows() const { return !m_reportRun; }
    // Whether these arguments ask for a report run ("--print-report").
    static bool isReportRun(const QStringList& arguments);

public Q_SLOTS:
    // Brings the window to the front and posts the action (also an empty one).
    void notificationClicked(const QString& action);
    // Another launch asked this one to come forward.
    void activate();

private:
    QWidget& m_window;
    bool m_reportRun = false;
};

}  // namespace korvane
