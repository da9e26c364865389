#pragma once
// Pointer behaviour both chart views share: dragging an item out and the
// context menu.
#include "views/charts/ChartHost.h"

#include <QPoint>

class QMimeData;
class QWidget;

namespace korvane {

// The drag payload of a chart item: its path as text and as a file URL.
// Null (no drag) with nothing hovered or a synthetic item, which has no file.
QMimeData* chartDragData(const FileNode* node);

// Starts a drag of `node` from `source` when it has a payload; returns
// whether one was started. Blocks until the drop like every QDrag.
bool startChartDrag(QWidget* source, const FileNode* node);

// Shows the chart's context menu for `hovered` at `globalPos` and carries
// out the chosen entry through `host`. Nothing is shown when it is empty.
void execChartMenu(QWidget* parent, const QPoint& globalPos, FileNode* hovered, const FileNode* focus,
                   bool offerGoUp, const ChartHost& host);

}  // namespace korvane
