/*
 * Shows the current tour step as a dimmed layer over the parent with a clear hole and a card.
 * Screens tag widgets through markTourTarget(), which stores the step as a dynamic property;
 * targetRect() searches the parent's descendants for it. refresh() is the one place that lays out
 * and shows or hides the overlay, and runs on construction, on a change of tourStep, on parent
 * resize or layout events and through place(). The buttons and the Return key don't touch the
 * view: they only call advanceTour() or endTour() on the shared state.
 */
#include "views/tour/TourOverlay.h"

#include "model/state/AppState.h"
#include "model/state/AppStateTour.h"
#include "views/style/Label.h"
#include "views/style/Paint.h"
#include "views/style/Style.h"
#include "views/style/Theme.h"
#include "views/tour/TourModel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

const char* const kTourProperty = "korvaneTourStep";
constexpr qreal kHoleRadius = 10;

// The card: window background, a faint outline, radius 12.
class TourCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Theme::color(Token::window));
        p.setPen(QPen(Theme::ink(0.12), 1));
        // The half-pixel inset centres the 1 px outline on whole pixels; on the exact edge, half
        // of it would be clipped. The radius shrinks by the same half to keep the outer curve at
        // 12.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius::popover - 0.5,
                          Radius::popover - 0.5);
    }
};

// Shared by all marked widgets and raised before use, so the first mark gets 1 and marking a
// widget again makes it the latest.
int markCounter = 0;

}  // namespace

void markTourTarget(QWidget* widget, TourStep step)
{
    widget->setProperty(kTourProperty, int(step));
    // The order of marking decides between two widgets of one step.
    widget->setProperty("korvaneTourOrder", ++markCounter);
}

TourOverlay::TourOverlay(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    // Lets the overlay take keyboard focus itself, so that keyPressEvent() can receive keys.
    setFocusPolicy(Qt::StrongFocus);
    m_card = new TourCard(this);
    m_card->setFixedWidth(tour::kCardWidth);
    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(Space::s14, Space::s14, Space::s14, Space::s14);
    column->setSpacing(Space::s8);
    m_title = new Label(QString(), TextStyle::headline, Token::text, m_card);
    m_text = new Label(QString(), TextStyle::callout, Token::text2, m_card);
    m_text->setWordWrap(true);
    column->addWidget(m_title);
    column->addWidget(m_text);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, Space::s2, 0, 0);
    row->setSpacing(Space::s8);
    m_counter = new Label(QString(), TextStyle::caption, Token::text3, m_card);
    // Equal digit widths keep the counter from shifting when "1 of 3" becomes "2 of 3".
    m_counter->setFont(Theme::digits(TextStyle::caption));
    row->addWidget(m_counter);
    row->addStretch(1);
    m_skip = new QPushButton(QStringLiteral("Skip"), m_card);
    Style::setRole(m_skip, Style::Role::Link);
    row->addWidget(m_skip);
    m_primary = new QPushButton(m_card);
    Style::setRole(m_primary, Style::Role::Primary);
    // As the default button it reacts to Return while it has the focus, which refresh() gives it.
    m_primary->setDefault(true);
    row->addWidget(m_primary);
    column->addLayout(row);

    connect(m_skip, &QPushButton::clicked, this, [this] { endTour(m_state); });
    connect(m_primary, &QPushButton::clicked, this, [this] { advanceTour(m_state); });
    // The signal reports changes of different state values, so the address is compared to react to
    // the tour step alone.
    connect(&state, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        if (which == &m_state.tourStep)
            refresh();
    });
    // The overlay is in no layout of the parent, so it watches the parent's events to keep
    // covering it. The parent must not be null.
    parent->installEventFilter(this);
    // Comes last because it fills in the labels and buttons created above.
    refresh();
}

