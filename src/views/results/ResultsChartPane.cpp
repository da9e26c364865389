/*
 * Holds the chart of the focused folder with its style switch, its compare button and the line
 * describing the hovered item. State drives it: the chart views call back through host() into
 * AppState, and the change signal then leads to a rebuilt chart, a pushed layout, or new marks or
 * hover. A change of focus or style replaces the view, while a change of the tree is pushed into
 * the existing one. Chart, switch, button and fade overlay are placed by hand on m_stage, so each
 * new view needs placeChart() and a fresh stacking order.
 */
#include "model/advisor/AdvisorState.h"
#include "views/results/ResultsChartPane.h"

#include "model/addons/AddonHost.h"
#include "model/charts/SunburstLayout.h"
#include "model/scan/Fmt.h"
#include "model/shrink/ShrinkState.h"
#include "model/state/AppState.h"
#include "views/charts/SunburstView.h"
#include "views/charts/TreemapView.h"
#include "views/FeatureViews.h"
#include "views/results/ResultsScreenTexts.h"
#include "views/shell/SmallViews.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Segmented.h"
#include "views/style/Style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace korvane {

namespace {
constexpr int kHoverBarHeight = 30;

// Paints the chart that leaves fading out over the one that arrives fading
// in, then goes away; the real new chart sits below it all along.
class ZoomFade : public QWidget {
public:
    // Works on two still pictures, so neither chart is painted again during the fade and the old
    // view may already be gone.
    ZoomFade(QWidget* parent, QPixmap from, QPixmap to, bool grow)
        : QWidget(parent), m_from(std::move(from)), m_to(std::move(to)), m_grow(grow)
    {
        // Clicks and hovering reach the real chart below while the fade is still running.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_anim = new QVariantAnimation(this);
        m_anim->setStartValue(0.0);
        m_anim->setEndValue(1.0);
        m_anim->setDuration(Motion::navigateMs);
        m_anim->setEasingCurve(QEasingCurve::InOutQuad);
        connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_t = v.toReal();
            update();
        });
        // The overlay removes itself; the pane learns of it through the destroyed signal.
        connect(m_anim, &QVariantAnimation::finished, this, &QObject::deleteLater);
    }
    void start() { m_anim->start(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // An opaque ground hides the real chart below, which would otherwise shine through while
        // both pictures are half transparent.
        p.fillRect(rect(), Theme::color(Token::window));
        p.setOpacity(1.0 - m_t);
        p.drawPixmap(0, 0, m_from);
        p.setOpacity(m_t);
        if (m_grow) {
            // The new picture grows from 85 % to full size: at m_t = 0.5 the factor is 0.925.
            // Moving the centre to the origin and back keeps it growing from the middle instead of
            // the top left corner.
            const qreal s = 0.85 + 0.15 * m_t;
            const QPointF c = QRectF(rect()).center();
            p.translate(c);
            p.scale(s, s);
            p.translate(-c);
        }
        p.drawPixmap(0, 0, m_to);
    }

private:
    QPixmap m_from, m_to;
    bool m_grow;
    // Progress of the fade from 0 to 1, and the opacity of the new picture.
    qreal m_t = 0;
    QVariantAnimation* m_anim;
};

// One line that elides in the middle at whatever width the layout gives it.
class MiddleElidedLabel : public Label {
public:
    using Label::Label;
    // Use this instead of setText(): painting reads m_full, and the text of the base label stays
    // out of it. The tooltip carries the whole text, since the line may show a shortened one.
    void setFullText(const QString& text)
    {
        m_full = text;
        setToolTip(text);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(Theme::color(token()));
        p.setFont(font());
        // Shortened at paint time from the full text, so a wider line brings back the middle that
        // a narrow one had cut.
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(m_full, Qt::ElideMiddle, width()));
    }

private:
    QString m_full;
};

}  // namespace

ChartMarks chartMarks(const AppState& app)
{
    ChartMarks marks;
    // A mark needs three things: the suggestion is selected, it has a node, and that node is in
    // the flagged map. With three suggestions of which two are selected and one of those lacks a
    // node, one mark at most comes out.
    const auto& selected = app.advisor().selected();
    if (selected.isEmpty())
        return marks;
    const auto& flagged = app.advisor().flagged();
    for (const Suggestion& s : app.advisor().suggestions()) {
        if (!s.node || !selected.contains(s.id))
            continue;
        const auto it = flagged.constFind(s.node);
        if (it != flagged.constEnd())
            marks.insert(s.node, it.value());
    }
    return marks;
}

