#include "platform/MemoryKeyStore.h"

namespace korvane {

std::optional<QByteArray> MemoryKeyStore::read(const QString& service, const QString& account)
{
    ++reads;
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
    m_items.insert({service, account}, data);
    return std::nullopt;
}

void MemoryKeyStore::remove(const QString& service, const QString& account)
{
    if (m_available)
        m_items.remove({service, account});
}

bool MemoryKeyStore::contains(const QString& service, const QString& account) const
{
    return m_items.contains({service, account});
}

}  // namespace korvane
