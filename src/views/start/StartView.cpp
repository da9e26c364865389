#include "views/start/StartView.h"

#include "model/state/AppState.h"
#include "platform/MountWatcher.h"
#include "views/start/DiskCard.h"
#include "views/start/StartModel.h"
#include "views/style/Dialogs.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Style.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {
// The app's mark: a leaf on an accent tile, standing in for the app icon.
class AppMark : public QWidget {
public:
    explicit AppMark(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(92, 92);
        connect(Theme::instance(), &Theme::schemeChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF tile = QRectF(rect()).adjusted(6, 6, -6, -6);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::color(Token::accentFill));
        p.drawRoundedRect(tile, 20, 20);
        const int px = 44;
        const QPixmap leaf = Icons::pixmap(QStringLiteral("leaf.fill"), px, Theme::color(Token::onFill), devicePixelRatioF());
        p.drawPixmap(QPointF(tile.center().x() - px / 2.0, tile.center().y() - px / 2.0), leaf);
    }
};

QWidget* promise(const QString& text, const QString& symbol, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    auto* icon = new QLabel(w);
    Icons::bind(icon, symbol, 13, Token::text2);
    row->addWidget(icon);
    row->addWidget(new Label(text, TextStyle::caption, Token::text2, w));
    return w;
}
}  // namespace

StartView::StartView(AppState& app, QWidget* parent) : QWidget(parent), m_app(app)
{
    setAcceptDrops(true);
    setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(26);
    stack->addStretch(1);
    stack->addSpacing(20);

    // Header.
    auto* header = new QVBoxLayout;
    header->setSpacing(6);
    header->addWidget(new AppMark(content), 0, Qt::AlignHCenter);
    auto* title = new Label(QStringLiteral("Korvane"), TextStyle::largeTitle, Token::text, content);
    QFont titleFont = Theme::font(TextStyle::largeTitle, QFont::Bold);
    titleFont.setPixelSize(Theme::scaled(30));
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    header->addWidget(title);
    auto* tagline = new Label(QStringLiteral("See what's filling up your Mac, and clean it up safely."),
                              TextStyle::title3, Token::text2, content);
    tagline->setAlignment(Qt::AlignCenter);
    header->addWidget(tagline);
    auto* promises = new QHBoxLayout;
    promises->setSpacing(16);
    promises->addStretch(1);
    promises->addWidget(promise(QStringLiteral("Nothing is removed without your OK"), QStringLiteral("hand.raised"), content));
    promises->addWidget(promise(QStringLiteral("Your files go to the Trash first"), QStringLiteral("arrow.uturn.backward"), content));
    promises->addWidget(promise(QStringLiteral("What's in your files never leaves your Mac"), QStringLiteral("lock"), content));
    promises->addStretch(1);
    header->addSpacing(2);
    header->addLayout(promises);
    // ▸ Freed-space badge goes here (4 points above it), from the shared small views.
    stack->addLayout(header);

    // ▸ Setup card (at most 620 wide) goes here, from the first-run cards.
    // ▸ Check-up result card (at most 620 wide) goes here, from the check-up cards.

    m_cardBlock = new QWidget(content);
    m_rows = new QVBoxLayout(m_cardBlock);
    m_rows->setContentsMargins(StartModel::kBlockSideMargin, 0, StartModel::kBlockSideMargin, 0);
    m_rows->setSpacing(StartModel::kCardSpacing);
    stack->addWidget(m_cardBlock);

    auto* folder = new QPushButton(QStringLiteral("or look at just one folder\u2026"), content);
    Style::setRole(folder, Style::Role::Link);
    folder->setFont(Theme::font(TextStyle::callout));
    folder->setCursor(Qt::PointingHandCursor);
    folder->setAutoDefault(false);
    connect(folder, &QPushButton::clicked, this, [this] { m_app.pickFolder(); });
    stack->addWidget(folder, 0, Qt::AlignHCenter);

    // ▸ Cloud drives row (identifier "cloud") goes here, from the cloud drives area.
    // ▸ Check-up invitation (at most 620 wide) goes here, from the check-up cards.

    stack->addSpacing(20);
    stack->addStretch(1);
    m_scroll->setWidget(content);

    m_gear = new QToolButton(this);
    m_gear->setAutoRaise(true);
    Style::setRole(m_gear, Style::Role::Borderless);
    Icons::bind(m_gear, QStringLiteral("gearshape"), Theme::pixelSize(TextStyle::title3, Theme::bodyPx()), Token::text2);
    m_gear->setFixedSize(Height::toolbarIcon, Height::toolbarIcon);
    m_gear->setToolTip(QStringLiteral("Settings"));
    m_gear->setAccessibleName(QStringLiteral("Settings"));
    connect(m_gear, &QToolButton::clicked, this, &StartView::settingsRequested);

    connect(&app, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        if (which == &m_app.volumes)
            rebuildCards();
        else if (which == &m_app.ejectError && m_app.ejectError())
            QTimer::singleShot(0, this, &StartView::showEjectError);
    });
    // While shown: activation and every mount or unmount reread the volumes.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive && isVisible())
            m_app.refreshVolumes();
    });
    auto* mounts = new platform::MountWatcher(this);
    connect(mounts, &platform::MountWatcher::mountsChanged, this, [this] {
        if (isVisible())
            m_app.refreshVolumes();
    });
    rebuildCards();
}

