/*
 * Works out where the tour's hole and card go and what each step says, without holding state or
 * touching widgets. The rectangle from hole() is what cardOrigin() expects, both in overlay
 * coordinates with the origin at the top left. The step functions rely on TourStep running from 0
 * to 2 with Tabs last, so a new step affects the count, the range check and the tests for Tabs.
 */
#include "views/tour/TourModel.h"

#include <algorithm>

namespace korvane::tour {

QRectF hole(const QRectF& target, const QSizeF& overlay)
{
    // A target at x = 0 grows to -4 and is cut back to 3, so the ring around it stays on screen. A
    // target wholly outside the overlay gives an empty rectangle.
    const QRectF grown = target.adjusted(-4, -4, 4, 4);
    const QRectF inside = QRectF(QPointF(0, 0), overlay).adjusted(3, 3, -3, -3);
    return grown.intersected(inside);
}

QPointF cardOrigin(const QRectF& r, const QSizeF& overlay)
{
    const qreal W = overlay.width();
    const qreal H = overlay.height();
    // Centres the card on the hole but keeps 12 px free at the sides: a hole centred at x = 100
    // would put it at -50, so it starts at 12.
    const qreal xBelow = std::min<qreal>(W - kCardWidth - kMargin, std::max<qreal>(r.center().x() - kCardWidth / 2.0, kMargin));
    if (H >= r.bottom() + kMargin + kCardPlacementHeight)
        return {xBelow, r.bottom() + kMargin};
    const qreal ySide = std::min<qreal>(H - kCardPlacementHeight - kMargin, std::max<qreal>(r.top() + 40, kMargin));
    if (W >= r.right() + kMargin + kCardWidth)
        return {r.right() + kMargin, ySide};
    if (r.left() - kMargin - kCardWidth >= 0)
        return {r.left() - kMargin - kCardWidth, ySide};
    // Reached when the hole fills most of the overlay. For a hole from 3 to 697 in a 1000 x 700
    // overlay, the card goes to y = 697 - 170 - 12 = 515.
    return {xBelow, std::max<qreal>(r.bottom() - kCardPlacementHeight - kMargin, kMargin)};
}

StepText stepText(TourStep step)
{
    switch (step) {
    case TourStep::Map:
        return {QStringLiteral("This is your disk"),
                QStringLiteral("Each shape is a folder. The bigger it is, the more space it takes. Click one to look "
                               "inside.")};
    case TourStep::Overview:
        return {QStringLiteral("Start here"),
                QStringLiteral("The Overview sums up what takes your space and points out the biggest wins, in plain "
                               "words.")};
    case TourStep::Tabs:
        break;
    }
    // The Tabs text sits after the switch so that every path returns a value.
    return {QStringLiteral("You decide what goes"),
            QStringLiteral("Each tab is one way to free space. Nothing is removed without your OK, and nothing is "
                           "deleted for good: your files move to the Trash first, also when shrinking, so you can put "
                           "them back until you empty it.")};
}

QString counter(TourStep step)
{
    return QString::number(int(step) + 1) + QStringLiteral(" of 3");
}

QString primaryTitle(TourStep step)
{
    return step == TourStep::Tabs ? QStringLiteral("Got it") : QStringLiteral("Next");
}

bool showsSkip(TourStep step)
{
    return step != TourStep::Tabs;
}

std::optional<TourStep> stepFromRaw(int raw)
{
    // Checked before the cast, so a number without a matching step never becomes a TourStep.
    if (raw < 0 || raw > 2)
        return std::nullopt;
    return TourStep(raw);
}

}  // namespace korvane::tour
