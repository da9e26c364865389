#include "views/settings/GeneralSettingsModel.h"

#include "ai/AIError.h"
#include "ai/ClaudeCLIBackend.h"
#include "ai/OpenAICompatibleBackend.h"
#include "model/state/FutureWatch.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtConcurrent/QtConcurrentRun>

namespace korvane {

namespace {
const QString kAITabNothingAnswered = QStringLiteral("Nothing answered at that address. Is Ollama or LM Studio running?");
const QString kAITabNoLocalModels = QStringLiteral("No models installed. In Terminal: ollama pull llama3.2");
const QString kAITabNoKeyModels = QStringLiteral("No models found for this key.");
const QString kAITabSmallModel = QStringLiteral("A small, fast model is plenty: Korvane only sends file names and sizes.");

bool aiTabListsModels(AppSettings::Backend b)
{
    using B = AppSettings::Backend;
    return b == B::Openai || b == B::Gemini || b == B::Local;
}

bool aiTabNeedsKey(AppSettings::Backend b)
{
    using B = AppSettings::Backend;
    return b == B::Openai || b == B::Gemini;
}

// The connection's tiny test request: any answer the backend accepts counts.
QJsonObject aiTabTestSchema()
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("object")},
                       {QStringLiteral("properties"),
                        QJsonObject{{QStringLiteral("ok"), QJsonObject{{QStringLiteral("type"), QStringLiteral("boolean")}}}}},
                       {QStringLiteral("required"), QJsonArray{QStringLiteral("ok")}},
                       {QStringLiteral("additionalProperties"), false}};
}

// The failure a finished future carries (an empty pointer for one that was
// cancelled without a reason), or none when it holds its value.
template <typename T>
std::optional<std::exception_ptr> aiTabFailure(QFuture<T>& done)
{
    try {
        done.waitForFinished();
    } catch (...) {
        return std::current_exception();
    }
    if (done.isCanceled() || done.resultCount() == 0)
        return std::exception_ptr();
    return std::nullopt;
}

QString aiTabUpperFirst(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}
// The note of each connection where the built-in AI is there to fall back on.
QString aiTabBaseNote(AppSettings::Backend b)
{
    using Backend = AppSettings::Backend;
    switch (b) {
    case Backend::Auto:
        return QStringLiteral("Uses your Claude Code login or Anthropic key when there is one, straight from your "
                              "computer to Anthropic. Without one, it uses Korvane AI.");
    case Backend::BuiltIn:
        return QStringLiteral("Requests go through Korvane's server to Google Gemini (paid tier, so Google doesn't "
                              "train on them). We don't store them.");
    case Backend::Api:
    case Backend::Cli:
        return QStringLiteral("Requests go straight from your computer to Anthropic, on your own Claude Code login or "
                              "API key. Nothing passes through us.");
    case Backend::Openai:
        return QStringLiteral("Requests go straight from your computer to OpenAI on your own key. Nothing passes "
                              "through us.");
    case Backend::Gemini:
        return QStringLiteral("Requests go straight from your computer to Google on your own key. Nothing passes "
                              "through us.");
    case Backend::Local:
        return QStringLiteral("Runs on a model on your own computer or network. Nothing leaves it. Ollama listens on ")
               + GeneralSettingsModel::ollamaURL() + QStringLiteral(", LM Studio on ") + GeneralSettingsModel::lmStudioURL()
               + QStringLiteral(". Small local models give rougher answers.");
    }
    return QString();
}

}  // namespace

