#include "model/state/CommandLineReport.h"

#include "model/scan/Fmt.h"
#include "model/scan/FileNode.h"

#include <QUrl>

namespace korvane::CommandLineReport {

QString homeRelative(const QString& path, const QString& home)
{
    if (path == home)
        return QStringLiteral("~");
    if (path.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

QString quotedList(const QStringList& items)
{
    QStringList quoted;
    for (const QString& item : items) {
        QString q = QStringLiteral("\"");
        for (const QChar c : item) {
            switch (c.unicode()) {
            case '"': q += QStringLiteral("\\\""); break;
            case '\\': q += QStringLiteral("\\\\"); break;
            case '\n': q += QStringLiteral("\\n"); break;
            case '\r': q += QStringLiteral("\\r"); break;
            case '\t': q += QStringLiteral("\\t"); break;
            case 0: q += QStringLiteral("\\0"); break;
            default:
                if (c.category() == QChar::Other_Control)
                    q += QStringLiteral("\\u{%1}").arg(c.unicode(), 0, 16);
                else
                    q += c;
            }
        }
        quoted << q + QLatin1Char('"');
    }
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QStringList reportLines(const std::optional<QString>& error, const std::optional<QString>& summary,
                        const QList<Suggestion>& suggestions, const QSet<QUuid>& selected,
                        const std::function<CleanAction(const Suggestion&)>& effectiveAction, const QString& home)
{
    QStringList lines;
    if (error)
        lines << QStringLiteral("AI ERROR: ") + *error;
    lines << QStringLiteral("SUMMARY: ") + (summary && !summary->isEmpty() ? *summary : QStringLiteral("-"));
    for (const Suggestion& s : suggestions) {
        if (!s.node)
            continue;
        lines << QStringLiteral("[%1] [%2] %3 %4 %5 \u2014 %6 {%7} selected=%8")
                     .arg(rawValue(s.verdict), rawValue(effectiveAction(s)),
                          s.source == Suggestion::Source::Ai ? QStringLiteral("ai") : QStringLiteral("rule"),
                          Fmt::bytes(s.node->size), s.title, s.reason, homeRelative(s.node->path(), home),
                          selected.contains(s.id) ? QStringLiteral("true") : QStringLiteral("false"));
    }
    return lines;
}

QString cleanedLine(const CleanResult& result)
{
    QStringList trashed;
    for (const QUrl& url : result.trashed)
        trashed << url.fileName();
    return QStringLiteral("CLEANED: freed %1, trashed %2, errors %3")
        .arg(Fmt::bytes(result.freed), quotedList(trashed), quotedList(result.errors));
}

QString treeLine(int64_t rootSize, int suggestionsLeft)
{
    return QStringLiteral("TREE NOW: %1, suggestions left %2").arg(Fmt::bytes(rootSize)).arg(suggestionsLeft);
}

}  // namespace korvane::CommandLineReport
