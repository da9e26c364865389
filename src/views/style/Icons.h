// Symbols by name ("trash", "checkmark.circle.fill", …, the names every view
// and the add-ons already use): drawn
// by us as one-colour SVGs in :/icons/, else taken from the desktop icon theme,
// and tinted to any colour. Rendered pixmaps are kept in a bounded cache keyed
// by name, size, colour and pixel ratio; a scheme change empties it.
//
// Main thread only (drawAhead's drawing runs on a worker of its own).
#pragma once

#include "views/style/Theme.h"

#include <QIcon>
#include <QPixmap>
#include <QStringList>

class QWidget;

namespace korvane::Icons {

// The symbol tinted with `color`, `px` logical pixels square, at the screen's
// pixel ratio. Never null: an unknown name gives a transparent pixmap.
QPixmap pixmap(const QString& name, int px, const QColor& color, qreal devicePixelRatio = 0);

// The symbol as an icon for item views and buttons: `token`'s colour
// normally, the fill text colour when selected (on the accent selection) and
// text3 when disabled. Made from the current scheme: rebuild it (or use bind)
// after schemeChanged.
QIcon icon(const QString& name, int px, Token token);

// Shows the symbol on a button (icon) or label (pixmap) in `token`'s colour
// and redraws it whenever the scheme changes. Binding again replaces the
// earlier binding.
void bind(QWidget* widget, const QString& name, int px, Token token);
// The symbol bound to the widget, or empty.
QString boundSymbol(const QWidget* widget);

// True when the project ships an SVG for the name.
bool hasSymbol(const QString& name);
// The desktop theme icon used when no SVG exists; empty when there is none.
QString fallbackFor(const QString& name);
// Every symbol the shared components and early views use.
QStringList designSymbols();

// A symbol at a size in logical pixels.
struct Sized {
    QString name;
    int px = 0;
};
// Draws the shapes of `symbols` that we ship as SVG, at the screen's pixel
// ratio, on a worker, so the first screen finds them drawn while the
// window's start does other work; the first use of one of them waits for the
// drawing if it isn't done. Call once the application object exists.
void drawAhead(const QList<Sized>& symbols);

void clearCache();
int cacheCount();
// The drawn shapes held, as "name|side in device pixels" (for checks).
QStringList drawnShapes();

}  // namespace korvane::Icons