GeneralSettingsModel::GeneralSettingsModel(AppSettings& settings, QObject* parent)
    : QObject(parent), m_settings(settings), m_detect(&ClaudeCLIBackend::detect),
      m_builtIn(AppSettings::builtInURL().has_value())
{
    setModelLister({});
    connect(&settings, &AppSettings::backendChanged, this, &GeneralSettingsModel::backendChanged);
    for (auto signal : {&AppSettings::modelChanged, &AppSettings::openAIModelChanged, &AppSettings::geminiModelChanged,
                        &AppSettings::localModelChanged, &AppSettings::localURLChanged, &AppSettings::cliPathChanged,
                        &AppSettings::hasAPIKeyChanged, &AppSettings::hasOpenAIKeyChanged,
                        &AppSettings::hasGeminiKeyChanged})
        connect(&settings, signal, this, &GeneralSettingsModel::settingChanged);
}

void GeneralSettingsModel::setModelLister(ModelLister lister)
{
    if (!lister.address)
        lister.address = [this](Backend b) { return m_settings.baseURL(b); };
    if (!lister.list)
        lister.list = &OpenAICompatibleBackend::listModels;
    m_lister = std::move(lister);
}

void GeneralSettingsModel::setDetector(std::function<std::optional<QString>()> detect)
{
    m_detect = std::move(detect);
}

// ---- The fixed texts ----

QList<GeneralSettingsModel::Backend> GeneralSettingsModel::backends(bool builtIn, Backend current)
{
    QList<Backend> all{Backend::Auto, Backend::BuiltIn, Backend::Api, Backend::Cli,
                       Backend::Openai, Backend::Gemini, Backend::Local};
    if (!builtIn && current != Backend::BuiltIn)
        all.removeOne(Backend::BuiltIn);
    return all;
}

QString GeneralSettingsModel::pickerTitle(Backend b, bool builtIn)
{
    switch (b) {
    case Backend::Auto:
        if (!builtIn)
            return QStringLiteral("Automatic (your Claude Code or Anthropic key)");
        return QStringLiteral("Automatic (your Claude if found, else built in)");
    case Backend::BuiltIn:
        return QStringLiteral("Korvane AI (built in)");
    case Backend::Api:
        return QStringLiteral("Claude with an Anthropic API key");
    case Backend::Cli:
        return QStringLiteral("Claude Code");
    case Backend::Openai:
        return QStringLiteral("OpenAI API key");
    case Backend::Gemini:
        return QStringLiteral("Google Gemini API key");
    case Backend::Local:
        return QStringLiteral("Local model (Ollama, LM Studio)");
    }
    return QString();
}

QString GeneralSettingsModel::ollamaURL()
{
    return QStringLiteral("http://127.0.0.1:11434/v1");
}

QString GeneralSettingsModel::lmStudioURL()
{
    return QStringLiteral("http://127.0.0.1:1234/v1");
}

QString GeneralSettingsModel::needs(Backend b, bool builtIn)
{
    switch (b) {
    case Backend::Auto:
        return builtIn ? QString() : QStringLiteral("Needs Claude Code on this computer or an Anthropic API key.");
    case Backend::BuiltIn:
        return builtIn ? QString()
                       : QStringLiteral("Not available in this copy of Korvane: it was set up without Korvane's AI "
                                        "service. Pick another AI.");
    case Backend::Api:
        return QStringLiteral("Needs an Anthropic API key.");
    case Backend::Cli:
        return QStringLiteral("Needs Claude Code installed on this computer.");
    case Backend::Openai:
        return QStringLiteral("Needs an OpenAI API key.");
    case Backend::Gemini:
        return QStringLiteral("Needs a Google Gemini API key.");
    case Backend::Local:
        return QStringLiteral("Needs the address of a model server on your computer or network, and one of its "
                              "models.");
    }
    return QString();
}

QString GeneralSettingsModel::providerNote(Backend b, bool builtIn)
{
    QString note = aiTabBaseNote(b);
    if (!builtIn) {
        if (b == Backend::Auto)
            note = QStringLiteral("Uses your Claude Code login or Anthropic key, straight from your computer to "
                                  "Anthropic.");
        if (b == Backend::BuiltIn)
            return needs(b, builtIn);
        note += QLatin1Char(' ') + needs(b, builtIn);
    }
    return note;
}

