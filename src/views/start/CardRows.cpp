/*
 * Rebuilds the card rows from scratch on each call, first emptying the given layout and then
 * filling it again.
 */
#include "views/start/CardRows.h"

#include "views/start/StartModel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace korvane::CardRows {

void arrange(QVBoxLayout* rows, const QList<QWidget*>& cards, int k)
{
    k = std::max(k, 1);
    while (QLayoutItem* item = rows->takeAt(0)) {
        if (QLayout* row = item->layout()) {
            // Deleting a layout item leaves its widget alive.
            while (QLayoutItem* inner = row->takeAt(0))
                delete inner;
        }
        delete item;
    }
    // Five cards with k = 2 start rows at 0, 2 and 4.
    for (qsizetype s = 0; s < cards.size(); s += k) {
        auto* row = new QHBoxLayout;
        row->setSpacing(StartModel::kCardSpacing);
        row->addStretch(1);
        for (qsizetype i = s; i < std::min<qsizetype>(s + k, cards.size()); ++i)
            row->addWidget(cards[i]);
        row->addStretch(1);
        rows->addLayout(row);
    }
}

}  // namespace korvane::CardRows
