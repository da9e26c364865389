/*
 * Shows a running scan by pulling values from the application state into labels; the widgets hold
 * no scan data of their own. The constructor builds the column once, then a change signal leads to
 * refresh() or, for the current path alone, refreshPath(). A one-second clock covers the elapsed
 * time, which moves without any state change. The rings only ask for repaints and work out their
 * angles from the wall clock, so late frames don't slow them. Timers here start in the show event
 * and stop in the hide event.
 */
#include "views/start/ScanningView.h"

#include "model/scan/Fmt.h"
#include "model/state/AppState.h"
#include "model/state/InAppNotifications.h"
#include "views/start/HopGameView.h"
#include "views/start/ScanningTexts.h"
#include "views/style/Label.h"
#include "views/style/ProgressLine.h"
#include "views/style/Style.h"

#include <QDateTime>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <cmath>
#include <numbers>

namespace korvane {

// ---- SpinningRings ----

SpinningRings::SpinningRings(QWidget* parent) : QWidget(parent)
{
    setFixedSize(110, 110);
    m_frames.setInterval(16);
    connect(&m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

// Ring k starts at (0.30 + 0.17k)R and is 0.14R thick, leaving 0.03R between rings; the last ends
// at 0.81R + 0.14R = 0.95R, inside the area. The rings carry 3, 5, 7 and 9 segments.
void SpinningRings::paint(QPainter& p, double w, double h, double t)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QPointF c(w / 2, h / 2);
    const double R = std::min(w, h) / 2;
    const double thickness = 0.14 * R;
    const double drift = 0.05 * t;
    constexpr double twoPi = 2 * std::numbers::pi;
    for (int k = 0; k < 4; ++k) {
        const double inner = (0.30 + 0.17 * k) * R;
        const double outer = inner + thickness;
        const int n = 2 * k + 3;
        // Odd rings turn backwards at 0.7 of their pace. With the factor below, the four speeds
        // are 1, -0.91, 1.6 and -1.33 radians per second.
        const double s = (k % 2 == 0) ? 1.0 : -0.7;
        // Kept within one turn: the clock counts from 2001, and angles of a
        // billion radians lose the arcs' precision.
        const double a = std::fmod((1 + 0.3 * k) * s * t, twoPi);
        // Each segment fills 72% of its slot: with 3 segments a slot is 120°, the arc 86.4° and
        // the gap 33.6°.
        const double span = (twoPi / n) * 0.72;
        for (int j = 0; j < n; ++j) {
            const double start = (double(j) / n) * twoPi + a;
            // Angles grow clockwise on screen; Qt's arcs take degrees
            // counter-clockwise from 3 o'clock, so the sign flips.
            const double startDeg = -start * 180 / std::numbers::pi;
            const double spanDeg = -span * 180 / std::numbers::pi;
            QPainterPath path;
            const QRectF outerRect(c.x() - outer, c.y() - outer, 2 * outer, 2 * outer);
            const QRectF innerRect(c.x() - inner, c.y() - inner, 2 * inner, 2 * inner);
            // The outline runs along the outer arc, then back along the inner one with the
            // opposite span; arcTo adds the straight edge between them and closeSubpath the other.
            path.arcMoveTo(outerRect, startDeg);
            path.arcTo(outerRect, startDeg, spanDeg);
            path.arcTo(innerRect, startDeg + spanDeg, -spanDeg);
            path.closeSubpath();
            const double hue = double(j) / n + 0.13 * k + drift;
            // fromHsvF needs a hue within 0 to 1, so whole turns are dropped: 2.35 becomes 0.35.
            // trunc rounds towards zero, so a negative hue leaves a negative rest and gets 1
            // added.
            const double fract = hue - std::trunc(hue);
            p.setBrush(QColor::fromHsvF(float(fract < 0 ? fract + 1 : fract), 0.6f, 0.95f, 1.0f));
            p.drawPath(path);
        }
    }
}

void SpinningRings::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Seconds since 1 January 2001, as the figure's clock.
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    const double t = double(reference.msecsTo(QDateTime::currentDateTimeUtc())) / 1000.0;
    paint(p, width(), height(), t);
}

void SpinningRings::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_frames.start();
}

