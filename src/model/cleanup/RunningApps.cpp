/*
 * Takes a snapshot of the running applications and finds which of them a cache or data folder
 * belongs to. now() chooses between the recording entry, a replacement source and fromSystem(),
 * which merges desktop applications, Flatpaks and AppImages into one list. owner() reduces a path
 * to a single folder name and compares it with the snapshot's ids and names. The recording flag
 * and the source are shared by the whole process, the first atomic, the second behind a mutex.
 */
#include "model/cleanup/RunningApps.h"

#include "model/cleanup/CacheFolders.h"
#include "model/scan/Fmt.h"
#include "platform/InstalledApps.h"
#include "platform/RunningApplications.h"

#include <atomic>
#include <mutex>

namespace korvane {

namespace {
std::atomic<bool> g_recording{false};
std::mutex g_sourceLock;
std::function<RunningApps()> g_source;

// Ids are lowered here because owner() compares them directly with a lowered folder name. A
// Flatpak is named by the last part of its id: "org.mozilla.firefox" becomes "firefox".
RunningApps fromSystem()
{
    std::vector<RunningApps::App> apps;
    for (const platform::RunningApplication& a : platform::runningApplications())
        apps.push_back({a.id.toLower(), a.name, {}});
    // Flatpaks by their instance folders, AppImages by the path their
    // processes carry: neither need a desktop entry to be seen running.
    for (const QString& id : platform::runningFlatpaks(QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"))))
        apps.push_back({id.toLower(), id.section(QLatin1Char('.'), -1), {}});
    for (const QString& path : platform::runningAppImages())
        apps.push_back({{}, path.section(QLatin1Char('/'), -1), path});
    return RunningApps(std::move(apps));
}

QString withoutSpaces(QString s)
{
    s.remove(QLatin1Char(' '));
    return s;
}
}  // namespace

RunningApps RunningApps::now()
{
    if (g_recording.load())
        return RunningApps({{QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("Slack")}});
    std::function<RunningApps()> source;
    {
        // The lock covers only the copy. The source runs after it is released, so it may be slow
        // or call setSource() without a deadlock.
        std::lock_guard guard(g_sourceLock);
        source = g_source;
    }
    return source ? source() : fromSystem();
}

void RunningApps::setSource(std::function<RunningApps()> source)
{
    std::lock_guard guard(g_sourceLock);
    g_source = std::move(source);
}

void RunningApps::setRecording(bool recording)
{
    g_recording.store(recording);
}

QStringList RunningApps::names() const
{
    QStringList out;
    for (const App& a : m_apps)
        out.append(a.name);
    return out;
}

std::optional<QString> RunningApps::owner(const QString& path) const
{
    const QString t = Fmt::tilde(path);
    // A browser's cache in ~/.cache is named after the browser, not an id.
    if (const auto browser = CacheFolders::browserCacheApp(t)) {
        for (const App& app : m_apps) {
            if (CacheFolders::isBrowser(*browser, app.id, app.name))
                return app.name;
        }
        // A known browser's folder is settled here; it never falls through to the looser name
        // matching below.
        return std::nullopt;
    }
    // A Flatpak app's cache is named by its id, as is its desktop entry.
    QString folder = CacheFolders::flatpakCacheApp(t).value_or(QString());
    for (const char* prefix : {"~/Library/Caches/", "~/Library/Application Support/", "~/Library/Containers/"}) {
        if (!folder.isEmpty())
            break;
        const QLatin1String pre(prefix);
        if (t.startsWith(pre)) {
            const QStringList parts = t.mid(pre.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
            if (!parts.isEmpty())
                folder = parts.first();
            break;
        }
    }
    if (folder.isEmpty())
        return std::nullopt;
    folder = folder.toLower();
    // One or two letters say too little to tie a folder to an application.
    if (folder.size() < 3)
        return std::nullopt;
    const QString bare = withoutSpaces(folder);
    for (const App& app : m_apps) {
        const QString name = app.name.toLower();
        // The added dot makes ids match on whole parts: folder "com.foo.app.helper" belongs to
        // "com.foo.app", but "com.foo.apple" doesn't. Names match with or without spaces, and
        // "slack" also matches "Slack Beta".
        if (folder == app.id || app.id.startsWith(folder + QLatin1Char('.'))
            || folder.startsWith(app.id + QLatin1Char('.')) || name == folder || withoutSpaces(name) == bare
            || (folder.size() >= 4 && name.startsWith(folder + QLatin1Char(' ')))
            || (folder == QLatin1String("code") && name.contains(QLatin1String("visual studio code"))))
            return app.name;
    }
    return std::nullopt;
}

}  // namespace korvane
