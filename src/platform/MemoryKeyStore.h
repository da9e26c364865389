#pragma once
// A key store held in memory, for tests: can act as a keyring that is not
// there at all (every save fails) and can hold data that is not UTF-8.
#include "platform/KeyStore.h"

#include <QHash>
#include <QPair>

namespace korvane {

class MemoryKeyStore : public KeyStore {
public:
    std::optional<QByteArray> read(const QString& service, const QString& account) override;
    std::optional<QString> save(const QString& service, const QString& account, const QByteArray& data) override;
    void remove(const QString& service, const QString& account) override;

    // Makes the store behave like a desktop without a keyring.
    void setAvailable(bool available) { m_available = available; }
    bool contains(const QString& service, const QString& account) const;
    int count() const { return int(m_items.size()); }
    int reads = 0;

private:
    QHash<QPair<QString, QString>, QByteArray> m_items;
    bool m_available = true;
};

}  // namespace korvane
