#pragma once
// The API keys the person typed, as keyring items under the service
// "Korvane" with one account per key. An Anthropic key saved under the former
// product name "Tamsor" is still found (and copied over on first read).
// Synchronous; safe from any thread (the stores are), mostly called on the
// main thread.
#include "platform/KeyStore.h"

#include <QString>
#include <memory>
#include <optional>

namespace korvane::Keychain {

inline const QString kService = QStringLiteral("Korvane");
inline const QString kFormerService = QStringLiteral("Tamsor");
inline const QString kAnthropicAccount = QStringLiteral("anthropic-api-key");
inline const QString kOpenAIAccount = QStringLiteral("openai-api-key");
inline const QString kGeminiAccount = QStringLiteral("gemini-api-key");

// The store behind these functions: the desktop keyring unless a test set another.
std::shared_ptr<KeyStore> store();
void setStore(std::shared_ptr<KeyStore> store);

// The key under "Korvane"; for the Anthropic account also under "Tamsor".
// Data that is not UTF-8 counts as no key.
std::optional<QString> read(const QString& account);
// Whether read() would find a key, in the given store (a background task
// keeps the one it started with). It writes nothing, so the former item is
// not carried over: the person may save a key meanwhile, which must stay.
bool has(const QString& account, KeyStore& keys);
// Replaces the key in place; none on success, else a sentence for the person.
std::optional<QString> save(const QString& value, const QString& account);
void remove(const QString& account);

}  // namespace korvane::Keychain
