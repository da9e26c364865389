#pragma once
// The Clean Up tab of the results screen's side panel: a header (title, the
// rule count, "Add Rule", the advisor's progress or what can be freed, its
// summary, "Ask AI to check everything"), the list by verdict ("Safe to
// remove", "Your call", what the AI recommends keeping, what the person
// chose to keep) and a footer whose one button cleans what is ticked.
// After keeping an item or removing a rule by a button, the rows that
// arrive in a group slide open with a spring. Keeps only its four display
// flags (and what the last build showed, for that slide); everything else
// is read from the state, and the list is rebuilt (once per event-loop
// turn) when it changes.
// Main thread only.
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <utility>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace korvane {

class AppState;
class SuggestionRow;
struct Suggestion;
enum class Token;

class CleanupPanel : public QWidget {
    Q_OBJECT
public:
    explicit CleanupPanel(AppState& app, QWidget* parent = nullptr);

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

private:
    void scheduleRebuild();
    void rebuildHeader();
    void rebuildList();
    // rebuildList()'s groups; the rows go through the placer.
    struct RowPlacer;
    std::pair<QWidget*, QVBoxLayout*> addGroupHead(QWidget* list, const QString& title, const QString& subtitle,
                                                   Token hue, const QList<Suggestion>& items);
    void addSafeGroup(QVBoxLayout* col, QWidget* list, const QList<Suggestion>& safe, RowPlacer& placer);
    void addCautionGroup(QVBoxLayout* col, QWidget* list, const QList<Suggestion>& caution, RowPlacer& placer);
    void addFolded(QVBoxLayout* col, QWidget* list, const QString& label, const QString& symbol, bool* flag,
                   const std::function<void(QVBoxLayout*, QWidget*)>& fill);
    void rebuildFooter();
    void focusRequested();
    void openAddRule();

    AppState& m_app;
    bool m_showMaybe = true;
    bool m_showKept = false;
    bool m_showKeepers = false;
    bool m_rebuildQueued = false;
    QWidget* m_header = nullptr;
    QVBoxLayout* m_headerLayout = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_list = nullptr;
    QWidget* m_footer = nullptr;
    QVBoxLayout* m_footerLayout = nullptr;
    QPushButton* m_footerButton = nullptr;
    QPushButton* m_askAI = nullptr;
    QPushButton* m_addRule = nullptr;
    // The rows of the last build, by group and suggestion id, and the rule
    // change count it was built at: rows new to a group slide in when a
    // button's rule change caused the rebuild.
    QSet<QString> m_rowKeys;
    int m_ruleChangesSeen = 0;
};

}  // namespace korvane