ResultsChartPane::ResultsChartPane(AppState& app, QWidget* parent) : QWidget(parent), m_app(app)
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    m_stage = new QWidget(this);
    // The children of the stage have no layout, so its resize events are what keeps them in place.
    m_stage->installEventFilter(this);
    v->addWidget(m_stage, 1);

    m_switch = new Segmented(m_stage);
    m_switch->addSegment(QString(), QStringLiteral("circle.circle"));
    m_switch->addSegment(QString(), QStringLiteral("square.grid.3x3.square"));
    m_switch->setSegmentToolTip(0, QStringLiteral("Circle"));
    m_switch->setSegmentToolTip(1, QStringLiteral("Treemap"));
    m_switch->setToolTip(QStringLiteral("Show the disk as a circle or as a treemap"));
    m_switch->setAccessibleName(QStringLiteral("Chart"));
    // Set before the signal is connected, so showing the initial style doesn't write it back to
    // the state.
    m_switch->setCurrentIndex(m_app.chartStyle() == ChartStyle::Circular ? 0 : 1);
    connect(m_switch, &Segmented::currentChanged, this, [this](int i) {
        // The index follows the order in which the segments were added: 0 is the circle, 1 the
        // treemap.
        m_app.chartStyle.set(i == 0 ? ChartStyle::Circular : ChartStyle::Treemap);
    });

    m_compare = new QPushButton(QStringLiteral("Compare"), m_stage);
    Style::setRole(m_compare, Style::Role::Secondary);
    Style::setSize(m_compare, Style::Size::Small);
    Icons::bind(m_compare, QStringLiteral("rectangle.split.2x1"), 14, Token::text);
    m_compare->setToolTip(QStringLiteral("Show the original next to the smaller version"));
    connect(m_compare, &QPushButton::clicked, this, [this] { m_app.shrink().shrinkCompare.set(true); });

    // The hover line.
    m_hoverBar = new QWidget(this);
    m_hoverBar->setMinimumHeight(kHoverBarHeight);
    auto* h = new QHBoxLayout(m_hoverBar);
    h->setContentsMargins(Space::s16, 0, Space::s16, Space::s6);
    h->setSpacing(Space::s8);
    m_hoverIcon = new QLabel(m_hoverBar);
    m_hoverIcon->setFixedSize(18, 18);
    m_hoverPath = new MiddleElidedLabel(QString(), TextStyle::callout, Token::text2, m_hoverBar);
    m_hoverPath->setMinimumWidth(40);
    // The width wish of the label is ignored, so a long path can't push the pane wider; the
    // stretch hands it whatever is free.
    m_hoverPath->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_hoverSize = new Label(QString(), TextStyle::callout, Token::text2, m_hoverBar);
    m_hoverSize->setFont(Theme::digits(TextStyle::callout));
    m_hint = new Label(QString(), TextStyle::callout, Token::text3, m_hoverBar);
    m_hint->setAlignment(Qt::AlignCenter);
    h->addWidget(m_hoverIcon);
    h->addWidget(m_hoverPath, 1);
    h->addWidget(m_hoverSize);
    // Path and hint both stretch, but refreshHover() shows one of them at a time, which then gets
    // the free width.
    h->addWidget(m_hint, 1);
    v->addWidget(m_hoverBar);

    connect(&m_app, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        // Moving to another folder is the one change that fades; a switch of style replaces the
        // chart at once.
        if (which == &m_app.focus)
            rebuildChart(true);
        else if (which == &m_app.chartStyle) {
            // The style may have been set elsewhere than by this switch, so the switch follows the
            // state.
            m_switch->setCurrentIndex(m_app.chartStyle() == ChartStyle::Circular ? 0 : 1);
            rebuildChart(false);
        } else if (which == &m_app.hovered)
            refreshHover();
        else if (which == &m_app.treeVersion) {
            // The view stays, with its layout renewed. The hover line is renewed as well, because
            // the hovered item's size may have changed with the tree.
            pushLayout();
            refreshHover();
        } else if (which == &m_app.advisor().selected || which == &m_app.advisor().flagged || which == &m_app.advisor().suggestions)
            refreshMarks();
        else if (which == &m_app.panelTab || which == &m_app.shrink().shrinkTab || which == &m_app.shrink().shrinkItems ||
                 which == &m_app.shrink().shrinkPreviewID)
            refreshCompareButton();
    });
    connect(&m_app.addons(), &AddonHost::colorsChanged, this, &ResultsChartPane::pushLayout);
    connect(Theme::instance(), &Theme::schemeChanged, this, [this] { refreshHover(); });
    refreshCompareButton();
    rebuildChart(false);
}

