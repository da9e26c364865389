#pragma once
// Secrets the person types (API keys) live only in the desktop keyring,
// never in a settings file, a log or a prompt. This is the small interface
// the AI settings use; SecretServiceKeyStore is the real one, MemoryKeyStore
// the test double.
#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

namespace korvane {

class KeyStore {
public:
    virtual ~KeyStore() = default;
    // The item's data; none when there is no such item or it can't be read.
    virtual std::optional<QByteArray> read(const QString& service, const QString& account) = 0;
    // Replaces the item in place. Returns none on success, otherwise a
    // sentence for the person; a failed save leaves the previous item as it was.
    virtual std::optional<QString> save(const QString& service, const QString& account, const QByteArray& data) = 0;
    // Removes the item; silent when there is none or the keyring can't be reached.
    virtual void remove(const QString& service, const QString& account) = 0;
};

// The keyring of this desktop (Secret Service through QtKeychain), made on
// first use and kept for the process.
std::shared_ptr<KeyStore> systemKeyStore();

}  // namespace korvane
