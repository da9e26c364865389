/*
 * Reads and writes keys through one KeyStore shared by the whole process, fetched on first use.
 * Stored bytes become text, or nothing, in readText(); read() and has() look in the same places in
 * the same order.
 */
#include "ai/Keychain.h"

#include <QStringDecoder>

namespace korvane::Keychain {

namespace {
std::shared_ptr<KeyStore>& current()
{
    static std::shared_ptr<KeyStore> s;
    return s;
}

std::optional<QString> readText(KeyStore& keys, const QString& service, const QString& account)
{
    const std::optional<QByteArray> data = keys.read(service, account);
    if (!data)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(*data);
    // decode() converts only when assigned to a QString, so the error flag means something from
    // here on.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}
}  // namespace

std::shared_ptr<KeyStore> store()
{
    if (!current())
        current() = systemKeyStore();
    return current();
}

// Passing null makes the next store() call go back to the system store.
void setStore(std::shared_ptr<KeyStore> s)
{
    current() = std::move(s);
}

std::optional<QString> read(const QString& account)
{
    KeyStore& keys = *store();
    if (auto key = readText(keys, kService, account))
        return key;
    if (account == kAnthropicAccount) {
        if (auto former = readText(keys, kFormerService, account)) {
            // Carried over lazily; the former item stays where it is.
            keys.save(kService, account, former->toUtf8());
            // A failed copy does not lose the key: it is returned anyway.
            return former;
        }
    }
    return std::nullopt;
}

bool has(const QString& account, KeyStore& keys)
{
    return readText(keys, kService, account)
           || (account == kAnthropicAccount && readText(keys, kFormerService, account));
}

std::optional<QString> save(const QString& value, const QString& account)
{
    return store()->save(kService, account, value.toUtf8());
}

void remove(const QString& account)
{
    store()->remove(kService, account);
}

}  // namespace korvane::Keychain
