#pragma once
// The Clean Up tab of the results screen's side panel: a header (title, the
// rule count, "Add Rule", the advisor's progress or what can be freed, its
// summary, "Ask AI to check everything"), the list by verdict ("Safe to
// remove", "Your call", what the AI recommends keeping, what the person
// chose to keep) and a footer whose one button cleans what is ticked.
// After keeping an item or removing a rule by a button, the rows that
// arrive in a group slide open with a spring. Keeps only its four display
// flags (and what the last build showed, for that slide); everything else
// is read from the state. The list's rows are made as they scroll into view
// and kept across changes: a change of the state refreshes, once per
// event-loop turn (and at most every kRunRefreshMs while a clean runs),
// only the parts it touches, and only the rows whose item changed.
// Main thread only.
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <utility>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace korvane {

class AINote;
class CoalescedRefresh;
class AppState;
class Label;
class LazyRows;
class SuggestionRow;
struct Suggestion;
enum class Token;

class CleanupPanel : public QWidget {
    Q_OBJECT
public:
    explicit CleanupPanel(AppState& app, QWidget* parent = nullptr);
    ~CleanupPanel() override;

    // While a clean runs, its progress reaches the list at most this often.
    // A refresh during a run remakes the rows that move into the freed
    // place, about a frame's work: four a second show the run going on
    // without taking from it.
    static constexpr int kRunRefreshMs = 250;
    // No row of the list is lower than this (what "in view" is counted in).
    static constexpr int kMinRowHeight = 32;

    // The display flags (tests and screenshots set them).
    bool showMaybe() const { return m_showMaybe; }
    bool showKept() const { return m_showKept; }
    bool showKeepers() const { return m_showKeepers; }
    void setFolds(bool maybe, bool keepers, bool kept);

    // The rows shown now.
    QList<SuggestionRow*> rows() const;
    QPushButton* footerButton() const { return m_footerButton; }
    QPushButton* askAIButton() const { return m_askAI; }
    QPushButton* addRuleButton() const { return m_addRule; }
    // Every text the header and list show now, top to bottom (tests).
    QStringList shownTexts() const;
    // Rebuilds now instead of on the next turn.
    void rebuildNow();
    // Rows sliding into their group after a rule change made by a button.
    int slidingRows() const;
    // Rows made and rows brought up to date since the panel was made (tests).
    int rowConstructions() const;
    int rowUpdates() const;

private:
    // What a change asks to redo; the rest stays as it is.
    enum Part { HeaderPart = 1, ListPart = 2, FooterPart = 4, CountsPart = 8, AllParts = 15 };
    enum GroupKind { SafeGroup, CautionGroup, KeepersGroup, KeptGroup };
    struct Group;

    void scheduleRefresh(int parts);
    void refresh(int parts);
    void rebuildHeader();
    void buildList();
    void refreshList();
    void refreshCounts();
    void growRows();
    Group* addGroup(GroupKind kind);
    Group* makeGroupHead(GroupKind kind, const QString& title, const QString& subtitle, Token hue);
    Group* makeFolded(GroupKind kind, const QString& symbol, bool* flag);
    void makeRows(Group* g, int firstItem);
    void rebuildFooter();
    void focusRequested();
    void openAddRule();

    AppState& m_app;
    bool m_showMaybe = true;
    bool m_showKept = false;
    bool m_showKeepers = false;
    CoalescedRefresh* m_refresh = nullptr;
    QWidget* m_header = nullptr;
    QVBoxLayout* m_headerLayout = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listColumn = nullptr;
    AINote* m_note = nullptr;
    QString m_noteText;
    Label* m_empty = nullptr;
    std::array<std::unique_ptr<Group>, 4> m_groups;
    QWidget* m_footer = nullptr;
    QVBoxLayout* m_footerLayout = nullptr;
    QPushButton* m_footerButton = nullptr;
    QPushButton* m_askAI = nullptr;
    QPushButton* m_addRule = nullptr;
    // The entries of the last refresh, by group and suggestion id, and the
    // rule change count it was made at: rows new to a group slide in when a
    // button's rule change caused the refresh.
    QSet<QString> m_rowKeys;
    int m_ruleChangesSeen = 0;
};

}  // namespace korvane
