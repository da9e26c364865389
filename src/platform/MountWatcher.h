#pragma once
// Tells when something is mounted or unmounted: the kernel marks
// /proc/self/mountinfo with a priority event on every change of the mount
// table, which a socket notifier of the exception kind sees. Main thread.
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace korvane::platform {

class MountWatcher : public QObject {
    Q_OBJECT
public:
    // `table` is the mount table file to watch (tests pass another file,
    // which then never signals).
    explicit MountWatcher(QObject* parent = nullptr,
                          const QString& table = QStringLiteral("/proc/self/mountinfo"));
    ~MountWatcher() override;
    bool isWatching() const { return m_notifier != nullptr; }

Q_SIGNALS:
    void mountsChanged();

private:
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace korvane::platform
