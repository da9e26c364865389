/*
 * Keeps the cloud cards and the guide popover in step with AppState. A change of cloudDrives runs
 * rebuild(), which makes new cards, hands the connected services to the guide list if one is up,
 * and lays the cards out; a resize lays them out again only when the number per row changes.
 * showGuide() builds the popover and its list on demand, from the link or a CloudGuide
 * notification, and both are dropped when the popover closes. m_openGuide outlives them and seeds
 * the next list.
 */
#include "views/cloud/CloudDrivesRow.h"

#include "model/cloud/CloudState.h"
#include "model/state/AppState.h"
#include "model/state/InAppNotifications.h"
#include "views/cloud/CloudCard.h"
#include "views/cloud/CloudGuideList.h"
#include "views/start/CardRows.h"
#include "views/start/StartModel.h"
#include "views/style/Popover.h"
#include "views/style/Style.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane {

QString CloudDrivesRow::linkTitle(bool hasDrives)
{
    return hasDrives ? QStringLiteral("Connect cloud storage\u2026")
                     : QStringLiteral("Google Drive, iCloud, BeeStation or Google Photos full? Connect cloud storage\u2026");
}

QList<QList<CloudDrive>> CloudDrivesRow::rows(const QList<CloudDrive>& drives, int k)
{
    // Without the floor of 1, a k of 0 would leave i where it is and the loop would never end.
    // Seven drives with k = 3 start rows at 0, 3 and 6 and give rows of 3, 3 and 1; no drives give
    // no rows.
    k = std::max(k, 1);
    QList<QList<CloudDrive>> out;
    for (qsizetype i = 0; i < drives.size(); i += k)
        out.append(drives.mid(i, k));
    return out;
}

CloudDrivesRow::CloudDrivesRow(AppState& app, QWidget* parent) : QWidget(parent), m_app(app)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_cardBlock = new QWidget(this);
    m_rows = new QVBoxLayout(m_cardBlock);
    m_rows->setContentsMargins(StartModel::kBlockSideMargin, 0, StartModel::kBlockSideMargin, 0);
    m_rows->setSpacing(StartModel::kCardSpacing);
    // The rows follow the width the row is given (resizeEvent), never the
    // other way round: a row of five must not hold the window wide.
    m_cardBlock->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(m_cardBlock);

    m_link = new QPushButton(this);
    Style::setRole(m_link, Style::Role::Link);
    m_link->setFont(Theme::font(TextStyle::callout));
    m_link->setCursor(Qt::PointingHandCursor);
    m_link->setAutoDefault(false);
    connect(m_link, &QPushButton::clicked, this, &CloudDrivesRow::showGuide);
    column->addWidget(m_link, 0, Qt::AlignHCenter);

    connect(&app, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        if (which == &m_app.cloud().cloudDrives)
            rebuild();
    });
    connect(&InAppNotifications::instance(), &InAppNotifications::posted, this,
            [this](InAppEvent event, const QVariantMap& info) {
                if (event != InAppEvent::CloudGuide)
                    return;
                // Only a text names a guide; anything else opens the list as it is.
                const QVariant object = info.value(QStringLiteral("object"));
                m_openGuide = object.typeId() == QMetaType::QString ? std::optional<QString>(object.toString())
                                                                    : std::nullopt;
                // With this as the context, the timer does nothing if the widget is destroyed
                // first. Visibility is tested when it fires, so a start screen left in the
                // meantime gets no popover.
                QTimer::singleShot(kGuideDelayMs, this, [this] {
                    if (isVisible())
                        showGuide();
                });
            });
    rebuild();
}

QSet<QString> CloudDrivesRow::connectedServices() const
{
    QSet<QString> services;
    for (const CloudDrive& d : m_app.cloud().cloudDrives())
        services.insert(d.service);
    return services;
}

void CloudDrivesRow::rebuild()
{
    // The old cards go at once and the list is emptied before new ones are made, so m_cards keeps
    // no pointer to a deleted card.
    qDeleteAll(m_cards);
    m_cards.clear();
    const QList<CloudDrive> drives = m_app.cloud().cloudDrives();
    for (const CloudDrive& d : drives)
        m_cards.append(new CloudCard(m_app, d, m_cardBlock));
    m_cardBlock->setVisible(!drives.isEmpty());
    m_link->setText(linkTitle(!drives.isEmpty()));
    if (m_list)
        m_list->setConnected(connectedServices());
    // Forced, since the count per row can come out the same as before while all the cards are new
    // and still need placing.
    layoutCards(true);
}

void CloudDrivesRow::layoutCards(bool force)
{
    const int k = StartModel::cardsPerRow(int(m_cards.size()), width());
    if (!force && k == m_perRow)
        return;
    m_perRow = k;
    CardRows::arrange(m_rows, QList<QWidget*>(m_cards.begin(), m_cards.end()), k);
}

void CloudDrivesRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutCards(false);
}

void CloudDrivesRow::showGuide()
{
    if (!m_popover) {
        m_popover = new Popover(this);
        m_popover->setPopoverWidth(kPopoverWidth);
        // Only the guides scroll (inside the list); the popover fits the list.
        m_popover->setMaximumContentHeight(QWIDGETSIZE_MAX);
        m_list = new CloudGuideList(m_app, connectedServices(), m_openGuide);
        m_popover->setContent(m_list);
        // Short of room, the guides scroll and the header and footer stay.
        m_popover->setRoomListener([list = QPointer<CloudGuideList>(m_list)](int height) {
            if (list)
                list->setRoom(height);
        });
        connect(m_list, &CloudGuideList::openChanged, this,
                [this](const std::optional<QString>& open) { m_openGuide = open; });
        connect(m_list, &CloudGuideList::contentChanged, this, [this] {
            // A guide opened or closed: the popover takes the list's new height.
            QTimer::singleShot(0, this, [this] {
                if (m_popover && m_popover->isVisible())
                    m_popover->showFor(m_link, Qt::BottomEdge);
            });
        });
        connect(m_popover, &Popover::closed, this, [this] {
            // The list goes with the popover; the expanded guide stays here.
            if (Popover* p = m_popover) {
                // Both pointers are cleared before the deferred delete, so a showGuide() straight
                // after closing builds a new popover instead of reusing one about to go.
                // deleteLater() lets the popover finish its signal first.
                m_popover = nullptr;
                m_list = nullptr;
                p->deleteLater();
            }
        });
    } else {
        // The popover still exists, so a guide named since it was built is passed on; setOpen()
        // does nothing when that guide is already the open one.
        m_list->setOpen(m_openGuide);
    }
    m_popover->showFor(m_link, Qt::BottomEdge);
}

}  // namespace korvane
