/*
 * Reads the running application's models and turns them into text, one function for each dump;
 * writing the files is left to the caller. Counts and names come from the models as they stand,
 * while the rules and the insights prompt are worked out anew from the scanned tree and give
 * nothing when there is no tree. Lists, flags and dates take their shape from the shared print
 * functions, so equal values look equal in each dump. Rows are joined by line feeds in the order
 * of the model's list, except the rules, which are sorted by size.
 */
#include "model/automation/AutomationDumps.h"

#include "model/addons/AddonHost.h"
#include "model/advisor/AdvisorState.h"
#include "model/apps/AppsState.h"
#include "model/automation/AutomationForms.h"
#include "model/cleanup/CandidateFinder.h"
#include "model/cleanup/CleanupVocabulary.h"
#include "model/cleanup/RunningApps.h"
#include "model/cloud/CloudState.h"
#include "model/cloud/CloudSync.h"
#include "model/duplicates/DuplicatesState.h"
#include "model/insights/Insights.h"
#include "model/insights/InsightsState.h"
#include "model/scan/FileNode.h"
#include "model/scan/Fmt.h"
#include "model/shrink/ShrinkState.h"
#include "model/state/AppState.h"

#include <algorithm>
#include <QDateTime>
#include <QTimeZone>

namespace korvane::automation {

namespace {

// Whether `node` is `folder` or lies below it.
bool dumpWithin(const FileNode* node, const FileNode* folder)
{
    // Climbs the parent links from the node itself, so the cost is the node's depth and not the
    // size of the folder. A null node never enters the loop and counts as outside.
    for (const FileNode* n = node; n; n = n->parent)
        if (n == folder)
            return true;
    return false;
}

QString dumpSuggestionLine(const Suggestion& s)
{
    // One arg() call fills all six places in a single pass, so a percent sign inside a title, path
    // or reason is not taken for a place marker. A suggestion without a node shows size 0 and an
    // empty path.
    return QStringLiteral("[%1] [%2] %3 %4 {%5} — %6")
        .arg(rawValue(s.verdict), rawValue(s.effectiveAction()), Fmt::bytes(s.node ? s.node->size : 0), s.title,
             Fmt::tilde(s.node ? s.node->path() : QString()), s.reason);
}

}  // namespace

QString cloudTabDump(const AppState& s)
{
    const auto& drive = s.cloud().cloudDrive();
    QStringList drives;
    for (const CloudDrive& d : s.cloud().cloudDrives())
        drives.append(d.name);
    // Null while there is no tree: the line then shows root=none and files=0 instead of failing.
    const FileNode* root = s.root();
    int unseen = 0;
    for (const ShrinkEntry& e : s.shrink().shrinkItems())
        unseen += e.info.onlineOnly ? 1 : 0;
    int verified = 0;
    for (const DuplicateGroup& g : s.duplicates().dupGroups())
        verified += g.verified ? 1 : 0;
    const auto& comparing = s.duplicates().dupComparing();
    QStringList tabs;
    for (const PanelTab tab : s.panelTabs())
        tabs.append(s.title(tab));
    // The first arg() call takes nine texts and fills %1 to %9; the second finds %10 and %11 as
    // the lowest markers left. A new field needs its argument at the place that matches its
    // number.
    return QStringLiteral("cloud=%1 drives=%2 root=%3 files=%4 shrink=%5 unseen=%6 dups=%7 verified=%8 "
                          "comparing=%9 note=%10 tabs=%11")
        .arg(drive ? drive->name : QStringLiteral("none"), printedList(drives),
             root ? Fmt::bytes(root->size) : QStringLiteral("none"), QString::number(root ? root->fileCount : 0),
             QString::number(s.shrink().shrinkItems().size()), QString::number(unseen),
             QString::number(s.duplicates().dupGroups().size()), QString::number(verified),
             comparing ? QStringLiteral("%1/%2").arg(comparing->done).arg(comparing->total) : QStringLiteral("no"))
        .arg(s.duplicates().dupCompareNote().value_or(QString()), printedList(tabs));
}

QString shrinkDump(const AppState& s)
{
    QStringList lines;
    for (const ShrinkEntry& e : s.shrink().shrinkItems()) {
        // The bitrate is divided by 1000 and its fraction dropped, so 4500999 prints as 4500kbps.
        // The numbers are chained one by one because each arg() call fills the lowest marker still
        // open.
        lines.append(QStringLiteral("%1 %2 %3 %4x%5 %6kbps hdr=%7 est=%8")
                         .arg(ShrinkInfo::rawValue(e.info.kind), e.node ? e.node->name() : QString(), e.info.source)
                         .arg(e.info.width)
                         .arg(e.info.height)
                         .arg(qint64(e.info.bitrate / 1000))
                         .arg(printedFlag(e.info.hdr), Fmt::bytes(s.shrink().estimate(e))));
    }
    // Folder rows follow the item rows in the same text and begin with the word "folder". When
    // both lists are empty the dump is an empty text, not a missing one.
    for (const CompressFolder& f : s.shrink().compressItems()) {
        lines.append(QStringLiteral("folder %1 %2 compressible=%3 est=%4")
                         .arg(f.node ? f.node->name() : QString(), Fmt::bytes(f.node ? f.node->size : 0),
                              Fmt::bytes(f.compressible), Fmt::bytes(f.expectedSaving())));
    }
    return lines.join(QLatin1Char('\n'));
}

QString bigDump(const AppState& s)
{
    QStringList lines;
    for (const BigItem& b : s.insights().bigItems()) {
        // An item that has no leftover reason shows "leftover=-", which keeps the field filled in.
        lines.append(QStringLiteral("%1 %2 %3 leftover=%4")
                         .arg(BigItem::rawValue(b.kind), b.node ? b.node->name() : QString(),
                              Fmt::bytes(b.node ? b.node->size : 0), b.leftoverReason.value_or(QStringLiteral("-"))));
    }
    return lines.join(QLatin1Char('\n'));
}

QString appsDump(const AppState& s, double now)
{
    const QList<InstalledApp>& apps = s.apps().apps();
    const QList<AppLeftover>& leftovers = s.apps().appLeftovers();
    constexpr double kUnusedSeconds = 15552000;  // 180 days
    int unused = 0;
    for (const InstalledApp& a : apps) {
        // An app with no known last use is not counted as unused, and neither is one used exactly
        // 180 days ago, since the comparison is strict. With `now` at 20000000 the limit is
        // 4448000, and only an earlier use counts.
        const std::optional<double> used = a.lastUsed();
        unused += used && *used < now - kUnusedSeconds ? 1 : 0;
    }
    // The head gives the full counts, while the rows below stop at 15 apps and 25 leftovers: 40
    // apps print apps=40 and fifteen APP rows.
    QString text = QStringLiteral("apps=%1 unused=%2 leftovers=%3\n").arg(apps.size()).arg(unused).arg(leftovers.size());
    for (qsizetype i = 0; i < std::min<qsizetype>(apps.size(), 15); ++i) {
        const InstalledApp& a = apps.at(i);
        const std::optional<double> used = a.lastUsed();
        // The last use is in seconds and Qt takes milliseconds, hence the factor 1000. An app
        // without a date prints used=nil.
        text += QStringLiteral("APP %1 %2 files=%3 used=%4\n")
                    .arg(a.name, Fmt::bytes(a.size()))
                    .arg(a.files.size())
                    .arg(used ? printedDate(QDateTime::fromMSecsSinceEpoch(qint64(*used * 1000), QTimeZone::utc()))
                              : QStringLiteral("nil"));
    }
    for (qsizetype i = 0; i < std::min<qsizetype>(leftovers.size(), 25); ++i) {
        const AppLeftover& l = leftovers.at(i);
        // One kind for each file, repeats included, so the length of the list is also the number
        // of files.
        QStringList kinds;
        for (const AppFile& f : l.files)
            kinds.append(f.kind);
        text += QStringLiteral("LEFT %1 %2 %3\n").arg(l.name(), Fmt::bytes(l.size()), printedList(kinds));
    }
    return text;
}

std::optional<RulesDump> rulesDump(const AppState& s)
{
    FileNode* root = s.root();
    if (!root)
        return std::nullopt;
    CandidateFinder::Result found;
    // Main thread: the tree changes only here, so it stands still while the finder walks it.
    found = CandidateFinder::find(root, RunningApps::now(), s.tree());
    // Largest first. The sort is stable, so suggestions of equal size stay in the order in which
    // the finder gave them; one without a node sorts as size 0.
    std::stable_sort(found.rules.begin(), found.rules.end(), [](const Suggestion& a, const Suggestion& b) {
        return (a.node ? a.node->size : 0) > (b.node ? b.node->size : 0);
    });
    RulesDump out;
    QStringList lines{QStringLiteral("candidates for the AI: %1").arg(found.candidates.size())};
    for (const Suggestion& sg : found.rules)
        lines.append(dumpSuggestionLine(sg));
    out.rules = lines.join(QLatin1Char('\n'));

    // The links text uses the suggestions held by the advisor, not the ones just found above, so
    // the two texts can differ in their counts.
    const QList<Suggestion>& suggestions = s.advisor().suggestions();
    QStringList links{QStringLiteral("suggestions=%1").arg(suggestions.size())};
    // Without insights the links text is just its "suggestions=" line.
    if (const auto& insights = s.insights().insights()) {
        for (const FileNode* folder : insights->top) {
            int inside = 0;
            // A suggestion on the folder itself counts as inside. If one top folder lies within
            // another, a suggestion in the inner one is counted for both.
            for (const Suggestion& sg : suggestions)
                inside += dumpWithin(sg.node, folder) ? 1 : 0;
            const std::optional<Suggestion> item = s.advisor().cleanUpItem(folder);
            const QString itemText = item ? QStringLiteral("%1 [%2]").arg(item->title, rawValue(item->verdict))
                                          : QStringLiteral("no Clean Up item");
            links.append(QStringLiteral("%1 %2 → %3 · inside: %4")
                             .arg(Fmt::tilde(folder->path()), Fmt::bytes(folder->size), itemText)
                             .arg(inside));
        }
    }
    out.links = links.join(QLatin1Char('\n'));
    return out;
}

QString addonsDump(AppState& s)
{
    QStringList lines;
    for (const Addon& a : s.addons().addons()) {
        QStringList perms;
        for (const AddonPermission p : a.permissions)
            perms.append(AddonPermissions::raw(p));
        // The row shows the add-on's name, but its log is looked up by id.
        lines.append(QStringLiteral("%1 v%2 enabled=%3 perms=%4 log=%5")
                         .arg(a.name)
                         .arg(a.version)
                         .arg(printedFlag(a.enabled), printedList(perms), printedList(s.addons().log(a.id))));
    }
    return lines.join(QLatin1Char('\n'));
}

std::optional<QString> insightsPromptDump(const AppState& s)
{
    FileNode* root = s.root();
    if (!root)
        return std::nullopt;
    // Computed from the tree at this moment, so the prompt can differ from one built on the
    // insights that the state already holds.
    const Insights fresh = Insights::computeLocked(root, s.tree());
    return s.insights().insightsPrompt(fresh);
}

QString cloudProviderDump(const QString& path)
{
    // Two lines, the provider first and the context second; each prints "nil" when it is not
    // known, so the line count stays the same.
    return CloudSync::provider(path).value_or(QStringLiteral("nil")) + QLatin1Char('\n')
        + CloudSync::context(path).value_or(QStringLiteral("nil"));
}

}  // namespace korvane::automation
