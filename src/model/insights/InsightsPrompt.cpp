/*
 * Builds the text that describes one scan to the AI: disk or folder totals, categories, the
 * numbered biggest folders, then clean-up, duplicate, growth and leftover figures.
 * insightsPrompt() sets the order of the lines and calls insightsPromptFolderLine() for each top
 * folder, handing it one answer, worked out once, on whether the tree holds an apps folder. What
 * the other areas know comes in through InsightsPromptInput, much of it as optional callbacks; an
 * unset one drops its detail or falls back to a plainer one. Nothing is stored here, but the
 * tree's nodes are read directly, so they must stay alive and unchanged during the call.
 */
#include "model/insights/InsightsPrompt.h"

#include "model/advisor/Prompts.h"
#include "model/guards/GrowthCheck.h"
#include "model/scan/Fmt.h"

#include <QStringList>

namespace korvane {

namespace {

// Fields are joined by " | ": the first five are always present and in the order the heading in
// insightsPrompt() names, while the later ones carry their own label because any of them may be
// missing.
QString insightsPromptFolderLine(int index, FileNode* folder, bool treeHasApplications, const InsightsPromptInput& in)
{
    // The callbacks below get this full path; only the printed copy is shortened to a tilde and
    // cleaned.
    const QString path = folder->path();
    QString line = QString::number(index) + QStringLiteral(" | ") + Prompts::clean(Fmt::tilde(path))
        + QStringLiteral(" | ") + Fmt::bytes(folder->size) + QStringLiteral(" | ") + QString::number(folder->fileCount)
        + QStringLiteral(" | ") + Fmt::isoDate(folder->mtime);

    QStringList inside;
    for (const FileNode* c : folder->children()) {
        // The limit counts labels added, not children visited, so a synthetic child doesn't use up
        // one of the four places. Nothing is sorted here: the order is that of children().
        if (inside.size() == 4)
            break;
        if (c->isSynthetic())
            continue;
        // A mail kind wins over the display title, which wins over the bare file name.
        std::optional<QString> label = in.mailKindName ? in.mailKindName(c->path()) : std::nullopt;
        if (!label)
            label = c->hasDisplayTitle() ? c->displayTitle() : c->name();
        inside.append(Prompts::clean(*label) + QLatin1Char(' ') + Fmt::bytes(c->size) + QStringLiteral(" changed ")
                      + Fmt::isoDate(c->mtime));
    }
    if (!inside.isEmpty())
        line += QStringLiteral(" | biggest inside: ") + inside.join(QStringLiteral("; "));

    if (treeHasApplications && Insights::appBundle(folder))
        line += QStringLiteral(" | app");

    if (in.mailAccountFolders) {
        const QList<FileNode*> accounts = in.mailAccountFolders(folder);
        // An account folder gets no account list of its own; only a folder holding accounts does.
        const bool isAccount = in.mailIsAccountFolder && in.mailIsAccountFolder(path);
        if (!accounts.isEmpty() && !isAccount) {
            QStringList entries;
            // At most six accounts are written, so with nine found the last three go unmentioned.
            for (const FileNode* a : accounts.mid(0, 6)) {
                const QString p = a->path();
                const QString kind = (in.mailKindName ? in.mailKindName(p) : std::nullopt).value_or(QStringLiteral("account"));
                const bool leftover = in.mailIsLeftover && in.mailIsLeftover(p);
                entries.append(Prompts::clean(kind) + QLatin1Char(' ') + Fmt::bytes(a->size) + QStringLiteral(" changed ")
                               + Fmt::isoDate(a->mtime)
                               + (leftover ? QStringLiteral(" (no longer set up)") : QStringLiteral(" (still set up)")));
            }
            line += QStringLiteral(" | mail accounts: ") + entries.join(QStringLiteral("; "));
        }
    }

    // Clean Up items inside the folder take precedence; the item covering the folder is asked for
    // only when there are none inside.
    const QList<Suggestion> items = in.cleanUpItems ? in.cleanUpItems(folder) : QList<Suggestion>();
    if (!items.isEmpty()) {
        int64_t sum = 0;
        // A suggestion without a node still counts as an item but adds 0 bytes.
        for (const Suggestion& s : items)
            sum += s.node ? s.node->size : 0;
        line += QStringLiteral(" | in Clean Up: ") + QString::number(items.size())
            + (items.size() == 1 ? QStringLiteral(" item") : QStringLiteral(" items")) + QStringLiteral(" inside, ")
            + Fmt::bytes(sum);
    } else if (const auto covering = in.cleanUpItem ? in.cleanUpItem(folder) : std::nullopt) {
        line += QStringLiteral(" | in Clean Up as part of “") + Prompts::clean(covering->title) + QStringLiteral("”");
    }

    if (const auto note = in.mailContext ? in.mailContext(path) : std::nullopt)
        line += QStringLiteral(" | note: ") + Prompts::clean(*note);
    if (const auto note = in.cloudContext ? in.cloudContext(path) : std::nullopt)
        line += QStringLiteral(" | note: ") + *note;
    return line;
}

}  // namespace

// The disk or folder line stands before the <scan_data> block, and everything measured about the
// contents goes inside it.
QString insightsPrompt(const Insights& insights, const InsightsPromptInput& in)
{
    QStringList lines;
    if (in.cloudDriveContext)
        lines.append(*in.cloudDriveContext);
    // A known volume wins over the root folder; with neither, the line is left out.
    if (in.scannedVolume)
        lines.append(QStringLiteral("Disk: ") + Prompts::clean(in.scannedVolume->name) + QStringLiteral(", ")
                     + Fmt::bytes(in.scannedVolume->total) + QStringLiteral(" total, ")
                     + Fmt::bytes(in.scannedVolume->importantAvailable) + QStringLiteral(" free."));
    else if (in.root)
        lines.append(QStringLiteral("Scanned folder: ") + Prompts::clean(Fmt::tilde(in.root->path()))
                     + QStringLiteral(", ") + Fmt::bytes(in.root->size) + QLatin1Char('.'));
    lines.append(QStringLiteral("<scan_data>"));

    QStringList cats;
    for (const Insights::Category& c : insights.categories)
        cats.append(c.name + QLatin1Char(' ') + Fmt::bytes(c.size));
    lines.append(QStringLiteral("By category: ") + cats.join(QStringLiteral(", ")));

    lines.append(QStringLiteral("Biggest folders (number | path | size | files | last changed | more):"));
    // An app line needs the tree to hold an apps folder: /Applications, or
    // a Flatpak installation's app folder.
    FileNode* root = const_cast<FileNode*>(in.root);
    const bool hasApps = GrowthCheck::lookup(QStringLiteral("/Applications"), root)
        || GrowthCheck::lookup(QStringLiteral("/var/lib/flatpak/app"), root)
        || GrowthCheck::lookup(Fmt::home() + QStringLiteral("/.local/share/flatpak/app"), root);
    // The number printed is the position in `top`, which a tip's `ref` points back to, so no
    // folder may be skipped or reordered here.
    for (int i = 0; i < insights.top.size(); ++i)
        lines.append(insightsPromptFolderLine(i, insights.top[i], hasApps, in));

    int64_t safe = 0;
    int64_t caution = 0;
    for (const Suggestion& s : in.suggestions) {
        const int64_t size = s.node ? s.node->size : 0;
        // A Safe suggestion whose action comes out as None is counted in neither sum, while a
        // Caution one counts whatever its action. Safe items of 2 GB with an action and 1 GB
        // without, plus 3 GB of Caution, give 2 GB safe and 3 GB more.
        if (s.verdict == Verdict::Safe
            && (in.effectiveAction ? in.effectiveAction(s) : s.action) != CleanAction::None)
            safe += size;
        else if (s.verdict == Verdict::Caution)
            caution += size;
    }
    lines.append(QStringLiteral("Clean Up list: ") + Fmt::bytes(safe) + QStringLiteral(" safe to remove, ")
                 + Fmt::bytes(caution) + QStringLiteral(" more if the person agrees."));

    // Tied to the search having run, not to its count, so a finished search with no finds still
    // reports 0.
    if (in.dupDidRun)
        lines.append(QStringLiteral("Duplicates: ") + QString::number(in.dupGroups)
                     + QStringLiteral(" files with identical copies, ") + Fmt::bytes(in.dupReclaimable)
                     + QStringLiteral(" reclaimable."));

    if (!in.growth.isEmpty()) {
        QStringList grew;
        // The first five entries in the given order, each as a difference: 3 GB before and 5 GB
        // after is written as a growth of 2 GB.
        for (const Growth& g : in.growth.mid(0, 5))
            grew.append(Prompts::clean(Fmt::tilde(g.path)) + QStringLiteral(" +") + Fmt::bytes(g.after - g.before));
        lines.append(QStringLiteral("Grew since last scan: ") + grew.join(QStringLiteral(", ")));
    }

    int leftovers = 0;
    int64_t leftoverBytes = 0;
    for (const BigItem& b : in.bigItems) {
        // Having a reason is what marks an item as a leftover; one without a node raises the count
        // but not the bytes.
        if (b.leftoverReason) {
            ++leftovers;
            leftoverBytes += b.node ? b.node->size : 0;
        }
    }
    if (leftovers > 0)
        lines.append(QStringLiteral("Likely forgotten leftovers: ") + QString::number(leftovers)
                     + QStringLiteral(" folders, ") + Fmt::bytes(leftoverBytes) + QLatin1Char('.'));
    lines.append(QStringLiteral("</scan_data>"));
    return lines.join(QLatin1Char('\n'));
}

}  // namespace korvane
