#include "platform/MountWatcher.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

namespace korvane::platform {

MountWatcher::MountWatcher(QObject* parent, const QString& table) : QObject(parent)
{
    m_fd = ::open(table.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return;  // no mount table: the list still refreshes on activation
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Exception, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        // The event stays raised until the file is read again from the start.
        char buf[4096];
        ::lseek(m_fd, 0, SEEK_SET);
        while (::read(m_fd, buf, sizeof buf) > 0) {
        }
        Q_EMIT mountsChanged();
    });
    // Reading once arms the notification.
    char buf[4096];
    while (::read(m_fd, buf, sizeof buf) > 0) {
    }
}

MountWatcher::~MountWatcher()
{
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

}  // namespace korvane::platform
