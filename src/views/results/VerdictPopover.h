#pragma once
// The content of the verdict popover: the item, how safe a cleanup is and
// who judged it, why, the item actions and the way to the full explanation.
// `open(…)` shows it in a Popover anchored at a rectangle of a row.
#include <QWidget>
#include <functional>
#include <memory>

namespace korvane {

class AppState;
class FileNode;
class Popover;
struct ResultsActions;

class VerdictPopover : public QWidget {
    Q_OBJECT
public:
    VerdictPopover(AppState& state, std::shared_ptr<ResultsActions> actions, FileNode* node,
                   std::function<void()> close, QWidget* parent = nullptr);

    // A popover with this content, arrow on the anchor's trailing edge.
    static Popover* open(AppState& state, std::shared_ptr<ResultsActions> actions, FileNode* node,
                         const QRect& anchorGlobal, QWidget* parent);
    static constexpr int kWidth = 360;

Q_SIGNALS:
    void fullRequested();

private:
    void rebuild();
    AppState& m_state;
    std::shared_ptr<ResultsActions> m_actions;
    FileNode* m_node;
    std::function<void()> m_close;
    QWidget* m_body = nullptr;
};

}  // namespace korvane
