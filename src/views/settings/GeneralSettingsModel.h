#pragma once
// What the settings window's "AI" tab (the view GeneralSettings) shows and
// does, without widgets: which sections are visible, the "Using" line, the
// key row and its hint, the model row (a picker over a listed model list or
// a free text field), the message under it, and the Load, Save, Remove, Test
// and Find operations. Everything chosen is written straight into the
// shared AppSettings, which stores it; this object only keeps the tab's
// passing state (the typed key, the listed models, the last messages).
//
// Keyring reads can block (an unlock prompt), so the "Using" line is worked
// out when the tab is shown and when a setting changes, never while
// painting. Model lists and connection tests run on the backends' futures
// and finish on the main thread; an answer that arrives after the
// connection was changed is dropped. The search for the Claude Code tool
// runs on a worker thread and its path is applied back here.
//
// Main thread only.
#include "ai/AppSettings.h"

#include <QFuture>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

namespace korvane {

class GeneralSettingsModel : public QObject {
    Q_OBJECT
public:
    using Backend = AppSettings::Backend;
    using ModelChoice = AppSettings::ModelChoice;

    // Where and how a connection's model list is fetched. The defaults are
    // the settings' own address and the OpenAI-compatible list request;
    // tests point the address at a local server, the screenshot gallery
    // lists without a network.
    struct ModelLister {
        std::function<std::optional<QUrl>(Backend)> address;
        std::function<QFuture<QStringList>(const QUrl&, const std::optional<QString>&)> list;
    };

    explicit GeneralSettingsModel(AppSettings& settings, QObject* parent = nullptr);
    void setModelLister(ModelLister lister);
    // The Claude Code search (default: ClaudeCLIBackend::detect); runs on a worker thread.
    void setDetector(std::function<std::optional<QString>()> detect);

    AppSettings& settings() const { return m_settings; }
    Backend backend() const { return m_settings.backend(); }

    // Whether this copy has the built-in AI's service (its address is set:
    // KORVANE_RELAY_URL or the relayURL setting). Without it the built-in AI
    // is neither offered nor named as the fallback.
    bool builtInAvailable() const { return m_builtIn; }

    // ---- The fixed texts ----
    // In picker order. Without the built-in service, the built-in AI is left
    // out unless it is the stored choice (which then says it can't work).
    static QList<Backend> backends(bool builtIn = true, Backend current = Backend::Auto);
    static QString pickerTitle(Backend b, bool builtIn = true);
    // The note under the picker; without the built-in service it ends with
    // what the connection needs.
    static QString providerNote(Backend b, bool builtIn = true);
    // What a connection needs to work here, in one plain line.
    static QString needs(Backend b, bool builtIn);
    static QList<ModelChoice> modelChoices();
    static QString modelChoiceTitle(ModelChoice m);
    // The key field's placeholder; empty where no key row is shown.
    static QString keyPlaceholder(Backend b);
    static QString ollamaURL();    // http://127.0.0.1:11434/v1
    static QString lmStudioURL();  // http://127.0.0.1:1234/v1

    // ---- What the tab shows now ----
    struct Sections {
        bool model = false;          // the "Model" section (not for the built-in AI)
        bool claudeModel = false;    // the Claude model picker
        bool providerModel = false;  // the model row with Load and its message line
        bool address = false;        // the local server's address field
        bool key = false;            // the key row and its hint
    };
    Sections sections() const;

    // The model row of an OpenAI-compatible connection.
    struct ModelRow {
        bool picker = false;   // a picker over the listed models, else a text field
        QStringList values;    // picker: each row's model identifier
        QStringList texts;     // picker: each row's text
        int current = -1;      // picker: the row of the connection's model
        QString text;          // text field: the connection's model
        QString placeholder;   // text field
    };
    ModelRow modelRow() const;

    struct Message {
        QString text;
        bool error = false;  // shown in red
    };
    // The line under the model row.
    Message message() const;

    QString loadTitle() const;
    bool loadEnabled() const;
    // The backend's label with a capital first letter, or "Not set up";
    // empty until the tab was first shown.
    const QString& usingText() const { return m_using; }
    // Whether the key the row edits is stored (for Claude Code: the Anthropic key).
    bool keyStored() const;
    // The line under the key row and, where it names a key page, that address.
    QString keyHint() const;
    QString keyHintLink() const;
    // The keyring's sentence when the last save was refused (shown in orange).
    const std::optional<QString>& keyError() const { return m_keyError; }
    const QString& keyDraft() const { return m_keyDraft; }
    bool saveEnabled() const { return !m_keyDraft.isEmpty(); }
    bool removeVisible() const { return keyStored(); }

    // What the test says when the chosen connection can't be made: what it
    // still needs, never "choose one in Settings" (the person is there).
    QString notSetUpText() const;
    QString testTitle() const;
    bool testEnabled() const { return !m_testing; }
    const std::optional<QString>& testResult() const { return m_testResult; }
    QString findTitle() const;
    bool findEnabled() const { return !m_detecting; }

    const QStringList& models() const { return m_models; }
    bool loadingModels() const { return m_loadingModels; }
    bool testing() const { return m_testing; }
    bool detecting() const { return m_detecting; }
    const std::optional<QString>& modelError() const { return m_modelError; }

    // ---- What the person does ----
    // Each time the tab comes on screen.
    void tabShown();
    void chooseBackend(Backend b);
    void chooseClaudeModel(ModelChoice m);
    // Sets the current connection's model (picker choice or typed text).
    void chooseModel(const QString& id);
    void setLocalURL(const QString& url);
    void setCliPath(const QString& path);
    void setKeyDraft(const QString& text);
    void saveKey();
    void removeKey();
    void loadModels();
    void test();
    void find();

Q_SIGNALS:
    // Anything shown may have changed.
    void changed();

private:
    void backendChanged();
    void settingChanged();
    void refreshUsing();
    void setModelOf(Backend b, const QString& id);

    AppSettings& m_settings;
    ModelLister m_lister;
    std::function<std::optional<QString>()> m_detect;

    QString m_keyDraft;
    std::optional<QString> m_keyError;
    bool m_detecting = false;
    std::optional<QString> m_testResult;
    bool m_testing = false;
    QStringList m_models;
    bool m_loadingModels = false;
    std::optional<QString> m_modelError;
    QString m_using;
    bool m_shown = false;
    bool m_builtIn = false;

    // Bumped on every change of connection: answers started before are dropped.
    int m_connection = 0;
    // Bumped on every model list request: only the newest one is applied.
    int m_listRequest = 0;
};

}  // namespace korvane
