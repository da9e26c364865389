/*
 * Makes a flat frame line, fixed at one pixel high and inked from the palette's Mid role.
 */
#include "views/style/Divider.h"

#include <QFrame>

namespace korvane {

QFrame* hairline(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

}  // namespace korvane
