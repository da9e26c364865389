#include "views/charts/ChartInteraction.h"

#include "views/charts/ChartTexts.h"

#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace korvane {

QMimeData* chartDragData(const FileNode* node)
{
    if (!node || node->isSynthetic())
        return nullptr;
    auto* data = new QMimeData;
    const QString path = node->path();
    data->setText(path);
    data->setUrls({QUrl::fromLocalFile(path)});
    return data;
}

bool startChartDrag(QWidget* source, const FileNode* node)
{
    QMimeData* data = chartDragData(node);
    if (!data)
        return false;
    auto* drag = new QDrag(source);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
    return true;
}

void execChartMenu(QWidget* parent, const QPoint& globalPos, FileNode* hovered, const FileNode* focus,
                   bool offerGoUp, const ChartHost& host)
{
    const std::vector<ChartMenuEntry> entries = chartMenuEntries(hovered, focus, offerGoUp);
    if (entries.empty())
        return;
    QMenu menu(parent);
    for (const ChartMenuEntry& e : entries) {
        switch (e.kind) {
        case ChartMenuEntry::Kind::Separator:
            menu.addSeparator();
            break;
        case ChartMenuEntry::Kind::Reveal:
            QObject::connect(menu.addAction(e.text), &QAction::triggered, &menu, [host, hovered] {
                if (host.reveal)
                    host.reveal(hovered);
            });
            break;
        case ChartMenuEntry::Kind::Collect:
            QObject::connect(menu.addAction(e.text), &QAction::triggered, &menu, [host, hovered] {
                if (host.collect)
                    host.collect(hovered);
            });
            break;
        case ChartMenuEntry::Kind::GoUp:
            QObject::connect(menu.addAction(e.text), &QAction::triggered, &menu, [host] {
                if (host.goUp)
                    host.goUp();
            });
            break;
        }
    }
    menu.exec(globalPos);
}

}  // namespace korvane
