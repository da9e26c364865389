/*
 * Builds a top-level window from a fixed description of its title, size and words, and puts one
 * widget in it, edge to edge: the given content or an empty state.
 */
#include "views/shell/SingleWindow.h"

#include "views/style/EmptyState.h"
#include "views/style/Theme.h"

#include <QVBoxLayout>

namespace korvane {

SingleWindowKind SingleWindowKind::addons()
{
    return {AppWindow::Addons,
            QStringLiteral("Add-ons"),
            QSize(960, 680),
            QStringLiteral("puzzlepiece.extension"),
            QStringLiteral("Add-ons aren't available yet"),
            QStringLiteral("This version of Korvane can't install or run add-ons. Everything else works without them.")};
}

SingleWindowKind SingleWindowKind::googlePhotos()
{
    return {AppWindow::GooglePhotos,
            QStringLiteral("Google Photos"),
            QSize(1000, 760),
            QStringLiteral("photo.on.rectangle"),
            QStringLiteral("Google Photos isn't available yet"),
            QStringLiteral("This version of Korvane can't connect to Google Photos.")};
}

// The null parent makes this a window of its own, so no parent widget deletes it.
SingleWindow::SingleWindow(const SingleWindowKind& kind, QWidget* content) : QWidget(nullptr), m_kind(kind)
{
    setWindowTitle(kind.title);
    setObjectName(rawValue(kind.id));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!content)
        content = new EmptyState(kind.symbol, kind.missingTitle, kind.missingText);
    // The window takes ownership here, so the content is destroyed along with it.
    content->setParent(this);
    layout->addWidget(content);
    resize(kind.size);
}

void bringWindowForward(QWidget* window)
{
    // A plain show() keeps the minimized state, so that state has to be lifted first.
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

void SingleWindow::bringForward()
{
    bringWindowForward(this);
}

}  // namespace korvane