std::optional<QRect> TourOverlay::targetRect(TourStep step) const
{
    QWidget* best = nullptr;
    int bestOrder = -1;
    for (QWidget* w : parentWidget()->findChildren<QWidget*>()) {
        const QVariant v = w->property(kTourProperty);
        // Visibility is judged relative to the parent, so a target counts even while the whole
        // screen is still hidden, but not when it or a container between them is hidden.
        if (!v.isValid() || v.toInt() != int(step) || !w->isVisibleTo(parentWidget()))
            continue;
        const int order = w->property("korvaneTourOrder").toInt();
        if (order > bestOrder) {
            best = w;
            bestOrder = order;
        }
    }
    if (!best)
        return std::nullopt;
    return QRect(best->mapTo(parentWidget(), QPoint(0, 0)), best->size());
}

QString TourOverlay::counterText() const
{
    return m_counter->text();
}

void TourOverlay::refresh()
{
    const auto step = m_state.tourStep();
    const auto target = step ? targetRect(*step) : std::nullopt;
    // Hiding leaves the tour step in the state alone, so the overlay can come back on a later
    // refresh once the target is there.
    if (!step || !target) {
        hide();
        return;
    }
    // The geometry is set first because the hole and card positions below are computed from
    // size().
    setGeometry(parentWidget()->rect());
    m_hole = tour::hole(QRectF(*target), QSizeF(size()));
    const tour::StepText words = tour::stepText(*step);
    m_title->setText(words.title);
    m_text->setText(words.text);
    m_counter->setText(tour::counter(*step));
    m_skip->setVisible(tour::showsSkip(*step));
    m_primary->setText(tour::primaryTitle(*step));
    // The card is as tall as its wrapped text at its fixed width.
    m_card->layout()->activate();
    QLayout* cardLayout = m_card->layout();
    // Wrapped text needs more height the narrower it is, so the height is asked for at the card's
    // fixed width and not taken from the general size hint.
    const int cardHeight = cardLayout->hasHeightForWidth() ? cardLayout->totalHeightForWidth(tour::kCardWidth)
                                                           : cardLayout->totalSizeHint().height();
    m_card->resize(tour::kCardWidth, cardHeight);
    m_card->move(tour::cardOrigin(m_hole, QSizeF(size())).toPoint());
    // Widgets added to the parent later would otherwise lie above the overlay.
    raise();
    show();
    m_primary->setFocus(Qt::OtherFocusReason);
    update();
}

void TourOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath dim;
    // With the odd-even rule, the area inside both the outer rectangle and the hole counts twice
    // and stays unfilled, which leaves the target visible.
    dim.setFillRule(Qt::OddEvenFill);
    dim.addRect(QRectF(rect()));
    dim.addRoundedRect(m_hole, kHoleRadius, kHoleRadius);
    // The tour keeps its deeper dimming than a sheet's scrim.
    QColor shade(0, 0, 0);
    shade.setAlphaF(0.72);
    p.fillPath(dim, shade);
    p.setPen(QPen(Theme::color(Token::accent), 2));
    p.setBrush(Qt::NoBrush);
    // The 2 px pen is centred on its path, so insetting by 1 puts the ring's outer edge exactly on
    // the hole's edge, with the radius reduced to match.
    p.drawRoundedRect(m_hole.adjusted(1, 1, -1, -1), kHoleRadius - 1, kHoleRadius - 1);
}

bool TourOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        refresh();
    // The base class returns false, so the parent still handles the event itself.
    return QWidget::eventFilter(watched, event);
}

void TourOverlay::mousePressEvent(QMouseEvent* event)
{
    // The screen below takes no clicks while a step shows.
    event->accept();
}

void TourOverlay::keyPressEvent(QKeyEvent* event)
{
    // Handles Return when the overlay has the focus or a focused child leaves the key unhandled.
    // Accepting the other keys below stops them from travelling on to the screen underneath.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        advanceTour(m_state);
        return;
    }
    event->accept();
}

}  // namespace korvane