QList<GeneralSettingsModel::ModelChoice> GeneralSettingsModel::modelChoices()
{
    return {ModelChoice::Haiku, ModelChoice::Sonnet, ModelChoice::Opus};
}

QString GeneralSettingsModel::modelChoiceTitle(ModelChoice m)
{
    switch (m) {
    case ModelChoice::Haiku:
        return QStringLiteral("Fast & cheap \u2014 Haiku 5.5 (recommended)");
    case ModelChoice::Sonnet:
        return QStringLiteral("Balanced \u2014 Sonnet 5.5");
    case ModelChoice::Opus:
        return QStringLiteral("Most careful \u2014 Opus 5.5");
    }
    return QString();
}

QString GeneralSettingsModel::keyPlaceholder(Backend b)
{
    if (AppSettings::isClaude(b))
        return QStringLiteral("Anthropic API key (sk-ant-\u2026)");
    if (b == Backend::Openai)
        return QStringLiteral("OpenAI API key (sk-\u2026)");
    if (b == Backend::Gemini)
        return QStringLiteral("Gemini API key (AIza\u2026)");
    return QString();
}

// ---- What the tab shows now ----

GeneralSettingsModel::Sections GeneralSettingsModel::sections() const
{
    const Backend b = backend();
    Sections s;
    s.model = b != Backend::BuiltIn;
    s.claudeModel = AppSettings::isClaude(b);
    s.providerModel = aiTabListsModels(b);
    s.address = b == Backend::Local;
    s.key = AppSettings::isClaude(b) || aiTabNeedsKey(b);
    return s;
}

GeneralSettingsModel::ModelRow GeneralSettingsModel::modelRow() const
{
    const Backend b = backend();
    const QString id = m_settings.modelID(b);
    ModelRow row;
    if (m_models.isEmpty()) {
        row.text = id;
        row.placeholder =
            b == Backend::Local ? QStringLiteral("e.g. llama3.2") : QStringLiteral("Press Load to see the list");
        return row;
    }
    row.picker = true;
    if (!m_models.contains(id)) {
        row.values << id;
        row.texts << (id.isEmpty() ? QStringLiteral("Pick one") : id);
    }
    row.values << m_models;
    row.texts << m_models;
    row.current = int(row.values.indexOf(id));
    return row;
}

GeneralSettingsModel::Message GeneralSettingsModel::message() const
{
    if (m_modelError)
        return {*m_modelError, true};
    return {kAITabSmallModel, false};
}

QString GeneralSettingsModel::loadTitle() const
{
    return m_loadingModels ? QStringLiteral("Loading\u2026") : QStringLiteral("Load");
}

bool GeneralSettingsModel::loadEnabled() const
{
    if (m_loadingModels)
        return false;
    return !aiTabNeedsKey(backend()) || keyStored();
}

bool GeneralSettingsModel::keyStored() const
{
    const Backend b = backend();
    return m_settings.hasKey(b == Backend::Cli ? Backend::Api : b);
}

QString GeneralSettingsModel::keyHint() const
{
    if (keyStored())
        return QStringLiteral("Your key is stored in your desktop's keyring.");
    switch (backend()) {
    case Backend::Gemini:
        return QStringLiteral("Create one at ") + keyHintLink() + QStringLiteral(" \u203A Get API key.");
    case Backend::Openai:
        return QStringLiteral("Create one at ") + keyHintLink() + QStringLiteral(" \u203A API keys.");
    default:
        return QStringLiteral("No key needed if Claude Code is installed. Otherwise paste an API key here.");
    }
}

QString GeneralSettingsModel::keyHintLink() const
{
    if (keyStored())
        return QString();
    if (backend() == Backend::Gemini)
        return QStringLiteral("https://aistudio.google.com");
    if (backend() == Backend::Openai)
        return QStringLiteral("https://platform.openai.com");
    return QString();
}

