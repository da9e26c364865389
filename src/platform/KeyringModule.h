#pragma once
// The table of the keyring module (libkorvane_keyring.so: QtKeychain over
// Secret Service), which platform/SecretServiceKeyStore.cpp forwards to. Both
// sides include this header; only the module includes QtKeychain's. Loaded on
// the first key read, write or removal (platform/Module.h), so the window
// starts without QtKeychain.
#include <QByteArray>
#include <QString>
#include <optional>

namespace korvane::platform {

struct KeyringTable {
    // The semantics of SecretServiceKeyStore's calls (see KeyStore.h).
    std::optional<QByteArray> (*read)(const QString& service, const QString& account);
    std::optional<QString> (*save)(const QString& service, const QString& account, const QByteArray& data);
    void (*remove)(const QString& service, const QString& account);
};

}  // namespace korvane::platform
