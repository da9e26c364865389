#pragma once
// The rows of the Clean Up tab: one suggestion (tick or hand or lock, icon,
// title, size, reason, lock note, "What is this?", "Show", "Always keep"),
// one kept item (its rule and "Show again") and the note that the AI check
// did not run; and the activity tray's row of a folder that grew fast. Rows
// hold only their suggestion or growth entry; every action goes to the
// application state. Main thread only.
#include "model/cleanup/Suggestion.h"
#include "model/guards/SizeSnapshot.h"

#include <QFrame>
#include <QPointer>

class QCheckBox;
class QPushButton;

namespace korvane {

class AppState;
class HoverTint;
class Popover;

// Opens "What is this?" for a node in a popover anchored to `anchor`.
void openExplanation(AppState& app, FileNode* node, QWidget* anchor);

class SuggestionRow : public QFrame {
    Q_OBJECT
public:
    SuggestionRow(AppState& app, const Suggestion& s, QWidget* parent = nullptr);
    const Suggestion& suggestion() const { return m_s; }
    QCheckBox* tick() const { return m_tick; }
    // The lock note shown, or empty.
    QString lockNoteText() const { return m_lockNote; }
    QPushButton* adminButton() const { return m_admin; }
    QPushButton* keepButton() const { return m_keep; }
    // Follows the selection (the tick) without rebuilding the row.
    void refreshTick();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    AppState& m_app;
    Suggestion m_s;
    QString m_lockNote;
    HoverTint* m_tint = nullptr;
    QCheckBox* m_tick = nullptr;
    QPushButton* m_admin = nullptr;
    QPushButton* m_keep = nullptr;
};

class KeptRow : public QFrame {
    Q_OBJECT
public:
    KeptRow(AppState& app, const Suggestion& s, QWidget* parent = nullptr);
    // "Your rule: …", or empty when the row shows no rule line.
    QString ruleLineText() const { return m_ruleLine; }
    QPushButton* showAgainButton() const { return m_showAgain; }

private:
    AppState& m_app;
    Suggestion m_s;
    QString m_ruleLine;
    QPushButton* m_showAgain = nullptr;
};

// One folder that grew fast since the last scan, on a light red card: its
// name and growth, its sizes, date and place, and, while the scan holds the
// folder, "What is this?", "Show" and "Stop it growing…" (the last only
// while the prevent sheet is installed).
class GrowthRow : public QFrame {
    Q_OBJECT
public:
    GrowthRow(AppState& app, const Growth& growth, QWidget* parent = nullptr);
    const Growth& growth() const { return m_growth; }
    // Null when the row has no such button.
    QPushButton* explainButton() const { return m_explain; }
    QPushButton* showButton() const { return m_show; }
    QPushButton* stopButton() const { return m_stop; }

private:
    FileNode* folder() const;

    AppState& m_app;
    Growth m_growth;
    QPushButton* m_explain = nullptr;
    QPushButton* m_show = nullptr;
    QPushButton* m_stop = nullptr;
};

// "The AI check didn't run, …" with the reason and "Set up AI…".
class AINote : public QFrame {
    Q_OBJECT
public:
    explicit AINote(const QString& text, QWidget* parent = nullptr);
};

}  // namespace korvane