QString GeneralSettingsModel::notSetUpText() const
{
    const Backend b = backend();
    if (b == Backend::BuiltIn && !m_builtIn)
        return needs(b, false);
    if ((b == Backend::BuiltIn || b == Backend::Auto) && m_builtIn)
        return QStringLiteral("Korvane AI isn't ready here: its service has no access token.");
    return QStringLiteral("Not set up yet. ") + needs(b, m_builtIn);
}

QString GeneralSettingsModel::testTitle() const
{
    return m_testing ? QStringLiteral("Testing\u2026") : QStringLiteral("Test connection");
}

QString GeneralSettingsModel::findTitle() const
{
    return m_detecting ? QStringLiteral("Finding\u2026") : QStringLiteral("Find");
}

// ---- Following the settings ----

void GeneralSettingsModel::refreshUsing()
{
    try {
        const std::unique_ptr<AIBackend> made = m_settings.makeBackend();
        m_using = aiTabUpperFirst(made->label());
    } catch (...) {
        // Any failure to make a backend means nothing usable is set up.
        m_using = QStringLiteral("Not set up");
    }
}

void GeneralSettingsModel::settingChanged()
{
    if (m_shown)
        refreshUsing();
    Q_EMIT changed();
}

void GeneralSettingsModel::backendChanged()
{
    ++m_connection;
    m_models.clear();
    m_modelError.reset();
    m_testResult.reset();
    m_keyDraft.clear();
    m_keyError.reset();
    // Whatever still runs belongs to the former connection and will be
    // dropped; left set, "Loading…" and "Testing…" would never clear.
    m_loadingModels = false;
    m_testing = false;
    if (m_shown)
        refreshUsing();
    Q_EMIT changed();
    if (!AppSettings::isClaude(backend()))
        loadModels();
}

void GeneralSettingsModel::tabShown()
{
    m_shown = true;
    refreshUsing();
    Q_EMIT changed();
    if (!AppSettings::isClaude(backend()))
        loadModels();
}

// ---- What the person does ----

void GeneralSettingsModel::chooseBackend(Backend b)
{
    m_settings.setBackend(b);
}

void GeneralSettingsModel::chooseClaudeModel(ModelChoice m)
{
    m_settings.setModel(m);
}

void GeneralSettingsModel::setModelOf(Backend b, const QString& id)
{
    switch (b) {
    case Backend::Local:
        m_settings.setLocalModel(id);
        break;
    case Backend::Gemini:
        m_settings.setGeminiModel(id);
        break;
    case Backend::Openai:
        m_settings.setOpenAIModel(id);
        break;
    default:
        break;
    }
}

void GeneralSettingsModel::chooseModel(const QString& id)
{
    setModelOf(backend(), id);
}

void GeneralSettingsModel::setLocalURL(const QString& url)
{
    m_settings.setLocalURL(url);
}

void GeneralSettingsModel::setCliPath(const QString& path)
{
    m_settings.setCliPath(path);
}

void GeneralSettingsModel::setKeyDraft(const QString& text)
{
    if (m_keyDraft == text)
        return;
    m_keyDraft = text;
    Q_EMIT changed();
}

void GeneralSettingsModel::saveKey()
{
    const Backend b = backend();
    if (!sections().key)
        return;
    // The typed key goes to the keyring only; a refusal keeps it in the
    // field so the person can try again, and its sentence says why.
    const std::optional<QString> refused =
        AppSettings::isClaude(b) ? m_settings.setAPIKey(m_keyDraft) : m_settings.setKey(m_keyDraft, b);
    if (refused) {
        m_keyError = refused;
        Q_EMIT changed();
        return;
    }
    m_keyError.reset();
    m_keyDraft.clear();
    Q_EMIT changed();
    if (aiTabNeedsKey(b))
        loadModels();
}

