/*
 * Lays out a fixed-width card for one cloud drive: symbol, service, account, a short note and a
 * button that starts the scan through the application state. Texts are shortened once during
 * construction, which holds only because the card's width never changes.
 */
#include "views/cloud/CloudCard.h"

#include "model/state/AppState.h"
#include "views/start/StartModel.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Style.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

// A drive that reports no account still gets a line, so cards keep the same number of rows.
QString CloudCard::accountLine(const CloudDrive& drive)
{
    return drive.account().value_or(QStringLiteral("Cloud drive"));
}

QString CloudCard::tooltip(const CloudDrive& drive)
{
    return QStringLiteral("Shows what fills ") + drive.name
           + QStringLiteral(", sized by what files take in the cloud. Files that are only in the cloud count too.");
}

CloudCard::CloudCard(AppState& app, const CloudDrive& drive, QWidget* parent)
    : Card(parent), m_app(app), m_drive(drive)
{
    setLarge(true);
    setFixedWidth(StartModel::kCardWidth);
    setContentsMargins(20, 20, 20, 20);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    setToolTip(tooltip(drive));
    // The card's width less its 20 point margins on both sides; it must change together with them.
    const int textWidth = StartModel::kCardWidth - 40;

    auto* column = new QVBoxLayout(this);
    // The card's own contents margins already inset the layout, so margins here would add to them.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* symbol = new QLabel(this);
    symbol->setFixedSize(64, 64);
    symbol->setAlignment(Qt::AlignCenter);
    Icons::bind(symbol, QStringLiteral("icloud.fill"), 64, Token::accent);
    column->addWidget(symbol, 0, Qt::AlignHCenter);

    // Created empty because the text is measured with the label's final font: the demi-bold weight
    // has to be set before the name is shortened, or a long one could be cut off.
    auto* service = new Label(QString(), TextStyle::title3, Token::text, this);
    service->setTextStyle(TextStyle::title3, QFont::DemiBold);
    service->setAlignment(Qt::AlignCenter);
    service->setText(QFontMetrics(service->font()).elidedText(drive.service, Qt::ElideRight, textWidth));
    column->addWidget(service);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(3);
    auto* account = new Label(QString(), TextStyle::callout, Token::text2, this);
    account->setAlignment(Qt::AlignCenter);
    // Shortened in the middle so that both ends of the account stay readable.
    account->setText(QFontMetrics(account->font()).elidedText(accountLine(drive), Qt::ElideMiddle, textWidth));
    account->setObjectName(QStringLiteral("account"));
    lines->addWidget(account);
    auto* frees = new Label(QStringLiteral("Frees space in the cloud"), TextStyle::caption, Token::text2, this);
    frees->setAlignment(Qt::AlignCenter);
    lines->addWidget(frees);
    column->addLayout(lines);
    // Takes up any extra height, which keeps the button at the bottom when cards of different
    // content share a row.
    column->addStretch(1);

    m_scan = new QPushButton(QStringLiteral("Scan"), this);
    Style::setRole(m_scan, Style::Role::Primary);
    Style::setSize(m_scan, Style::Size::Large);
    m_scan->setMinimumHeight(Style::height(Style::Size::Large));
    m_scan->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_scan->setAutoDefault(false);
    // The visible text is just "Scan", so the drive's name is added for screen readers to tell
    // several cards apart.
    m_scan->setAccessibleName(QStringLiteral("Scan ") + drive.name);
    connect(m_scan, &QPushButton::clicked, this, [this] {
        // The scan takes a plain path, and toLocalFile() gives an empty one for a URL that is not
        // a local file, so the drive's root has to be a file URL.
        m_app.startScan(ScanConfig{m_drive.root.toLocalFile(), m_drive.name, std::nullopt, m_drive});
    });
    column->addWidget(m_scan);
}

}  // namespace korvane
