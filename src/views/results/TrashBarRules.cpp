/*
 * Builds the Trash bar's texts and works out how many chips fit, from the arguments passed in and
 * with no widget involved. Texts that may be absent come back as optionals, so "show nothing"
 * differs from an empty string. The pill's width arrives as a function because it depends on the
 * number of chips left out, which changes with each chip tried.
 */
#include "views/results/TrashBarRules.h"

#include "model/scan/FileNode.h"
#include "model/scan/Fmt.h"


namespace korvane::TrashBarRules {

QString emptyText(bool unreadable)
{
    if (unreadable)
        return QStringLiteral("Drag files or folders here to move them to the Trash (it's locked, so what's in it "
                              "can't be shown)");
    return QStringLiteral("Drag files or folders here to move them to the Trash");
}

QString summary(const QList<TrashItem>& items)
{
    int64_t sum = 0;
    // An item without a node adds 0 bytes but still counts as an item.
    for (const TrashItem& item : items)
        sum += item.node ? item.node->size : 0;
    const qsizetype n = items.size();
    return QString::number(n) + (n == 1 ? QStringLiteral(" item") : QStringLiteral(" items")) + QStringLiteral(" · ")
           + Fmt::bytes(sum);
}

std::optional<QString> status(bool cleaning, const QString& cleanStatus, bool checking)
{
    // Cleaning wins when both flags are set.
    if (cleaning)
        return cleanStatus.isEmpty() ? QStringLiteral("Working…") : cleanStatus;
    if (checking)
        return QStringLiteral("Checking the Trash…");
    return std::nullopt;
}

QString reviewLabel(bool cleaning, const QString& cleanStatus)
{
    // Relies on the status text's wording: another prefix leaves the normal label.
    if (cleaning && cleanStatus.startsWith(QStringLiteral("Emptying")))
        return QStringLiteral("Emptying…");
    return QStringLiteral("Review & Empty Trash…");
}

std::optional<QString> more(int count)
{
    if (count <= kChips)
        return std::nullopt;
    return moreText(count - kChips);
}

QString moreText(int hidden)
{
    return QStringLiteral("+%1 more").arg(hidden);
}

int chipsThatFit(const QList<int>& chipWidths, int total, int width, int gap,
                 const std::function<int(int hidden)>& pillWidth)
{
    int shown = int(chipWidths.size());
    // With widths 50, 50, 50, gap 10, total 5 and a 40 wide pill, needed(3) is 220, needed(2) 160
    // and needed(1) 100, so a width of 150 shows one chip.
    const auto needed = [&](int n) {
        int w = 0;
        for (int i = 0; i < n; ++i)
            w += chipWidths.at(i) + gap;
        const int hidden = total - n;
        return hidden > 0 ? w + pillWidth(hidden) : w - (n > 0 ? gap : 0);
    };
    while (shown > 0 && needed(shown) > width)
        --shown;
    return shown;
}

QString chipTooltip(const TrashItem& item, const std::optional<std::pair<Risk, QString>>& check)
{
    if (check && check->first != Risk::Ok)
        return check->second;
    return QStringLiteral("In the Trash since ") + Fmt::dateAndTime(item.added);
}

}  // namespace korvane::TrashBarRules
