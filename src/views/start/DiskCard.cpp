/*
 * Builds one card per volume in a form chosen once, in the constructor, from facts about the
 * volume and the running app. The form decides which texts and buttons exist, so m_scan and
 * m_ejectButton can stay null, while the corner button and its spinner are made for every form.
 * After that only the ejecting state alters the card: a change notice leads to refresh(), which
 * sets visibility, texts and enabled states and then places the corner. Clicks go straight to the
 * application state, or to the desktop for showing the image.
 */
#include "views/start/DiskCard.h"

#include "model/scan/Fmt.h"
#include "model/scan/RunningApp.h"
#include "model/state/AppState.h"
#include "views/start/StartModel.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/ProgressLine.h"
#include "views/style/Spinner.h"
#include "views/style/Style.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {
// Shared look of the wide buttons. The expanding width lets a lone button fill the card and lets
// two in a row share it evenly.
QPushButton* largeButton(const QString& text, Style::Role role, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    Style::setRole(b, role);
    Style::setSize(b, Style::Size::Large);
    b->setMinimumHeight(Style::height(Style::Size::Large));
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return b;
}
}  // namespace

DiskGlyph::DiskGlyph(bool external, QWidget* parent) : QWidget(parent), m_external(external)
{
    setFixedSize(64, 64);
    // The colours are looked up while painting, so a repaint is all a scheme change needs.
    connect(Theme::instance(), &Theme::schemeChanged, this, qOverload<>(&QWidget::update));
}

