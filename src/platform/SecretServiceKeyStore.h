#pragma once
// The desktop keyring through QtKeychain (Secret Service), in the keyring
// module (platform/KeyringModule.h), loaded on the first call. QtKeychain
// works with asynchronous jobs; callers here expect an answer at once, so
// every job runs on one worker thread with its own event loop while the
// caller waits (bounded, so a keyring that never answers reads as no key).
// Without the module no key is read and saving says why. Never falls back to
// storing a key in plain text.
#include "platform/KeyStore.h"

namespace korvane {

class SecretServiceKeyStore : public KeyStore {
public:
    std::optional<QByteArray> read(const QString& service, const QString& account) override;
    std::optional<QString> save(const QString& service, const QString& account, const QByteArray& data) override;
    void remove(const QString& service, const QString& account) override;
};

}  // namespace korvane