void GeneralSettingsModel::removeKey()
{
    const Backend b = backend();
    if (!sections().key)
        return;
    m_keyError.reset();
    if (AppSettings::isClaude(b))
        m_settings.setAPIKey(QString());
    else
        m_settings.setKey(QString(), b);
    Q_EMIT changed();
}

void GeneralSettingsModel::loadModels()
{
    const Backend b = backend();
    if (!aiTabListsModels(b))
        return;
    const std::optional<QUrl> address = m_lister.address(b);
    if (!address)
        return;  // the built-in AI, or a local address that is not one
    if (aiTabNeedsKey(b) && !keyStored())
        return;
    const std::optional<QString> key = aiTabNeedsKey(b) ? m_settings.key(b) : std::nullopt;

    m_loadingModels = true;
    m_modelError.reset();
    Q_EMIT changed();
    const int connection = m_connection;
    const int request = ++m_listRequest;
    // Watchers rather than future.then(this, ...) here and below: the window
    // may close before the answer comes.
    whenSettled(this, m_lister.list(*address, key), [this, b, connection, request](QFuture<QStringList> done) {
        if (connection != m_connection || request != m_listRequest)
            return;  // for a former connection, or a newer request runs
        m_loadingModels = false;
        if (const auto failure = aiTabFailure(done)) {
            m_models.clear();
            m_modelError = b == Backend::Local ? kAITabNothingAnswered : describeAIFailure(*failure);
        } else {
            m_models = done.result();
            if (m_models.isEmpty()) {
                m_modelError = b == Backend::Local ? kAITabNoLocalModels : kAITabNoKeyModels;
            } else if (m_settings.modelID(b).isEmpty()) {
                // A model already chosen is never replaced.
                if (const std::optional<QString> suggested = OpenAICompatibleBackend::suggestedModel(m_models))
                    setModelOf(b, *suggested);
            }
        }
        Q_EMIT changed();
    });
}

void GeneralSettingsModel::test()
{
    if (m_testing)
        return;
    m_testing = true;
    m_testResult.reset();
    std::unique_ptr<AIBackend> made;
    try {
        made = m_settings.makeBackend();
    } catch (const AIError& e) {
        // The backend's own sentence sends the person to this very tab: here,
        // say what the chosen connection still needs instead.
        m_testResult = QStringLiteral("\u2717 ") + (e.kind() == AIError::Kind::NotConfigured ? notSetUpText() : e.description());
        m_testing = false;
        Q_EMIT changed();
        return;
    } catch (...) {
        m_testResult = QStringLiteral("\u2717 ") + describeAIFailure(std::current_exception());
        m_testing = false;
        Q_EMIT changed();
        return;
    }
    Q_EMIT changed();
    const int connection = m_connection;
    whenSettled(this,
                made->complete(QStringLiteral("Reply with JSON only."), QStringLiteral("Return ok=true."),
                               aiTabTestSchema(), QStringLiteral("low")),
                [this, connection](QFuture<QByteArray> done) {
                    if (connection != m_connection)
                        return;  // the person has moved on to another connection
                    // The answer's content is not looked at: any accepted answer works.
                    if (const auto failure = aiTabFailure(done))
                        m_testResult = QStringLiteral("\u2717 ") + describeAIFailure(*failure);
                    else
                        m_testResult = QStringLiteral("\u2713 Works");
                    m_testing = false;
                    Q_EMIT changed();
                });
}

void GeneralSettingsModel::find()
{
    if (m_detecting)
        return;
    m_detecting = true;
    Q_EMIT changed();
    // The search may ask the login shell and wait for it: off the main thread.
    whenSettled(this, QtConcurrent::run(m_detect), [this](QFuture<std::optional<QString>> done) {
        if (done.resultCount() > 0) {
            if (const std::optional<QString> found = done.result())
                m_settings.setCliPath(*found);
        }
        m_detecting = false;
        Q_EMIT changed();
    });
}

}  // namespace korvane
