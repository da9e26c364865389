#pragma once
// The three add-ons Korvane ships as examples, and the memory of their AI
// reviews (user default "exampleReviews"), attached again while an
// example's code is unchanged.
#include "model/addons/Addon.h"

#include <QList>

namespace korvane::AddonExamples {

const Addon& colorByAge();
const Addon& unity();
const Addon& screenshots();
// The three, each with its remembered review when that review is of its current code.
QList<Addon> all();
// Remembers an example's review; nothing happens without one.
void cacheReview(const Addon& example);

}  // namespace korvane::AddonExamples
