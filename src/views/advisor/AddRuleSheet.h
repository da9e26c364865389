#pragma once
// "Add a rule": the person says in a sentence what to always keep or always
// clean; the AI reads it as a rule, the sheet previews what the rule does
// (and, for a clean rule, what it matches in this scan) and saves it. A
// clean rule that would reach too far is refused before it can be saved.
// Opened from the Clean Up tab and the settings' Rules tab; 480 wide.
#include "views/style/Sheet.h"

class QPushButton;

namespace korvane {

class AddRuleModel;
class AppState;
class MultilineInput;

class AddRuleSheet : public Sheet {
    Q_OBJECT
public:
    static constexpr int kWidth = 480;
    AddRuleSheet(AppState& app, QWidget* parent = nullptr);

    AddRuleModel& model() const { return *m_model; }
    MultilineInput* input() const { return m_input; }
    QPushButton* primary() const { return m_primary; }
    // Every text the sheet's changing part shows (tests).
    QStringList shownTexts() const;

private:
    void refresh();
    void primaryPressed();

    AppState& m_app;
    AddRuleModel* m_model;
    MultilineInput* m_input = nullptr;
    QWidget* m_dynamic = nullptr;
    QPushButton* m_primary = nullptr;
};

}  // namespace korvane
