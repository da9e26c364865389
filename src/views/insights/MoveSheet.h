#pragma once
// Confirms moving the ticked items to one drive or cloud folder, with the
// choice to leave a link in the old place (on at first, never remembered);
// "Move" starts the move job and closes the sheet at once.
#include "model/insights/BigItem.h"
#include "model/insights/Destination.h"
#include "views/style/Sheet.h"

class QCheckBox;

namespace korvane {

class AppState;

class MoveSheet : public Sheet {
    Q_OBJECT
public:
    MoveSheet(AppState& app, const Destination& dest, const QList<BigItem>& items, QWidget* parent);
    QCheckBox* linkChoice() const { return m_link; }
    QString titleText() const { return m_title; }
    QString sentence() const { return m_sentence; }

    // The texts, for a destination and the items' count and total size.
    static QString title(const Destination& dest, int count, int64_t size);
    static QString whatHappens(const Destination& dest);
    static QString linkDetail(const Destination& dest);

private:
    QCheckBox* m_link = nullptr;
    QString m_title;
    QString m_sentence;
};

}  // namespace korvane
