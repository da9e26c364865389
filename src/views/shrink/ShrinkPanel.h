#pragma once
// The side panel's Shrink tab: the title, the chosen part's intro line, a
// picker bound to the state's shrinkTab, and the chosen part below. For now
// it offers the parts that exist: Folders and Duplicates (the media parts
// join when they are built). Main thread.
#include <QWidget>

class QStackedWidget;

namespace korvane {

class AppState;
class Label;
class Segmented;

class ShrinkPanel : public QWidget {
    Q_OBJECT
public:
    explicit ShrinkPanel(AppState& state, QWidget* parent = nullptr);
    Segmented* picker() const { return m_picker; }
    QString intro() const;
    // The intro line of a part (the duplicates one also by scan kind).
    static QString introFor(bool duplicates, bool cloud);

private:
    void follow();

    AppState& m_state;
    Segmented* m_picker = nullptr;
    Label* m_intro = nullptr;
    QStackedWidget* m_parts = nullptr;
};

}  // namespace korvane
