#pragma once
// The onboarding tour's geometry and texts as plain functions: the clear
// hole around the target, where the card goes, and each step's words.
#include "model/state/StateTypes.h"

#include <QPoint>
#include <QRectF>
#include <QString>
#include <optional>

namespace korvane::tour {

inline constexpr int kCardWidth = 300;
inline constexpr int kCardPlacementHeight = 170;  // only for placing; the card is as tall as its text
inline constexpr int kMargin = 12;

// The target grown by 4, cut back to 3 inside the overlay.
QRectF hole(const QRectF& target, const QSizeF& overlay);
// The card's top-left corner: below the hole, else right of it, else left,
// else over its lower part.
QPointF cardOrigin(const QRectF& hole, const QSizeF& overlay);

struct StepText {
    QString title;
    QString text;
};
StepText stepText(TourStep step);
// "1 of 3" … "3 of 3".
QString counter(TourStep step);
// "Next" on the first two steps, "Got it" on the last.
QString primaryTitle(TourStep step);
bool showsSkip(TourStep step);
// Steps by number: 0 map, 1 overview, 2 tabs, anything else none.
std::optional<TourStep> stepFromRaw(int raw);

}  // namespace korvane::tour