void SpinningRings::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_frames.stop();
}

// ---- ScanningView ----

namespace {
// Builds one figure above its caption. `value` is an out parameter: the caller's member pointer is
// set to the new label, which the returned widget owns, so refresh() can fill it later.
QWidget* stat(Label*& value, const QString& label, QWidget* parent)
{
    auto* w = new QWidget(parent);
    w->setMinimumWidth(90);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    value = new Label(QString(), TextStyle::title3, Token::text, w);
    value->setFont(Theme::digits(TextStyle::title3, QFont::Medium));
    value->setAlignment(Qt::AlignCenter);
    auto* caption = new Label(label, TextStyle::caption, Token::text2, w);
    caption->setAlignment(Qt::AlignCenter);
    col->addWidget(value);
    col->addWidget(caption);
    return w;
}
}  // namespace

ScanningView::ScanningView(AppState& app, QWidget* parent) : QWidget(parent), m_app(app)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(20);
    stack->addStretch(1);
    stack->addWidget(new SpinningRings(this), 0, Qt::AlignHCenter);

    m_title = new Label(QString(), TextStyle::title2, Token::text, this);
    m_title->setTextStyle(TextStyle::title2, QFont::DemiBold);
    m_title->setAlignment(Qt::AlignCenter);
    stack->addWidget(m_title);

    auto* block = new QWidget(this);
    block->setFixedWidth(420);
    auto* blockCol = new QVBoxLayout(block);
    blockCol->setContentsMargins(0, 0, 0, 0);
    blockCol->setSpacing(6);
    m_bar = new ProgressLine(block);
    m_bar->setAccessibleName(QStringLiteral("Scan progress"));
    blockCol->addWidget(m_bar);
    m_progressText = new Label(QString(), TextStyle::callout, Token::text2, block);
    m_progressText->setFont(Theme::digits(TextStyle::callout));
    m_progressText->setAlignment(Qt::AlignCenter);
    blockCol->addWidget(m_progressText);
    stack->addWidget(block, 0, Qt::AlignHCenter);

    m_stop = new QPushButton(QStringLiteral("Stop Scan"), this);
    Style::setRole(m_stop, Style::Role::Secondary);
    m_stop->setAutoDefault(false);
    connect(m_stop, &QPushButton::clicked, this, [this] { m_app.stopScan(); });
    m_showNow = new QPushButton(QStringLiteral("Show Results Now"), this);
    // A plain button like "Stop Scan" in the same place; Return still
    // presses it (the shortcut below).
    Style::setRole(m_showNow, Style::Role::Secondary);
    m_showNow->setAutoDefault(false);
    connect(m_showNow, &QPushButton::clicked, this, [this] { m_app.showResultsNow(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_stop);
    buttons->addWidget(m_showNow);
    buttons->addStretch(1);
    stack->addLayout(buttons);
    // Esc stops only while the stop button shows; Return shows the results
    // only while that button shows.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Works while the focus is on this view or a child, which matters because the game takes the
    // focus when shown.
    esc->setContext(Qt::WidgetWithChildrenShortcut);
    connect(esc, &QShortcut::activated, this, [this] {
        if (m_stop->isVisible())
            m_stop->click();
    });
    // Return and the keypad's Enter are separate key codes, so each needs its own shortcut.
    for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* ret = new QShortcut(QKeySequence(key), this);
        ret->setContext(Qt::WidgetWithChildrenShortcut);
        connect(ret, &QShortcut::activated, this, [this] {
            if (m_showNow->isVisible())
                m_showNow->click();
        });
    }

    auto* figures = new QHBoxLayout;
    figures->setSpacing(28);
    figures->addStretch(1);
    figures->addWidget(stat(m_files, QStringLiteral("files"), this));
    figures->addWidget(stat(m_bytes, QStringLiteral("measured"), this));
    figures->addWidget(stat(m_elapsed, QStringLiteral("elapsed"), this));
    figures->addStretch(1);
    stack->addLayout(figures);

    m_path = new Label(QString(), TextStyle::caption, Token::text2, this);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(Theme::pixelSize(TextStyle::caption, Theme::bodyPx()));
    m_path->setFont(mono);
    m_path->setAlignment(Qt::AlignCenter);
    m_path->setMaximumWidth(560);
    // A long path must not widen the column: the Ignored policy takes its text width out of the
    // layout's reckoning, and refreshPath() shortens the text to suit.
    m_path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    stack->addWidget(m_path, 0, Qt::AlignHCenter);

    m_game = new HopGameView(this);
    m_game->setFixedWidth(560);
    connect(&InAppNotifications::instance(), &InAppNotifications::posted, m_game, &HopGameView::onNotification);
    stack->addWidget(m_game, 0, Qt::AlignHCenter);
    stack->addStretch(1);

    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, &ScanningView::refreshElapsed);
    // The signal names the value that changed by its address. The current path gets a branch of
    // its own so that a new path redoes one label rather than the whole screen; values not listed
    // cause no work.
    connect(&app, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        if (which == &m_app.scanCurrent)
            refreshPath();
        else if (which == &m_app.scanWrapUp || which == &m_app.scanTitle || which == &m_app.scanFiles
                 || which == &m_app.scanBytes || which == &m_app.scanExpected || which == &m_app.scanStarted)
            refresh();
    });
    refresh();
}