void ResultsChartPane::refreshCompareButton()
{
    // Both conditions are passed in: an entry to compare and an installed pane that can show the
    // comparison.
    m_compare->setVisible(ResultsTexts::showsCompareButton(m_app.shrink().shrinkCompareEntry().has_value(),
                                                           bool(FeatureViews::installed().comparePane)));
}

void ResultsChartPane::setItemHooks(std::function<void(FileNode*)> collect, std::function<void(FileNode*)> reveal)
{
    m_collect = std::move(collect);
    m_reveal = std::move(reveal);
    rebuildChart(false);
}

bool ResultsChartPane::transitionRunning() const
{
    // Stays true until the overlay is destroyed, a little after its last frame.
    return m_fade != nullptr;
}

ChartHost ResultsChartPane::host()
{
    ChartHost h;
    // Hovering takes the way through the state too: the view reports the node, and refreshHover()
    // hands it back to the view and fills the line.
    h.setHovered = [this](FileNode* n) { m_app.hovered.set(n); };
    // The views call these from their own events; the state's change of
    // focus then replaces the view, which is only deleted later.
    h.zoom = [this](FileNode* n) { m_app.zoom(n); };
    h.goUp = [this] { m_app.goUp(); };
    h.collect = [this](FileNode* n) {
        // The hooks are read when the call comes, not when the host is made, and without a hook
        // the request does nothing.
        if (m_collect)
            m_collect(n);
    };
    h.reveal = [this](FileNode* n) {
        if (m_reveal)
            m_reveal(n);
    };
    return h;
}

void ResultsChartPane::rebuildChart(bool animate)
{
    FileNode* focus = m_app.focus();
    QPixmap before;
    // A fade needs an old chart that is visible and has a width, and a folder to go to. On the
    // first build or with no focus the chart simply changes.
    const bool fade = animate && m_chart && m_chart->isVisible() && focus && m_chart->width() > 0;
    // The picture must be taken before the old view is hidden and given up below.
    if (fade)
        before = m_chart->grab();
    if (m_chart) {
        // Deletion waits for the event loop, so the old view has to be hidden now or it would stay
        // on the stage beside the new one.
        m_chart->hide();
        m_chart->deleteLater();
        m_chart = nullptr;
    }
    // A second move during a fade ends the first one. The pointer is cleared here because the
    // overlay itself lives on until the event loop deletes it.
    if (m_fade) {
        m_fade->deleteLater();
        m_fade = nullptr;
    }
    m_switch->setVisible(focus != nullptr);
    m_hoverBar->setVisible(focus != nullptr);
    if (focus) {
        if (m_app.chartStyle() == ChartStyle::Circular)
            m_chart = new SunburstView(focus, host(), m_stage);
        else
            m_chart = new TreemapView(m_app.tree(), focus, host(), m_stage);
        // Layout, marks and place come before show() and the grab below, so the first painting and
        // the fade's second picture already show the chart in its final state and size.
        pushLayout();
        refreshMarks();
        placeChart();
        m_chart->show();
        // A new child lands on top of its siblings and would cover the switch and the button. The
        // same goes for the overlay, hence the second pair of raises.
        m_switch->raise();
        m_compare->raise();
        if (fade) {
            const QPixmap after = m_chart->grab();
            auto* overlay = new ZoomFade(m_stage, before, after, m_app.chartStyle() == ChartStyle::Circular);
            overlay->setGeometry(m_chart->geometry());
            overlay->show();
            overlay->raise();
            m_switch->raise();
            m_compare->raise();
            m_fade = overlay;
            connect(overlay, &QObject::destroyed, this, [this, overlay] {
                // An overlay given up earlier can be destroyed after its successor was stored. The
                // comparison keeps that late signal from clearing the pointer to the new one.
                if (m_fade == overlay)
                    m_fade = nullptr;
            });
            static_cast<ZoomFade*>(overlay)->start();
        }
    }
    refreshHover();
}

