#pragma once
// The AI connection: which AI Korvane talks to, which model it asks, where a
// local model server and the Claude Code tool are, and whether keys are
// stored. Every choice is written to the user defaults the moment it is
// assigned; keys live only in the keyring. No feature keeps a backend: each
// asks makeBackend() at the moment of its request, so a change takes effect
// with the next request and a missing piece surfaces as a not-configured
// error that says what to set.
//
// Main thread only (the detection task and the first start's look at the
// keyring hand their results back there).
// Setters store every assignment but signal only a change; changing the
// connection or a model choice signals answersOutdated() (the application
// empties the advisor's answer cache on it).
#include "ai/AIBackend.h"
#include "ai/OpenAICompatibleBackend.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace korvane {

class AppSettings : public QObject {
    Q_OBJECT
public:
    enum class Backend { Auto, BuiltIn, Api, Cli, Openai, Gemini, Local };
    enum class ModelChoice { Haiku, Sonnet, Opus };

    static QString rawValue(Backend b);
    static std::optional<Backend> backendFromRaw(const QString& raw);
    static QString rawValue(ModelChoice m);  // the model identifier
    static std::optional<ModelChoice> modelFromRaw(const QString& raw);
    static bool isClaude(Backend b) { return b == Backend::Auto || b == Backend::Api || b == Backend::Cli; }

    // The one instance, made on first use and kept for the process.
    static AppSettings& shared();
    // A fresh object over the current user defaults (tests; shared() uses it once).
    // Never waits on the keyring: a key flag not stored yet starts from the
    // environment alone while the keyring is asked in the background.
    explicit AppSettings(QObject* parent = nullptr);

    Backend backend() const { return m_backend; }
    ModelChoice model() const { return m_model; }
    const QString& openAIModel() const { return m_openAIModel; }
    const QString& geminiModel() const { return m_geminiModel; }
    const QString& localModel() const { return m_localModel; }
    const QString& localURL() const { return m_localURL; }
    const QString& cliPath() const { return m_cliPath; }
    bool hasAPIKey() const { return m_hasAPIKey; }
    bool hasOpenAIKey() const { return m_hasOpenAIKey; }
    bool hasGeminiKey() const { return m_hasGeminiKey; }
    // Whether the keyring is still being asked for the key flags this start
    // found unstored. Its answer stores them and sets (and signals) each one
    // the person hasn't set meanwhile; a key saved or removed first wins.
    bool checkingKeyring() const { return std::ranges::any_of(m_awaitingKeyring, std::identity{}); }

    void setBackend(Backend v);
    void setModel(ModelChoice v);
    void setOpenAIModel(const QString& v);
    void setGeminiModel(const QString& v);
    void setLocalModel(const QString& v);
    void setLocalURL(const QString& v);
    void setCliPath(const QString& v);
    void setHasAPIKey(bool v);
    void setHasOpenAIKey(bool v);
    void setHasGeminiKey(bool v);

    // The backend of the current choice; throws AIError::notConfigured.
    std::unique_ptr<AIBackend> makeBackend() const;
    // The built-in AI: the relay service named by the "relayURL" setting
    // (or KORVANE_RELAY_URL), with its token from KORVANE_RELAY_TOKEN.
    static OpenAICompatibleBackend builtInBackend();
    static std::optional<QUrl> builtInURL();

    QString modelID(Backend b) const;
    std::optional<QUrl> baseURL(Backend b) const;

    // Trimmed; a non-empty key is saved, an empty one removes the stored
    // item. Returns none, or the sentence saying why the keyring refused.
    std::optional<QString> setAPIKey(const QString& key);
    std::optional<QString> setKey(const QString& key, Backend b);  // openai and gemini only
    bool hasKey(Backend b) const;

    // The Anthropic key: keyring first (with the former name), then a
    // non-empty ANTHROPIC_API_KEY. A key from the environment is never stored.
    std::optional<QString> apiKey() const;
    std::optional<QString> key(Backend b) const;

    // Looks for the Claude Code tool in the background unless cliPath
    // already names an executable file.
    void detectCLIIfNeeded();

    // Copies the former product's user defaults once (keys already set stay).
    static void migrateFromOldName();

Q_SIGNALS:
    // The connection or a model choice changed, so answers kept from the
    // previous one no longer stand.
    void answersOutdated();
    void backendChanged();
    void modelChanged();
    void openAIModelChanged();
    void geminiModelChanged();
    void localModelChanged();
    void localURLChanged();
    void cliPathChanged();
    void hasAPIKeyChanged();
    void hasOpenAIKeyChanged();
    void hasGeminiKeyChanged();

private:
    // A stored "key is in the keyring" flag: its name in the user defaults,
    // its keyring account, the variable that can supply the key instead,
    // its field and its change signal.
    struct KeyFlag {
        const char* name;
        const QString& account;
        const char* variable;
        bool AppSettings::*field;
        void (AppSettings::*changed)();
    };
    static const std::array<KeyFlag, 3>& keyFlags();
    void setKeyFlag(size_t which, bool v);
    void askKeyring();

    Backend m_backend = Backend::Auto;
    ModelChoice m_model = ModelChoice::Haiku;
    QString m_openAIModel;
    QString m_geminiModel;
    QString m_localModel;
    QString m_localURL;
    QString m_cliPath;
    bool m_hasAPIKey = false;
    bool m_hasOpenAIKey = false;
    bool m_hasGeminiKey = false;
    // The flags the background look at the keyring may still set.
    std::array<bool, 3> m_awaitingKeyring{};
};

}  // namespace korvane