void ScanningView::refresh()
{
    const bool wrapUp = m_app.scanWrapUp();
    m_title->setText(ScanningTexts::title(wrapUp, m_app.scanTitle()));
    const auto line = ScanningTexts::progress(wrapUp, m_app.scanProgress());
    if (line.value) {
        // A range of 1000 moves the bar in tenths of a percent: 0.426 sets 426. The empty range 0
        // to 0 below stands for an unknown length.
        m_bar->setRange(0, 1000);
        m_bar->setValue(int(*line.value * 1000));
    } else {
        m_bar->setRange(0, 0);
    }
    m_progressText->setText(line.text);
    // The two buttons swap on wrapUp, and the Esc and Return shortcuts test their visibility, so
    // this also decides which key acts.
    m_stop->setVisible(!wrapUp);
    m_showNow->setVisible(wrapUp);
    m_showNow->setDefault(wrapUp);
    m_files->setText(ScanningTexts::files(m_app.scanFiles()));
    m_bytes->setText(Fmt::bytes(m_app.scanBytes()));
    refreshElapsed();
    refreshPath();
}

// Worked out afresh from the start time, so missed ticks or a hidden spell add no error.
void ScanningView::refreshElapsed()
{
    m_elapsed->setText(ScanningTexts::elapsed(m_app.scanStarted(), QDateTime::currentDateTime()));
}

void ScanningView::refreshPath()
{
    const QString text = ScanningTexts::currentPath(m_app.scanCurrent(), Fmt::home());
    // 48 is the two side margins of 24. A width of 500 leaves 452, 700 is capped at 560 and a very
    // narrow view still gets 100.
    const int room = std::min(560, std::max(100, width() - 48));
    m_path->setText(QFontMetrics(m_path->font()).elidedText(text, Qt::ElideMiddle, room));
    m_path->setToolTip(text);
}

void ScanningView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refresh();
    m_clock.start();
}

void ScanningView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_clock.stop();
}

void ScanningView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Cut again from the full path in the state, so a wider view gets back what an earlier cut
    // removed.
    refreshPath();
}

}  // namespace korvane