void ResultsChartPane::pushLayout()
{
    FileNode* focus = m_app.focus();
    if (!focus || !m_chart)
        return;
    // The sunburst is handed a finished layout from the state along with the tree version; the
    // treemap gets the version alone.
    if (auto* sun = qobject_cast<SunburstView*>(m_chart)) {
        sun->setChartLayout(m_app.layout(focus));
        sun->setTreeVersion(m_app.treeVersion());
    } else if (auto* map = qobject_cast<TreemapView*>(m_chart)) {
        map->setTreeVersion(m_app.treeVersion());
    }
}

void ResultsChartPane::refreshMarks()
{
    const ChartMarks marks = chartMarks(m_app);
    // With no chart m_chart is null, both casts give null and nothing happens, so this may be
    // called at any time.
    if (auto* sun = qobject_cast<SunburstView*>(m_chart))
        sun->setMarks(marks);
    else if (auto* map = qobject_cast<TreemapView*>(m_chart))
        map->setMarks(marks);
}

void ResultsChartPane::refreshHover()
{
    // Runs on rebuilds as well as on hovering, since a fresh view doesn't know the hovered node
    // yet.
    FileNode* node = m_app.hovered();
    if (auto* sun = qobject_cast<SunburstView*>(m_chart))
        sun->setHovered(node);
    else if (auto* map = qobject_cast<TreemapView*>(m_chart))
        map->setHovered(node);
    const bool shown = node != nullptr;
    m_hoverIcon->setVisible(shown);
    m_hoverPath->setVisible(shown);
    m_hoverSize->setVisible(shown);
    m_hint->setVisible(!shown);
    if (shown) {
        // The pixel ratio is passed along so that the icon fits the screen it is shown on.
        m_hoverIcon->setPixmap(FileIcon::pixmap(node, 18, devicePixelRatioF()));
        static_cast<MiddleElidedLabel*>(m_hoverPath)->setFullText(ResultsTexts::hoverText(node));
        m_hoverSize->setText(Fmt::bytes(node->size));
    } else {
        m_hint->setText(ResultsTexts::chartHint(m_app.chartStyle()));
    }
}

void ResultsChartPane::placeChart()
{
    const QRect area = m_stage->rect();
    if (m_chart) {
        // The treemap leaves room at the top for the switch; the sunburst is
        // centred in what is left.
        const QMargins pad = m_app.chartStyle() == ChartStyle::Treemap ? QMargins(12, 42, 12, 12)
                                                                        : QMargins(20, 12, 20, 20);
        // On a stage of 600 by 400 the treemap gets 576 by 346 at (12, 42) and the sunburst 560 by
        // 368 at (20, 12).
        m_chart->setGeometry(area.marginsRemoved(pad));
        // A running fade must keep covering the chart exactly, or the real one would show at its
        // edges.
        if (m_fade)
            m_fade->setGeometry(m_chart->geometry());
    }
    const QSize s = m_switch->sizeHint();
    // QRect::right() is one less than left plus width, and the + 1 makes up for it. On a stage 600
    // wide right() is 599, and the switch ends exactly Space::s12 before 600.
    m_switch->setGeometry(area.right() - Space::s12 - s.width() + 1, Space::s8, s.width(), s.height());
    const QSize c = m_compare->sizeHint();
    m_compare->setGeometry(Space::s12, Space::s8, c.width(), c.height());
}

bool ResultsChartPane::eventFilter(QObject* watched, QEvent* event)
{
    // Catches changes of the stage that leave the pane's own size alone, such as the hover bar
    // being shown or hidden. The event is then passed on, not swallowed.
    if (watched == m_stage && event->type() == QEvent::Resize)
        placeChart();
    return QWidget::eventFilter(watched, event);
}

void ResultsChartPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeChart();
    refreshHover();
}

}  // namespace korvane
