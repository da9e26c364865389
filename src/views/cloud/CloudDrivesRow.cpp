#include "views/cloud/CloudDrivesRow.h"

#include "model/cloud/CloudState.h"
#include "model/state/AppState.h"
#include "views/style/Icons.h"
#include "views/style/Style.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace korvane {

CloudDrivesRow::CloudDrivesRow(AppState& app, QWidget* parent) : QWidget(parent), m_app(app)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(Space::s8);
    connect(&app, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        if (which == &m_app.cloud().cloudDrives)
            rebuild();
    });
    rebuild();
}

void CloudDrivesRow::rebuild()
{
    qDeleteAll(m_buttons);
    m_buttons.clear();
    while (QLayoutItem* item = m_row->takeAt(0))
        delete item;
    const QList<CloudDrive> drives = m_app.cloud().cloudDrives();
    m_row->addStretch(1);
    for (const CloudDrive& drive : drives) {
        auto* button = new QPushButton(drive.service, this);
        Style::setRole(button, Style::Role::Secondary);
        Icons::bind(button, QStringLiteral("folder"), 14, Token::text2);
        button->setAutoDefault(false);
        button->setToolTip(drive.root.toLocalFile());
        connect(button, &QPushButton::clicked, this, [this, drive] {
            m_app.startScan(ScanConfig{drive.root.toLocalFile(), drive.service, std::nullopt, drive});
        });
        m_row->addWidget(button);
        m_buttons.append(button);
    }
    m_row->addStretch(1);
    setVisible(!drives.isEmpty());
}

}  // namespace korvane
