#pragma once
// The built-in catalogue of places that are safe or nearly safe to clean:
// package-manager caches, build leftovers, logs, installers, test browsers,
// downloaded models and application caches, recognised by their tilde path
// (see Fmt::tilde) or their name. An item gets the first row whose test is
// true, so the order of all() matters. Built once, immutable, thread-safe.
#include "model/cleanup/CleanupVocabulary.h"

#include <QSet>
#include <QString>
#include <functional>
#include <vector>

namespace korvane {

struct KnownRule {
    QString title;
    Verdict verdict = Verdict::Caution;
    CleanAction action = CleanAction::None;
    QString reason;
    // A tool's own clean (npm, pnpm, Yarn): the reason when the tool isn't
    // installed, and the folder goes to the Trash instead.
    QString reasonWithoutTool;
    QString command;  // may hold "{path}", replaced by the item's shell-quoted path
    std::function<bool(const QString& tildePath, const QString& lowerName, bool isDir)> test;
    QSet<QString> places;  // the exact tilde paths of a row made by exact(); empty otherwise

    static KnownRule exact(QSet<QString> tildePaths, QString title, Verdict verdict, CleanAction action,
                           QString reason, QString command);
    static const std::vector<KnownRule>& all();
    // The first matching row, or null.
    static const KnownRule* match(const QString& tildePath, const QString& lowerName, bool isDir);
    // Every exact place of the rows that carry this action.
    static QSet<QString> placesOf(CleanAction action);
    // Whether the folder at this tilde path lies above a row's exact place
    // (".gradle" above "~/.gradle/caches"), so a walk must go into it to meet the place.
    static bool holdsExactPlace(const QString& tildePath);
};

}  // namespace korvane
