#pragma once
// The settings window's Rules tab: the person's keep and clean rules, each
// with its summary, its pattern (as written, without the escaping
// backslashes) and a delete button, or "No rules yet"; and "Add a rule…",
// which opens the add-rule sheet. Follows the rules as they change
// anywhere. Main thread only.
#include "model/cleanup/UserRule.h"

#include <QWidget>

class QPushButton;
class QVBoxLayout;

namespace korvane {

class AppState;

// The pattern line of a rule: backslashes removed, then " · older than N
// days" for a minimum age.
QString rulePatternLine(const UserRule& rule);

class RulesSettings : public QWidget {
    Q_OBJECT
public:
    explicit RulesSettings(AppState& app, QWidget* parent = nullptr);

    QPushButton* addButton() const { return m_add; }
    // The delete buttons, one per shown rule, in order.
    QList<QPushButton*> deleteButtons() const;
    bool showsEmptyState() const;
    // Every text the list shows now (tests).
    QStringList shownTexts() const;

private:
    void rebuild();

    AppState& m_app;
    QVBoxLayout* m_list = nullptr;
    QPushButton* m_add = nullptr;
};

}  // namespace korvane
