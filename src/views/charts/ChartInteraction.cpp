#include "views/charts/ChartInteraction.h"

#include "views/charts/ChartTexts.h"

#include <QApplication>
#include <QDrag>
#include <QMouseEvent>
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

void ChartPress::press(const QMouseEvent& event)
{
    if (event.button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_pos = event.position();
}

bool ChartPress::startsDrag(const QMouseEvent& event)
{
    if (!m_pressed || !(event.buttons() & Qt::LeftButton) ||
        (event.position() - m_pos).manhattanLength() < QApplication::startDragDistance())
        return false;
    m_pressed = false;
    return true;
}

bool ChartPress::clicks(const QMouseEvent& event)
{
    if (event.button() != Qt::LeftButton || !m_pressed)
        return false;
    m_pressed = false;
    return true;
}

namespace {
constexpr int kChartSettleMs = 120;
}

ResizeSettle::ResizeSettle(QWidget* owner)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kChartSettleMs);
    QObject::connect(&m_timer, &QTimer::timeout, owner, [this, owner] {
        m_settling = false;
        owner->update();
    });
}

void ResizeSettle::resized(QSize size, bool hasPicture, QSize pictureSize)
{
    // Qt may repeat a resize to the same size (pending events); only a new
    // size starts the wait.
    if (size == m_lastSize)
        return;
    m_lastSize = size;
    if (hasPicture && size != pictureSize) {
        m_settling = true;
        m_timer.start();
    }
}

}  // namespace korvane
