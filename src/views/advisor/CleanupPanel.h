#pragma once
// The Clean Up tab of the results screen's side panel: a header (title, the
// rule count, "Add Rule", the advisor's progress or what can be freed, its
// summary, "Ask AI to check everything"), the list by verdict ("Safe to
// remove", "Your call", what the AI recommends keeping, what the person
// chose to keep) and a footer whose one button cleans what is ticked.
// The list is an item view: a model of its entries and a delegate that
// paints them and answers clicks, so it shows its whole length from its
// first paint and draws only the rows in view, however many there are.
// After keeping an item or removing a rule by a button, the rows that
// arrive in a group slide open with a spring. Keeps only its four display
// flags (and what the last build showed, for that slide); everything else
// is read from the state. A change of the state refreshes, once per
// event-loop turn (and at most every kRunRefreshMs while a clean runs),
// only the parts it touches: the list is told which entries left, arrived
// or changed, and a tick only repaints. Main thread only.
#include "views/advisor/CleanupRowDelegate.h"
#include "views/style/RowParts.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

class QLabel;
class QListView;
class QPushButton;
class QVBoxLayout;

namespace korvane {

class CoalescedRefresh;
class AppState;
class CleanupListModel;
class FileNode;
class Label;
struct Suggestion;

class CleanupPanel : public QWidget {
    Q_OBJECT
public:
    explicit CleanupPanel(AppState& app, QWidget* parent = nullptr);
    ~CleanupPanel() override;

    // While a clean runs, its progress reaches the list at most this often.
    static constexpr int kRunRefreshMs = 250;

    // The display flags (tests and screenshots set them).
    bool showMaybe() const { return m_showMaybe; }
    bool showKept() const { return m_showKept; }
    bool showKeepers() const { return m_showKeepers; }
    void setFolds(bool maybe, bool keepers, bool kept);

    QListView* list() const { return m_list; }
    CleanupListModel* listModel() const { return m_model; }
    CleanupRowDelegate* rowDelegate() const { return m_delegate; }
    // Where a part of a row is drawn, in the list's viewport (the row
    // brought into view first); invalid when the row has no such part.
    QRect partRect(int row, CleanupRowDelegate::Hit part);
    // Clicks the middle of a part of a row, as the pointer would.
    bool clickPart(int row, CleanupRowDelegate::Hit part);
    QPushButton* footerButton() const { return m_footerButton; }
    QPushButton* askAIButton() const { return m_askAI; }
    QPushButton* addRuleButton() const { return m_addRule; }
    // Every text the header and list show now, top to bottom (tests).
    QStringList shownTexts() const;
    // Rebuilds now instead of on the next turn.
    void rebuildNow();
    // Rows sliding into their group after a rule change made by a button.
    int slidingRows() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What a change asks to redo; the rest stays as it is.
    enum Part { HeaderPart = 1, ListPart = 2, FooterPart = 4, CountsPart = 8, AllParts = 15 };

    void scheduleRefresh(int parts);
    void refresh(int parts);
    void rebuildHeader();
    void refreshList();
    void refreshCounts();
    void rebuildFooter();
    void focusRequested();
    void openAddRule();
    void clickAt(const QPoint& pos);
    void activate(int row, CleanupRowDelegate::Hit part);
    void pointerAt(const QPoint& pos);
    void slideIn(const QString& key);
    QRect globalPart(int row, CleanupRowDelegate::Hit part);

    AppState& m_app;
    bool m_showMaybe = true;
    bool m_showKept = false;
    bool m_showKeepers = false;
    CoalescedRefresh* m_refresh = nullptr;
    QWidget* m_header = nullptr;
    QVBoxLayout* m_headerLayout = nullptr;
    QListView* m_list = nullptr;
    CleanupListModel* m_model = nullptr;
    CleanupRowDelegate* m_delegate = nullptr;
    QWidget* m_footer = nullptr;
    QVBoxLayout* m_footerLayout = nullptr;
    QPushButton* m_footerButton = nullptr;
    QPushButton* m_askAI = nullptr;
    QPushButton* m_addRule = nullptr;
    FileNode* m_lastHover = nullptr;
    RowClick m_click;
    // The entries of the last refresh (their keys) and the rule change count
    // it was made at: rows new to a group slide in when a button's rule
    // change caused the refresh.
    QSet<QString> m_rowKeys;
    int m_ruleChangesSeen = 0;
};

}  // namespace korvane
