#pragma once
// Lays the start screen's cards (disks, cloud drives) out in centred rows of
// k, the spacing between cards and rows the start screen's. Main thread.
#include <QList>

class QVBoxLayout;
class QWidget;

namespace korvane::CardRows {

// Takes the old rows of `rows` apart (the cards stay) and puts `cards` back
// in list order, k to a row.
void arrange(QVBoxLayout* rows, const QList<QWidget*>& cards, int k);

}  // namespace korvane::CardRows
