#pragma once
// "What is this?" for one item of the scan: the item's icon, title and size,
// then by its explanation's state a progress line, "Couldn't get an answer."
// with "Try again", or the answer (verdict badge, what it is, why it is
// here, what deleting it does, how to free it safely with an "Open <app>"
// button, and details for experts). Asks for the explanation when shown;
// redraws from the advisor's explanations, so a late answer lands here.
// Shown in a popover by its callers; main thread only.
#include <QWidget>

class QVBoxLayout;

namespace korvane {

class AppState;
class FileNode;

class ExplainView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 380;

    ExplainView(AppState& app, FileNode* node, QWidget* parent = nullptr);

Q_SIGNALS:
    // The view's own "close the popover" (an app was opened).
    void dismissRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();

    AppState& m_app;
    FileNode* m_node;
    QVBoxLayout* m_content = nullptr;
    bool m_asked = false;
};


}  // namespace korvane
