#pragma once
// Small building blocks the insights views share: a link-style button in a
// type style, a symbol in a colour token, emptying a layout
// before it is filled again, and a coalesced rebuild of a panel's content.
#include "views/style/Theme.h"

#include <QString>
#include <functional>

class QFrame;
class QLabel;
class QLayout;
class QPushButton;
class QObject;
class QWidget;

namespace korvane::InsightsWidgets {

QPushButton* link(const QString& text, TextStyle style, QWidget* parent, Token hue = Token::accent);
QLabel* symbol(const QString& name, int px, Token token, QWidget* parent);
void clear(QLayout* layout);

// Runs `rebuild` once on the next turn of the event loop however often it
// is asked for before then.
class Coalesced {
public:
    Coalesced(QObject* owner, std::function<void()> rebuild);
    void request();

private:
    QObject* m_owner;
    std::function<void()> m_rebuild;
    bool m_queued = false;
};

}  // namespace korvane::InsightsWidgets