void StartView::rebuildCards()
{
    qDeleteAll(m_cards);
    m_cards.clear();
    for (const VolumeInfo& v : m_app.volumes())
        m_cards.append(new DiskCard(m_app, v, m_cardBlock));
    m_perRow = 0;
    m_cardBlock->setVisible(!m_cards.isEmpty());
    layoutCards();
}

void StartView::layoutCards()
{
    const int available = m_scroll->viewport()->width() > 0 ? m_scroll->viewport()->width() : width();
    const int k = StartModel::cardsPerRow(int(m_cards.size()), available);
    if (k == m_perRow && m_rows->count() > 0)
        return;
    m_perRow = k;
    // Take the old rows apart; the cards stay.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QLayout* row = item->layout()) {
            while (QLayoutItem* inner = row->takeAt(0))
                delete inner;
        }
        delete item;
    }
    for (qsizetype s = 0; s < m_cards.size(); s += k) {
        auto* row = new QHBoxLayout;
        row->setSpacing(StartModel::kCardSpacing);
        row->addStretch(1);
        for (qsizetype i = s; i < std::min<qsizetype>(s + k, m_cards.size()); ++i)
            row->addWidget(m_cards[i]);
        row->addStretch(1);
        m_rows->addLayout(row);
    }
}

void StartView::showEjectError()
{
    if (m_alertOpen || !m_app.ejectError())
        return;
    m_alertOpen = true;
    Dialogs::inform(this, QStringLiteral("Couldn't eject the disk"), *m_app.ejectError());
    m_alertOpen = false;
    m_app.ejectError.set(std::nullopt);
}

void StartView::paintEvent(QPaintEvent*)
{
    if (!m_dropTargeted)
        return;
    QPainter p(this);
    p.fillRect(rect(), Theme::tint(Token::accent, TintLevel::Weak));
}

void StartView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_gear->move(width() - 16 - m_gear->width(), height() - 16 - m_gear->height());
    m_gear->raise();
    layoutCards();
}

void StartView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    layoutCards();
}

void StartView::setDropTargeted(bool on)
{
    if (m_dropTargeted == on)
        return;
    m_dropTargeted = on;
    update();
}

void StartView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
        setDropTargeted(true);
    }
}

void StartView::dragLeaveEvent(QDragLeaveEvent*)
{
    setDropTargeted(false);
}

void StartView::dropEvent(QDropEvent* event)
{
    setDropTargeted(false);
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Only the first item counts; it must be an existing folder.
    const QUrl first = urls.first();
    QPointer<StartView> self(this);
    QTimer::singleShot(0, this, [self, first] {
        if (!self || !first.isLocalFile())
            return;
        const QFileInfo info(first.toLocalFile());
        if (info.exists() && info.isDir())
            self->m_app.scanFolder(info.absoluteFilePath());
    });
}

}  // namespace korvane
