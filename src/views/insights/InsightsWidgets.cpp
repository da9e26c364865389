/*
 * Builds small styled widgets, empties layouts, and folds repeated rebuild requests into one by
 * means of a flag and a zero-delay timer.
 */
#include "views/insights/InsightsWidgets.h"

#include "views/style/Divider.h"
#include "views/style/Icons.h"
#include "views/style/Style.h"

#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTimer>

namespace korvane::InsightsWidgets {

QPushButton* link(const QString& text, TextStyle style, QWidget* parent, Token hue)
{
    auto* b = new QPushButton(text, parent);
    Style::setRole(b, Style::Role::Link, hue);
    b->setFont(Theme::font(style));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QLabel* symbol(const QString& name, int px, Token token, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setFixedSize(px, px);
    Icons::bind(l, name, px, token);
    return l;
}

void clear(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // deleteLater() waits for the event loop, so hiding the widget now keeps it from
            // showing beside the new content.
            w->hide();
            w->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            clear(inner);
        }
        // takeAt() hands the item to the caller. A nested layout is its own item, so it is emptied
        // before this line deletes it.
        delete item;
    }
}

Coalesced::Coalesced(QObject* owner, std::function<void()> rebuild) : m_owner(owner), m_rebuild(std::move(rebuild)) {}

void Coalesced::request()
{
    if (m_queued)
        return;
    m_queued = true;
    QTimer::singleShot(0, m_owner, [this] {
        // Lowered before the call, so a request made during the rebuild queues another pass.
        m_queued = false;
        m_rebuild();
    });
}

}  // namespace korvane::InsightsWidgets
