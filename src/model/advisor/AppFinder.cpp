/*
 * Turns an application name into something that can be opened. The name is trimmed and checked,
 * then looked for as a bundle in four fixed folders, then among the desktop entries; the first hit
 * ends the search. A result carries a desktop entry only when it came from that second step, and
 * open() depends on this to tell what it can start.
 */
#include "model/advisor/AppFinder.h"

#include "model/scan/Fmt.h"
#include "platform/AppLaunch.h"

#include <QFileInfo>

namespace korvane::AppFinder {

namespace {
// Strips spaces and tabs at both ends and leaves inner ones. For a name of blanks only, start
// meets end and the result is empty.
QString trimmedName(const QString& name)
{
    qsizetype start = 0, end = name.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(name[start]))
        ++start;
    while (end > start && blank(name[end - 1]))
        --end;
    return name.mid(start, end - start);
}
}  // namespace

std::optional<App> find(const QString& name)
{
    const QString wanted = trimmedName(name);
    // The name becomes part of a file path below, so a slash or ".." could lead the lookup out of
    // the application folders.
    if (wanted.isEmpty() || wanted.contains(QLatin1Char('/')) || wanted.contains(QLatin1String("..")))
        return std::nullopt;
    const QString folders[] = {QStringLiteral("/Applications"), QStringLiteral("/System/Applications"),
                               QStringLiteral("/System/Applications/Utilities"),
                               Fmt::home() + QStringLiteral("/Applications")};
    for (const QString& folder : folders) {
        // "Steam" is tried as /Applications/Steam.app first, then in the other folders in their
        // listed order.
        const QString location = folder + QLatin1Char('/') + wanted + QStringLiteral(".app");
        if (QFileInfo::exists(location))
            return App{location, std::nullopt};
    }
    // Hidden entries and those without a command are skipped, as a button for them could start
    // nothing. The comparison is case-sensitive, and the first matching entry wins.
    for (const platform::DesktopEntry& e : platform::desktopEntries()) {
        if (e.shown && !e.execArgs.isEmpty() && (e.plainName == wanted || e.name == wanted || e.id == wanted))
            return App{e.file, e};
    }
    return std::nullopt;
}

std::optional<QString> url(const QString& name)
{
    if (auto app = find(name))
        return app->location;
    return std::nullopt;
}

bool open(const App& app)
{
    // A bundle has no entry, so it gives false without trying a launch.
    return app.entry && platform::launchDesktopEntry(*app.entry);
}

}  // namespace korvane::AppFinder
