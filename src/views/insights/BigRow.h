#pragma once
// One entry of the "Worth a Look" list: its tick, icon, name and size, kind
// and age (orange past a year), the AI's leftover reason, its cloud state,
// and four links (explain it, show it in the chart, show it in the file
// manager, always keep it). The row follows the shared hovered node.
#include "model/insights/BigItem.h"

#include <QWidget>

class QCheckBox;
class QPushButton;

namespace korvane {

class AppState;

class BigRow : public QWidget {
    Q_OBJECT
public:
    BigRow(AppState& app, const BigItem& item, QWidget* parent = nullptr);
    const BigItem& item() const { return m_item; }
    QCheckBox* tick() const { return m_tick; }
    // Matches the tick to the state's selection and the in-use lock.
    void sync();
    QStringList texts() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void explain();
    AppState& m_app;
    BigItem m_item;
    QCheckBox* m_tick = nullptr;
    bool m_tinted = false;
};

}  // namespace korvane
