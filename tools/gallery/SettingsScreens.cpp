// The settings window: the General tab, and the AI tab on the automatic
// connection, on a local model server where nothing answers, and on OpenAI
// with a stored key and its model list. Settings and keys live in a
// throw-away folder and an in-memory keyring; no request leaves the process.
#include "app/RealServices.h"
#include "Gallery.h"

#include "ai/AIError.h"
#include "ai/AppSettings.h"
#include "ai/Keychain.h"
#include "model/advisor/AdvisorState.h"
#include "model/state/AppState.h"
#include "platform/MemoryKeyStore.h"
#include "views/settings/GeneralSettings.h"
#include "views/settings/GeneralSettingsModel.h"
#include "views/settings/SettingsView.h"
#include "views/advisor/RulesSettings.h"

#include <QTemporaryDir>

using namespace korvane;

namespace {

using Backend = AppSettings::Backend;

// The process's settings, keys and state, away from the real home.
AppState& settingsGalleryState()
{
    // The lambda runs once, on the first call, and later calls reuse its folder. The folder object
    // is never deleted, so it stays in place while the process runs.
    static QTemporaryDir* home = [] {
        auto* dir = new QTemporaryDir;
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            qputenv(v, (dir->path() + QLatin1Char('/') + QLatin1String(v)).toLocal8Bit());
        // Keys and the relay address from the person's shell are removed, so they can't change
        // what the AI tab shows.
        for (const char* v : {"ANTHROPIC_API_KEY", "OPENAI_API_KEY", "GEMINI_API_KEY", "KORVANE_RELAY_URL"})
            qunsetenv(v);
        // Must come before any key is read or written; from here on keys stay in memory.
        Keychain::setStore(std::make_shared<MemoryKeyStore>());
        return dir;
    }();
    Q_UNUSED(home);
    // Starts from the real services and then replaces the parts that depend on the machine: no
    // volumes, no eviction loop and a fixed argument list. Each call makes a new AppState, while
    // the folder, the environment and the key store are shared.
    StateServices s = realServices();
    s.listVolumes = [] { return QList<VolumeInfo>{}; };
    s.runEvictionLoop = false;
    s.arguments = {QStringLiteral("korvane")};
    return *new AppState(s);  // lives as long as the gallery process
}

// Order matters here: the state comes first because it redirects folders and keys, then prepare()
// changes the settings, and then the window is built from them. That way a key set in prepare()
// goes to the in-memory store.
SettingsView* settingsWindow(const QString& tab, const std::function<void(AppSettings&)>& prepare = {},
                             const GeneralSettingsModel::ModelLister& lister = {})
{
    AppState& app = settingsGalleryState();
    auto* settings = new AppSettings;  // kept with the state
    if (prepare)
        prepare(*settings);
    SettingsView::TabMakers makers;
    makers[QStringLiteral("rules")] = [](AppState& a, QWidget* parent) -> QWidget* { return new RulesSettings(a, parent); };
    auto* window = new SettingsView(app, *settings, makers);
    window->showTab(tab);
    // The cast gives null when the AI tab's content isn't there, and the lister is then left out.
    // Otherwise it is set even when empty, as for the automatic connection.
    if (auto* ai = qobject_cast<GeneralSettings*>(window->tabContent(QStringLiteral("ai"))))
        ai->model().setModelLister(lister);
    return window;
}

QWidget* makeRulesEmpty(gallery::Shot&)
{
    settingsGalleryState().advisor().userRules.set({});
    return settingsWindow(QStringLiteral("rules"));
}

QWidget* makeRules(gallery::Shot&)
{
    // Shows both ways to make a rule: keep() with a pattern and a title, and the full form with an
    // id, kind, pattern, age and text. The 30 matches the "30 days" in its text, so change both
    // together; the Steam rule has no age and passes 0.
    settingsGalleryState().advisor().userRules.set(
        {UserRule::keep(QStringLiteral("~/Pictures/Scans/passport*.pdf"), QStringLiteral("Keep \u201Cpassport scans\u201D")),
         UserRule{QUuid::createUuid(), UserRule::Kind::Clean, QStringLiteral("~/Videos/Exports/*.mov"), 30,
                  QStringLiteral("Clean video exports in Videos older than 30 days")},
         UserRule{QUuid::createUuid(), UserRule::Kind::Keep, QStringLiteral("~/.local/share/Steam"), 0,
                  QStringLiteral("Never suggest anything in my Steam folder")}});
    return settingsWindow(QStringLiteral("rules"));
}

QWidget* makeGeneral(gallery::Shot&)
{
    return settingsWindow(QStringLiteral("general"));
}

QWidget* makeAIAutomatic(gallery::Shot&)
{
    return settingsWindow(QStringLiteral("ai"), [](AppSettings& s) { s.setBackend(Backend::Auto); });
}

QWidget* makeAILocal(gallery::Shot&)
{
    return settingsWindow(
        QStringLiteral("ai"),
        [](AppSettings& s) {
            // The address is the one the settings model itself gives for Ollama, and the empty
            // name leaves no model chosen.
            s.setBackend(Backend::Local);
            s.setLocalURL(GeneralSettingsModel::ollamaURL());
            s.setLocalModel(QString());
        },
        {{},
         [](const QUrl&, const std::optional<QString>&) {
             // The future has already failed when it is returned, so the tab gets its error
             // without a connection being tried. 0 is not an HTTP status, which fits a server that
             // never answered.
             return QtFuture::makeExceptionalFuture<QStringList>(AIError::http(0, QStringLiteral("Connection refused")));
         }});
}

QWidget* makeAIOpenAI(gallery::Shot&)
{
    return settingsWindow(
        QStringLiteral("ai"),
        [](AppSettings& s) {
            s.setBackend(Backend::Openai);
            // A made-up key that gives the tab something stored to show. It is saved for the
            // OpenAI backend by name, whichever backend is selected.
            s.setKey(QStringLiteral("sk-gallery"), Backend::Openai);
            s.setOpenAIModel(QString());
        },
        {{},
         [](const QUrl&, const std::optional<QString>&) {
             // The list is ready at once and ignores the address and key it is given, so the shot
             // is the same on each run.
             return QtFuture::makeReadyFuture(QStringList{QStringLiteral("gpt-4.1"), QStringLiteral("gpt-4.1-mini"),
                                                          QStringLiteral("gpt-4o"), QStringLiteral("gpt-4o-mini"),
                                                          QStringLiteral("o3"), QStringLiteral("o4-mini")});
         }});
}

}  // namespace

// The names here are what the gallery knows these screens by; the three AI screens use one tab
// with different settings and listers.
KORVANE_GALLERY_SCREEN("settings-general", makeGeneral);
KORVANE_GALLERY_SCREEN("settings-ai", makeAIAutomatic);
KORVANE_GALLERY_SCREEN("settings-ai-local", makeAILocal);
KORVANE_GALLERY_SCREEN("settings-ai-openai", makeAIOpenAI);
KORVANE_GALLERY_SCREEN("settings-rules-empty", makeRulesEmpty);
KORVANE_GALLERY_SCREEN("settings-rules", makeRules);