void DiskGlyph::paintEvent(QPaintEvent*)
{
    // A drive seen from the front: a rounded body, a darker lower band with a
    // status light. Drawn here because desktop themes differ widely and the
    // virtual screens of the screenshots have none.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The body spans x 6 to 58 and y 16 to 50 within the 64-point square.
    const QRectF body(6, 16, 52, 34);
    const Token hue = m_external ? Token::orange : Token::accent;
    p.setPen(QPen(Theme::tint(hue, TintLevel::Line), 1));
    p.setBrush(Theme::tint(hue, TintLevel::Chip));
    // Moving each edge in by half a point keeps the 1-point outline, which is centred on the path,
    // inside the body's rectangle.
    p.drawRoundedRect(body.adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
    QPainterPath band;
    // With the body's bottom at 50 the band runs from y 36 to 45, and from x 11 to 53.
    band.addRoundedRect(QRectF(body.left() + 5, body.bottom() - 14, body.width() - 10, 9), 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::tint(hue, TintLevel::Line));
    p.drawPath(band);
    p.setBrush(Theme::color(m_external ? Token::orangeFill : Token::accentFill));
    // The light sits at (44, 40.5), halfway up the band and near its right end.
    p.drawEllipse(QPointF(body.right() - 14, body.bottom() - 9.5), 2.2, 2.2);
}

DiskCard::DiskCard(AppState& app, const VolumeInfo& volume, QWidget* parent)
    : Card(parent), m_app(app), m_volume(volume)
{
    setLarge(true);
    setFixedWidth(StartModel::kCardWidth);
    setContentsMargins(20, 20, 20, 20);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // Worked out once and kept, because refresh() needs the same answer for its own facts.
    m_runningFromHere = StartModel::runsFrom(RunningApp::realPath(), volume.path());
    // Ejecting is given as false here, since the form is not chosen again later. refresh() passes
    // the real value when it picks the corner button.
    const StartModel::CardFacts facts{volume, false, m_runningFromHere};

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* glyph = new DiskGlyph(!volume.isInternal && !volume.isRoot, this);
    column->addWidget(glyph, 0, Qt::AlignHCenter);
    auto* name = new Label(volume.name, TextStyle::title3, Token::text, this);
    name->setTextStyle(TextStyle::title3, QFont::DemiBold);
    name->setAlignment(Qt::AlignCenter);
    // The tooltip carries the path, which helps to tell apart volumes with equal or shortened
    // names.
    name->setToolTip(volume.path());
    // One line: a long name elides in the middle.
    name->setText(QFontMetrics(name->font()).elidedText(volume.name, Qt::ElideMiddle, StartModel::kCardWidth - 40));
    column->addWidget(name);
    // Which disk is the person's own: the one their home folder is on.
    if (StartModel::holdsHome(volume, m_app.volumes(), Fmt::home())) {
        // Added only for the volume that holds the home folder, so other cards have no gap in its
        // place.
        auto* home = new Label(StartModel::holdsHomeText(), TextStyle::caption, Token::text2, this);
        home->setObjectName(QStringLiteral("holdsHome"));
        home->setAlignment(Qt::AlignCenter);
        // The negative spacing takes back part of the column's 12 points.
        column->addSpacing(-Space::s8);  // the line belongs to the name above it
        column->addWidget(home);
    }

    // A local value, captured by copy in the scan handler below, so it outlives the constructor.
    const ScanConfig config{volume.path(), volume.name, volume, std::nullopt};
    switch (StartModel::form(facts)) {
    case StartModel::CardForm::Disk: {
        auto* figures = new QVBoxLayout;
        figures->setSpacing(5);
        auto* bar = new ProgressLine(this);
        bar->setDiskFill(true);
        bar->setRange(0, 1000);
        // A scale of 1000 shows steps of a tenth of a percent. The conversion cuts off the rest,
        // so a fill of 0.4567 becomes 456.
        bar->setValue(int(StartModel::fill(volume) * 1000));
        bar->setAccessibleName(QStringLiteral("Used space"));
        figures->addWidget(bar);
        auto* free = new Label(StartModel::freeText(volume), TextStyle::callout, Token::text2, this);
        free->setAlignment(Qt::AlignCenter);
        figures->addWidget(free);
        column->addLayout(figures);
        column->addStretch(1);
        m_scan = largeButton(QStringLiteral("Scan"), Style::Role::Primary, this);
        // Only the root volume's button is made the default. The others turn autoDefault off, so
        // that gaining focus does not make them the default button in a dialog.
        if (volume.isRoot) {
            m_scan->setDefault(true);
            m_scan->setAutoDefault(true);
        } else {
            m_scan->setAutoDefault(false);
        }
        column->addWidget(m_scan);
        break;
    }
    case StartModel::CardForm::InstallerImage: {
        auto* kind = new Label(QStringLiteral("Disk image"), TextStyle::callout, Token::text2, this);
        kind->setTextStyle(TextStyle::callout, QFont::Medium);
        kind->setAlignment(Qt::AlignCenter);
        auto* size = new Label(StartModel::imageSizeText(volume), TextStyle::callout, Token::text2, this);
        size->setAlignment(Qt::AlignCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        texts->addWidget(kind);
        texts->addWidget(size);
        column->addLayout(texts);
        column->addStretch(1);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        m_ejectButton = largeButton(QStringLiteral("Eject"), Style::Role::Secondary, this);
        Icons::bind(m_ejectButton, QStringLiteral("eject.fill"), 14, Token::text2);
        m_ejectButton->setAutoDefault(false);
        // Uses the card's own copy of the volume, because the constructor's reference may no
        // longer be valid when the click comes.
        connect(m_ejectButton, &QPushButton::clicked, this, [this] { m_app.eject(m_volume); });
        // Scan is secondary here, equal in weight to Eject, and the two share the row half and
        // half.
        m_scan = largeButton(QStringLiteral("Scan"), Style::Role::Secondary, this);
        m_scan->setAutoDefault(false);
        buttons->addWidget(m_ejectButton, 1);
        buttons->addWidget(m_scan, 1);
        column->addLayout(buttons);
        break;
    }
    case StartModel::CardForm::RunningFromHere: {
        auto* text = new Label(
            QStringLiteral("Korvane is running from this disk image. Copy it to your computer, then open it from there."),
            TextStyle::callout, Token::text2, this);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        column->addWidget(text);
        column->addStretch(1);
        auto* show = largeButton(QStringLiteral("Show Disk Image"), Style::Role::Secondary, this);
        show->setAutoDefault(false);
        // Opens the volume's URL with the desktop's handler for it. This form leaves both m_scan
        // and m_ejectButton null.
        connect(show, &QPushButton::clicked, this, [this] { QDesktopServices::openUrl(m_volume.url); });
        column->addWidget(show);
        break;
    }
    }
    // One connection serves both forms that have a Scan button.
    if (m_scan)
        connect(m_scan, &QPushButton::clicked, this, [this, config] { m_app.startScan(config); });

    m_corner = new QToolButton(this);
    m_corner->setAutoRaise(true);
    Style::setRole(m_corner, Style::Role::Borderless);
    Icons::bind(m_corner, QStringLiteral("eject.fill"), 14, Token::text2);
    m_corner->setFixedSize(Height::toolbarIcon - 4, Height::toolbarIcon - 4);
    m_corner->setToolTip(StartModel::ejectTooltip(volume));
    m_corner->setAccessibleName(StartModel::ejectTooltip(volume));
    connect(m_corner, &QToolButton::clicked, this, [this] { m_app.eject(m_volume); });
    m_cornerSpinner = new Spinner(12, this);

    // The notice names the value that changed, and its address is compared so that other state
    // changes cost no refresh. With the card as context, the connection ends when the card is
    // destroyed.
    connect(&app, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        if (which == &m_app.ejecting)
            refresh();
    });
    // Has to come after the corner button and spinner are created, as refresh() uses both without
    // a null check.
    refresh();
}

void DiskCard::refresh()
{
    // The card's volume is matched by its URL in the set of running ejects.
    const bool ejecting = m_app.ejecting().contains(m_volume.url);
    const StartModel::CardFacts facts{m_volume, ejecting, m_runningFromHere};
    const auto corner = StartModel::corner(facts);
    m_corner->setVisible(corner == StartModel::CornerButton::Eject);
    m_cornerSpinner->setVisible(corner == StartModel::CornerButton::Progress);
    // Only the disk image form has this button. Its text and both buttons' enabled states are set
    // from the current state each time, so they return to normal once the URL leaves the set.
    if (m_ejectButton) {
        m_ejectButton->setText(ejecting ? QStringLiteral("Ejecting\u2026") : QStringLiteral("Eject"));
        m_ejectButton->setEnabled(!ejecting);
        if (m_scan)
            m_scan->setEnabled(!ejecting);
    }
    placeCorner();
}

void DiskCard::resizeEvent(QResizeEvent* event)
{
    Card::resizeEvent(event);
    placeCorner();
}

// Positions the corner by hand, because neither widget is in the column layout. It therefore has
// to run again whenever the width changes.
void DiskCard::placeCorner()
{
    m_corner->move(width() - 12 - m_corner->width(), 12);
    const QSize s = m_cornerSpinner->sizeHint();
    // Centres the spinner on the button's square, so the two swap without a visible shift. With a
    // 24-point button and a 12-point spinner it starts 6 points in from the button's left and top
    // edges.
    m_cornerSpinner->setGeometry(width() - 12 - m_corner->width() + (m_corner->width() - s.width()) / 2,
                                 12 + (m_corner->height() - s.height()) / 2, s.width(), s.height());
    // Raised above the card's other children, which could otherwise cover the corner and take its
    // clicks.
    m_corner->raise();
    m_cornerSpinner->raise();
}

}  // namespace korvane
