#include "views/charts/ChartTexts.h"

#include "model/scan/Fmt.h"

namespace korvane {

namespace {
QString quoted(const QString& name)
{
    return QStringLiteral("\u201C") + name + QStringLiteral("\u201D");
}
}  // namespace

CenterLabelText centerLabelText(const FileNode* focus, const FileNode* hovered, const SunSegment* rest,
                                const QLocale& locale)
{
    CenterLabelText out;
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
    if (!hovered && focus->parent) {
        out.extra = CenterLabelText::Extra::UpArrow;
    } else if (node->isDirectory()) {
        out.extra = CenterLabelText::Extra::FileCount;
        out.extraText = locale.toString(qlonglong(node->fileCount)) + QStringLiteral(" files");
    }
    return out;
}

std::vector<ChartMenuEntry> chartMenuEntries(const FileNode* hovered, const FileNode* focus, bool offerGoUp)
{
    std::vector<ChartMenuEntry> out;
    if (hovered && !hovered->isSynthetic()) {
        const QString name = quoted(hovered->name());
        out.push_back({ChartMenuEntry::Kind::Reveal, QStringLiteral("Show ") + name + QStringLiteral(" in Finder")});
        out.push_back(
            {ChartMenuEntry::Kind::Collect, QStringLiteral("Add ") + name + QStringLiteral(" to delete list")});
    }
    if (offerGoUp && focus && focus->parent) {
        out.push_back({ChartMenuEntry::Kind::Separator, QString()});
        out.push_back({ChartMenuEntry::Kind::GoUp, QStringLiteral("Go Up")});
    }
    return out;
}

}  // namespace korvane
