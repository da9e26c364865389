/*
 * Builds the text of a command-line run as strings and leaves the printing to the caller.
 * reportLines describes the suggestions, cleanedLine the outcome of a clean and treeLine what
 * remains. Titles, reasons, paths and error messages go through escaped, directly or by way of
 * quotedList, so none of them can break a line in two.
 */
#include "model/state/CommandLineReport.h"

#include "model/scan/Fmt.h"
#include "model/scan/FileNode.h"

#include <QUrl>

namespace korvane::CommandLineReport {

QString homeRelative(const QString& path, const QString& home)
{
    if (path == home)
        return QStringLiteral("~");
    // The added slash keeps sibling folders out: with home /home/al, /home/alba/x stays unchanged,
    // while /home/al/x loses its first eight characters and becomes ~/x.
    if (path.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

// Goes through UTF-16 units; surrogate halves reach the default branch and are copied in order, so
// characters stored as pairs survive.
QString escaped(const QString& text, bool inQuotes)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
            out += inQuotes ? QStringLiteral("\\\"") : QStringLiteral("\"");
            break;
        // Doubled so that a real backslash followed by n reads differently from an escaped
        // newline.
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case 0: out += QStringLiteral("\\0"); break;
        default:
            // Other controls, and the separators some readers split lines at.
            if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line
                || c.category() == QChar::Separator_Paragraph)
                out += QStringLiteral("\\u{%1}").arg(c.unicode(), 0, 16);
            else
                out += c;
        }
    }
    return out;
}

QString quotedList(const QStringList& items)
{
    QStringList quoted;
    for (const QString& item : items)
        quoted << QLatin1Char('"') + escaped(item, true) + QLatin1Char('"');
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Reads each suggestion's node, so the tree must stay readable during the call. effectiveAction
// must hold a function as soon as one suggestion has a node.
QStringList reportLines(const std::optional<QString>& error, const std::optional<QString>& summary,
                        const QList<Suggestion>& suggestions, const QSet<QUuid>& selected,
                        const std::function<CleanAction(const Suggestion&)>& effectiveAction, const QString& home)
{
    QStringList lines;
    if (error)
        lines << QStringLiteral("AI ERROR: ") + escaped(*error);
    // An absent and an empty summary both give a dash, so this line is there either way.
    lines << QStringLiteral("SUMMARY: ") + (summary && !summary->isEmpty() ? escaped(*summary) : QStringLiteral("-"));
    for (const Suggestion& s : suggestions) {
        if (!s.node)
            continue;
        // All eight values go in through one arg call, so a %1 inside a title stays plain text.
        lines << QStringLiteral("[%1] [%2] %3 %4 %5 \u2014 %6 {%7} selected=%8")
                     .arg(rawValue(s.verdict), rawValue(effectiveAction(s)),
                          s.source == Suggestion::Source::Ai ? QStringLiteral("ai") : QStringLiteral("rule"),
                          Fmt::bytes(s.node->size), escaped(s.title), escaped(s.reason),
                          escaped(homeRelative(s.node->path(), home)),
                          selected.contains(s.id) ? QStringLiteral("true") : QStringLiteral("false"));
    }
    return lines;
}

QString cleanedLine(const CleanResult& result, const QStringList& leftOut)
{
    QStringList trashed;
    for (const QUrl& url : result.trashed)
        trashed << url.fileName();
    QString line = QStringLiteral("CLEANED: freed %1, trashed %2, errors %3")
                       .arg(Fmt::bytes(result.freed), quotedList(trashed), quotedList(result.errors));
    // Formatted separately and then appended, so percent signs in names already in the line are
    // not taken for markers.
    if (!leftOut.isEmpty())
        line += QStringLiteral(", left out %1 (emptying the Trash and moves that need the administrator password "
                               "are done only in the window, after a review)")
                    .arg(quotedList(leftOut));
    return line;
}

bool leftOutOfCommandLineClean(CleanAction action)
{
    // An action not named here gives false, including one added to the enum later.
    return action == CleanAction::EmptyTrash || action == CleanAction::AdminTrash;
}

QString treeLine(int64_t rootSize, int suggestionsLeft)
{
    return QStringLiteral("TREE NOW: %1, suggestions left %2").arg(Fmt::bytes(rootSize)).arg(suggestionsLeft);
}

}  // namespace korvane::CommandLineReport
