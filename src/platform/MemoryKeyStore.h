#pragma once
// A key store held in memory, for tests: can act as a keyring that is not
// there at all (every save fails) and can hold data that is not UTF-8.
// Safe to use from several threads, as the keyring is (the settings ask it
// for the key flags in the background).
#include "platform/KeyStore.h"

#include <QHash>
#include <QMutex>
#include <QPair>
#include <atomic>

namespace korvane {

class MemoryKeyStore : public KeyStore {
public:
    std::optional<QByteArray> read(const QString& service, const QString& account) override;
    std::optional<QString> save(const QString& service, const QString& account, const QByteArray& data) override;
    void remove(const QString& service, const QString& account) override;

    // Makes the store behave like a desktop without a keyring.
    void setAvailable(bool available) { m_available = available; }
    bool contains(const QString& service, const QString& account) const;
    int count() const;
    std::atomic<int> reads = 0;

private:
    QHash<QPair<QString, QString>, QByteArray> m_items;
    std::atomic<bool> m_available = true;
    mutable QMutex m_mutex;
};

}  // namespace korvane
