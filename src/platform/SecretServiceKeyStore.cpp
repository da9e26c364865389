#include "platform/SecretServiceKeyStore.h"

#include "platform/KeyringModule.h"
#include "platform/Module.h"

#include <string>

namespace korvane {

namespace {
// The keyring module, or null (with the sentence why) when it can't be loaded.
const platform::KeyringTable* keyring(std::string* missing = nullptr)
{
    return platform::moduleTableIfLoads<platform::KeyringTable>("keyring", missing);
}
}  // namespace

std::optional<QByteArray> SecretServiceKeyStore::read(const QString& service, const QString& account)
{
    // Without the module no key can be read: as a keyring that can't be
    // reached (a first start then stores its key flags as no key, as it
    // does for such a keyring).
    const platform::KeyringTable* t = keyring();
    return t ? t->read(service, account) : std::nullopt;
}

std::optional<QString> SecretServiceKeyStore::save(const QString& service, const QString& account,
                                                   const QByteArray& data)
{
    std::string missing;
    if (const platform::KeyringTable* t = keyring(&missing))
        return t->save(service, account, data);
    return QString::fromStdString(missing);
}

void SecretServiceKeyStore::remove(const QString& service, const QString& account)
{
    if (const platform::KeyringTable* t = keyring())
        t->remove(service, account);
}

std::shared_ptr<KeyStore> systemKeyStore()
{
    static const std::shared_ptr<KeyStore> store = std::make_shared<SecretServiceKeyStore>();
    return store;
}

}  // namespace korvane
