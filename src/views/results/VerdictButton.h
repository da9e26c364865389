#pragma once
// The small verdict mark placed in an item's row: how safe a cleanup of the
// node is, as the advisor judged it (safe, your call, keep). While the
// advisor holds no verdict for the node the button is hidden and takes no
// room. A click opens the node's verdict popover beside it; a second click
// while it is open does not open another.
//
// Main thread. Follows the advisor's `flagged` on its own.
#include <QPointer>
#include <QPushButton>
#include <memory>

namespace korvane {

class AppState;
class FileNode;
class Popover;
struct ResultsActions;

class VerdictButton : public QPushButton {
    Q_OBJECT
public:
    // `actions` default to ResultsActions::defaults(state).
    VerdictButton(AppState& state, FileNode* node, std::shared_ptr<ResultsActions> actions = {},
                  QWidget* parent = nullptr);

    // The symbol shown, empty while hidden (tests, screenshots).
    QString symbol() const { return m_symbol; }
    // The open popover, if any.
    Popover* popover() const;
    // Opens the verdict popover (or gives the one already open).
    Popover* openPopover();

private:
    void sync();

    AppState& m_state;
    FileNode* m_node;
    std::shared_ptr<ResultsActions> m_actions;
    QString m_symbol;
    QPointer<Popover> m_popover;
};

}  // namespace korvane
