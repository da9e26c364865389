/*
 * Writes the plain-text requests for explaining one item and for judging a batch of cleanup
 * candidates. Sizes, dates and names are read straight from the tree nodes, and the facts about
 * real files are set between scan_data tags, apart from the question. The rows of a batch are
 * numbered by their position, which ties the answers back to the list. The overload for the
 * candidate finder only converts its rows and passes them to the general one.
 */
#include "model/advisor/Prompts.h"

#include "ai/TextCut.h"
#include "model/cleanup/CandidateFinder.h"
#include "model/cleanup/KnownRule.h"
#include "model/scan/Fmt.h"
#include "platform/OsRelease.h"

#include <QLocale>

namespace korvane::Prompts {

namespace {
// The order of the tests matters: a package also counts as a folder, so asking isDirectory() first
// would hide the word "package".
QString kindWord(const FileNode* n)
{
    if (n->isSynthetic())
        return QStringLiteral("virtual");
    if (n->isPackage())
        return QStringLiteral("package");
    if (n->isDirectory())
        return QStringLiteral("folder");
    return QStringLiteral("file");
}

// clean() runs last, so its length limit is measured on the text that lands in the prompt.
QString cleanPath(const QString& path)
{
    return clean(Fmt::tilde(path));
}

// "Debian GNU/Linux 12 (bookworm)": which Linux the advice is for.
QString promptsDistribution()
{
    return clean(platform::osRelease().longName());
}
}  // namespace

QString clean(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // Works on whole code points, not UTF-16 units, so an emoji is looked up once and not split
    // into two surrogate halves.
    const QList<uint> scalars = text.toUcs4();
    for (const uint u : scalars) {
        const char32_t c = u;
        const QChar::Category cat = QChar::category(c);
        // A line feed is a control character, so without this a file name could start a new line
        // of its own in the prompt. Format characters include the invisible ones that reverse the
        // reading direction.
        if (cat == QChar::Other_Control || cat == QChar::Other_Format)
            out += QLatin1Char(' ');
        else if (c == U'<')
            out += QChar(0x2039);
        else if (c == U'>')
            out += QChar(0x203A);
        else
            out += QString::fromUcs4(&c, 1);
    }
    // A 200-character path comes out as 90 + 1 + 40 = 131 characters, while one of exactly 140
    // stays whole. The end is kept because the last part of a path names the item itself.
    if (TextCut::length(out) > 140)
        return TextCut::left(out, 90) + QChar(0x2026) + TextCut::right(out, 40);
    return out;
}

QString explainPrompt(const FileNode* node, const ExplainNotes& notes)
{
    QStringList lines;
    // A synthetic slice stands for space without a file behind it, so it gets its own wording,
    // with no path, date or notes, and returns before the part for real items.
    if (node->isSynthetic()) {
        lines << QStringLiteral("My disk analyzer shows a slice called \"") + clean(node->name()) +
                     QStringLiteral("\" (") + Fmt::bytes(node->size) + QStringLiteral(").");
        if (node->parent && node->parent->isSynthetic()) {
            lines << QStringLiteral("It's part of \"Hidden space\": disk space in use that isn't in any file the app "
                                    "could see.");
        }
        lines << QStringLiteral("Background: this computer runs ") + promptsDistribution() +
                     QStringLiteral(
                         ". Space in use that isn't in any visible file is the file system's own records, blocks "
                         "it keeps back for the administrator, deleted files that running programs still hold open, "
                         "and snapshots where the file system keeps them (btrfs). \"Locked folders\" are folders "
                         "the app wasn't allowed to read (system or other people's files).");
        if (node->isDirectory() && node->childCount() > 0) {
            QStringList parts;
            // Lists all the children, unlike the list for a real folder, which stops at 12.
            for (const FileNode* c : node->children())
                parts << clean(c->name()) + QStringLiteral(" (") + Fmt::bytes(c->size) + QLatin1Char(')');
            lines << QStringLiteral("It contains: ") + parts.join(QStringLiteral(", "));
        }
        lines << QStringLiteral(
            "Use action \"none\". Explain simply what it is and what the person can do about it, if anything.");
        return lines.join(QLatin1Char('\n'));
    }

    lines << QStringLiteral("What is this item on my computer, and can I delete it? It runs ") + promptsDistribution() +
                 QLatin1Char('.')
          << QStringLiteral("<scan_data>")
          << QStringLiteral("Path: ") + cleanPath(node->path()) << QStringLiteral("Type: ") + kindWord(node)
          << QStringLiteral("Size on disk: ") + Fmt::bytes(node->size);
    if (node->isDirectory())
        lines << QStringLiteral("Files inside: ") + QLocale().toString(qlonglong(node->fileCount));
    lines << QStringLiteral("Last modified: ") + Fmt::isoDate(node->mtime);
    if (node->accessDenied())
        lines << QStringLiteral("Note: the analyzer wasn't allowed to look inside.");
    if (notes.mail)
        lines << QStringLiteral("Note: ") + *notes.mail;
    if (notes.cloud)
        lines << QStringLiteral("Note: ") + *notes.cloud;
    if (node->isDirectory() && node->childCount() > 0) {
        lines << QStringLiteral("Largest contents:");
        // Takes the first 12 children in stored order, so the heading holds only while the tree
        // keeps them sorted with the largest first. A folder with 30 children gives 12 lines and
        // then "18 more".
        const size_t shown = std::min<size_t>(node->childCount(), 12);
        for (size_t i = 0; i < shown; ++i) {
            const FileNode* c = node->child(i);
            lines << QStringLiteral("- ") + clean(c->name()) + (c->isDirectory() ? QStringLiteral("/") : QString()) +
                         QStringLiteral(" (") + Fmt::bytes(c->size) + QLatin1Char(')');
        }
        if (node->childCount() > 12)
            lines << QStringLiteral("- \u2026 %1 more").arg(node->childCount() - 12);
    }
    lines << QStringLiteral("</scan_data>");
    return lines.join(QLatin1Char('\n'));
}

QString cleanupPrompt(const QString& target, const QList<PromptCandidate>& candidates, const QStringList& running,
                      const QString& settled, const std::function<double(const FileNode*)>& lastWorkedOn)
{
    QStringList lines;
    lines << QStringLiteral("Disk scan of ") + clean(target) + QLatin1Char('.');
    if (!running.isEmpty()) {
        QStringList names;
        for (const QString& r : running)
            names << clean(r);
        lines << QStringLiteral("Apps open right now: ") + names.join(QStringLiteral(", "));
    }
    if (!settled.isEmpty())
        lines << settled;
    lines << QStringLiteral("<scan_data>")
          << QStringLiteral("Candidates (number | path | size | kind | last modified | files | hint):");
    // The row number is the candidate's index in the list, so the list must keep its order until
    // the answer's ids have been matched. A file shows "-" for its count, which keeps the columns
    // in place.
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const PromptCandidate& c = candidates[i];
        const FileNode* n = c.node;
        QStringList fields{QString::number(i), cleanPath(c.path), Fmt::bytes(n->size), kindWord(n),
                           Fmt::isoDate(n->mtime),
                           n->isDirectory() ? QString::number(n->fileCount) : QStringLiteral("-")};
        if (c.rule) {
            fields << QStringLiteral("hint: ") + c.rule->title + QStringLiteral(", ") + rawValue(c.rule->verdict) +
                          QStringLiteral(", ") + rawValue(c.rule->action);
        }
        // A node_modules folder's own date says little about whether its project is still in use,
        // so the project's date is added. The callback is tested first because calling an empty
        // std::function throws.
        if (n->nameBytes() == "node_modules" && n->parent && lastWorkedOn)
            fields << QStringLiteral("project last changed ") + Fmt::isoDate(lastWorkedOn(n->parent));
        lines << fields.join(QStringLiteral(" | "));
    }
    lines << QStringLiteral("</scan_data>");
    return lines.join(QLatin1Char('\n'));
}

QString cleanupPrompt(const QString& target, const std::vector<Candidate>& candidates, const QStringList& running,
                      const QString& settled)
{
    QList<PromptCandidate> rows;
    rows.reserve(qsizetype(candidates.size()));
    for (const Candidate& c : candidates) {
        // The rule starts out empty and is filled only when the candidate matched one; a row
        // without a rule gets no hint column.
        PromptCandidate row{c.node, c.path, std::nullopt};
        if (c.rule)
            row.rule = RuleHint{c.rule->title, c.rule->verdict, c.rule->action};
        rows << row;
    }
    return cleanupPrompt(target, rows, running, settled, [](const FileNode* project) {
        return NodeModules::lastWorked(project);
    });
}

}  // namespace korvane::Prompts
