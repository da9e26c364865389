#pragma once
// What the windowed application does around its windows: applies the
// stored appearance at launch, brings the window forward and hands a
// clicked desktop notification's action to the application state (as the
// in-app notification "korVaneNotificationAction" with {"action": text}),
// and quits when the last window closes (Qt's default, kept). No updater on
// this platform. Main thread only.
#include <QObject>
#include <QString>

class QWidget;

namespace korvane {

class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(QWidget& window, QObject* parent = nullptr);

    void didFinishLaunching();

public Q_SLOTS:
    // Brings the window to the front and posts the action (also an empty one).
    void notificationClicked(const QString& action);
    // Another launch asked this one to come forward.
    void activate();

private:
    QWidget& m_window;
};

}  // namespace korvane
