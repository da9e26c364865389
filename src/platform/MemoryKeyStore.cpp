/*
 * Items sit in one hash keyed by the service and account pair, under a mutex; the availability
 * flag gates read, save and remove, while count and contains still see what is stored.
 */
#include "platform/MemoryKeyStore.h"

namespace korvane {

std::optional<QByteArray> MemoryKeyStore::read(const QString& service, const QString& account)
{
    // Counted before the checks, so a read that finds no item or no keyring counts too.
    ++reads;
    const QMutexLocker lock(&m_mutex);
    if (!m_available)
        return std::nullopt;
    const auto it = m_items.constFind({service, account});
    if (it == m_items.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<QString> MemoryKeyStore::save(const QString& service, const QString& account, const QByteArray& data)
{
    if (!m_available)
        return QStringLiteral("Couldn't save the key: no keyring (Secret Service) is available on this computer.");
    const QMutexLocker lock(&m_mutex);
    // An existing pair gets the new data, so saving one pair twice adds 1 to count().
    m_items.insert({service, account}, data);
    return std::nullopt;
}

void MemoryKeyStore::remove(const QString& service, const QString& account)
{
    const QMutexLocker lock(&m_mutex);
    if (m_available)
        m_items.remove({service, account});
}

int MemoryKeyStore::count() const
{
    const QMutexLocker lock(&m_mutex);
    return int(m_items.size());
}

bool MemoryKeyStore::contains(const QString& service, const QString& account) const
{
    const QMutexLocker lock(&m_mutex);
    return m_items.contains({service, account});
}

}  // namespace korvane
