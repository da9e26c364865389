#include "views/style/Sheet.h"

#include "views/style/Scrim.h"
#include "views/style/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane {

namespace {
constexpr int kMargin = 24;
constexpr int kSheetSpacing = 14;
constexpr int kParentGap = 80;
}  // namespace

Sheet::Sheet(QWidget* parent, int designWidth) : QDialog(parent), m_width(designWidth)
{
    setWindowModality(Qt::WindowModal);
    setModal(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    outer->setSpacing(kSheetSpacing);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_bodyHost = new QWidget;
    m_body = new QVBoxLayout(m_bodyHost);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(kSheetSpacing);
    m_scroll->setWidget(m_bodyHost);
    m_bodyHost->setAutoFillBackground(false);  // setWidget turned it on; the sheet paints
    // Content added or rebuilt while the sheet shows asks for a new layout
    // here; the sheet then takes the height it needs instead of hiding the
    // new rows under a scroll bar.
    m_bodyHost->installEventFilter(this);
    outer->addWidget(m_scroll, 1);

    m_actions = new QHBoxLayout;
    m_actions->setSpacing(Space::s8);
    m_actions->addStretch(1);
    outer->addLayout(m_actions);

    setFixedWidth(m_width);
}

Sheet::~Sheet()
{
    delete m_scrim;
}

QPushButton* Sheet::addSecondary(const QString& text)
{
    auto* b = new QPushButton(text, this);
    Style::setRole(b, Style::Role::Secondary);
    b->setAutoDefault(false);
    m_actions->insertWidget(m_secondaryCount++, b);
    return b;
}

QPushButton* Sheet::addCancel(const QString& text)
{
    auto* b = new QPushButton(text, this);
    Style::setRole(b, Style::Role::Secondary);
    b->setAutoDefault(false);
    // After the stretch, before the primary action.
    const int at = m_primary ? m_actions->indexOf(m_primary) : m_actions->count();
    m_actions->insertWidget(at, b);
    connect(b, &QPushButton::clicked, this, &QDialog::reject);
    return b;
}

QPushButton* Sheet::setPrimary(const QString& text, bool destructive)
{
    if (!m_primary) {
        m_primary = new QPushButton(this);
        m_actions->addWidget(m_primary);
    }
    m_primary->setText(text);
    Style::setRole(m_primary, destructive ? Style::Role::Destructive : Style::Role::Primary);
    m_primary->setDefault(true);
    return m_primary;
}

QSize Sheet::sizeHint() const
{
    // Wrapped text is as tall as its lines at the sheet's own width; the
    // plain size hint lays it out at a width of its choosing, which can be
    // wider and so a line shorter (the last line's descenders cut off).
    const int bodyW = m_width - 2 * kMargin;
    const int bodyH = m_bodyHost->hasHeightForWidth() ? m_bodyHost->heightForWidth(bodyW)
                                                      : m_bodyHost->sizeHint().height();
    const int actionsH = m_actions->sizeHint().height();
    int h = kMargin * 2 + bodyH + (actionsH > 0 ? kSheetSpacing + actionsH : 0);
    if (const QWidget* host = hostWindow())
        h = std::min(h, host->height() - kParentGap);
    return QSize(m_width, std::max(h, 120));
}

QWidget* Sheet::outermostWindow(QWidget* w)
{
    QWidget* top = w ? w->window() : nullptr;
    while (top && top->parentWidget())
        top = top->parentWidget()->window();
    return top;
}

QWidget* Sheet::hostWindow() const
{
    return parentWidget() ? parentWidget()->window() : nullptr;
}

void Sheet::setDesignWidth(int width)
{
    m_width = width;
    setFixedWidth(width);
}

void Sheet::fitHeight()
{
    const QSize hint = sizeHint();
    resize(m_width, hint.height());
    if (QWidget* p = hostWindow()) {
        const QPoint topLeft = p->mapToGlobal(QPoint(0, 0));
        move(topLeft.x() + (p->width() - m_width) / 2, topLeft.y() + std::max(0, (p->height() - hint.height()) / 3));
    }
}

bool Sheet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_bodyHost && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
        && isVisible() && m_bodyHost->hasHeightForWidth()) {
        // Never shorter than its lines at the width it has: the scroll area
        // works the height out for the width it expects a scroll bar to
        // leave, which can be a few pixels wider than the one it gets, and
        // the content would be squeezed (a last line's descenders cut).
        const int needed = m_bodyHost->heightForWidth(m_bodyHost->width());
        if (needed > 0 && m_bodyHost->minimumHeight() != needed)
            m_bodyHost->setMinimumHeight(needed);
    }
    if (watched == m_bodyHost && event->type() == QEvent::LayoutRequest && isVisible() && !m_refitQueued) {
        // Once the layout has settled (and replaced content has gone).
        m_refitQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_refitQueued = false;
            if (isVisible() && sizeHint().height() != height())
                fitHeight();
        });
    }
    return QDialog::eventFilter(watched, event);
}

void Sheet::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Theme::color(Token::raised));
}

void Sheet::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) {
        fitHeight();
        if (QWidget* p = parentWidget() ? parentWidget()->window() : nullptr) {
            if (!m_scrim)
                m_scrim = new Scrim(p);
            m_scrim->show();
            m_scrim->raise();
        }
    }
    QDialog::showEvent(event);
}

void Sheet::hideEvent(QHideEvent* event)
{
    if (!event->spontaneous() && m_scrim)
        m_scrim->hide();
    QDialog::hideEvent(event);
}

QVBoxLayout* Sheet::renewContent(int spacing)
{
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    m_body->addWidget(m_content);
    auto* col = new QVBoxLayout(m_content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(spacing);
    return col;
}

}  // namespace korvane
