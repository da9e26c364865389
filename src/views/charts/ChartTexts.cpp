/*
 * Decides what the sunburst's centre says and breaks its title into lines, with no painting
 * involved. centerLabelText picks the item and formats its texts; wrapCenterTitle then fits the
 * title to a width measured with the caller's font.
 */
#include "views/charts/ChartTexts.h"

#include "model/scan/Fmt.h"

#include <QFontMetricsF>

namespace korvane {

QStringList wrapCenterTitle(const QString& title, const QFontMetricsF& metrics, double width, int maxLines)
{
    const auto fits = [&](const QString& s) { return metrics.horizontalAdvance(s) <= width; };
    const auto cut = [&](const QString& s) { return metrics.elidedText(s, Qt::ElideMiddle, width); };
    const QStringList words = title.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList lines;
    qsizetype next = 0;
    while (next < words.size()) {
        // Tested before anything is placed, so with maxLines 1 the whole title goes straight into
        // one cut line. The limit has to be at least 1 for this test to be reached.
        if (lines.size() == maxLines - 1) {
            // The last line takes what is left, cut in the middle if need be.
            lines << cut(QStringList(words.mid(next)).join(QLatin1Char(' ')));
            break;
        }
        QString line = words[next++];
        if (!fits(line)) {
            lines << cut(line);  // one word wider than the line: never split, cut
            continue;
        }
        while (next < words.size() && fits(line + QLatin1Char(' ') + words[next]))
            line += QLatin1Char(' ') + words[next++];
        lines << line;
    }
    return lines;
}

CenterLabelText centerLabelText(const FileNode* focus, const FileNode* hovered, const SunSegment* rest,
                                const QLocale& locale)
{
    CenterLabelText out;
    // A rest segment wins over both nodes, as it stands for many items and has only a count and a
    // total size.
    if (rest) {
        out.rest = true;
        out.title = locale.toString(qlonglong(rest->restCount)) + QStringLiteral(" smaller objects");
        out.size = Fmt::bytes(rest->restSize);
        return out;
    }
    const FileNode* node = hovered ? hovered : focus;
    if (!node)
        return out;
    out.title = node->hasDisplayTitle() ? node->displayTitle() : node->name();
    out.size = Fmt::bytes(node->size);
    // Without a hovered node, node is focus and so not null here. A focus with a parent gets the
    // arrow even though it is a folder; the file count is left for hovered folders and a focus at
    // the top.
    if (!hovered && focus->parent) {
        out.extra = CenterLabelText::Extra::UpArrow;
    } else if (node->isDirectory()) {
        out.extra = CenterLabelText::Extra::FileCount;
        out.extraText = locale.toString(qlonglong(node->fileCount)) + QStringLiteral(" files");
    }
    return out;
}

}  // namespace korvane
