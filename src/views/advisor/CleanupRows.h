#pragma once
// The activity tray's row of a folder that grew fast, and the explanation
// popover the advisor's rows open ("What is this?"). The row holds only its
// growth entry; every action goes to the application state. (The Clean Up
// list's rows are painted by CleanupRowDelegate.) Main thread only.
#include "model/cleanup/Suggestion.h"
#include "model/guards/SizeSnapshot.h"

#include <QFrame>
#include <QPointer>

class QPushButton;

namespace korvane {

class AppState;
class Popover;

// Opens "What is this?" for a node in a popover anchored to `anchor`.
void openExplanation(AppState& app, FileNode* node, QWidget* anchor);
// The same, anchored to a rectangle (global) of a painted row; the popover
// belongs to `window`.
void openExplanationAt(AppState& app, FileNode* node, const QRect& anchorGlobal, QWidget* window);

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

}  // namespace korvane
