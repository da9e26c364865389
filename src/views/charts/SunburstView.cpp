/*
 * Shows a sunburst in a widget and turns pointer input into calls on the host. The rings are
 * cached in a pixmap that is rebuilt when the layout, look, size or pixel ratio changes; hover,
 * marks and centre label are painted over it each time. During a resize the old pixmap and its
 * geometry stay in use together, so painting and hit testing agree. Hover can be set from outside
 * or by the pointer, and only the pointer's changes are reported to the host.
 */
#include "views/charts/SunburstView.h"

#include "views/charts/ChartInteraction.h"
#include "views/charts/ChartTexts.h"
#include "views/charts/SunburstPainter.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <cmath>

namespace korvane {

namespace {
QFont sized(const QFont& base, int px, QFont::Weight weight)
{
    QFont f = base;
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

// The largest size from `px` down to half of it at which `text` fits `width`.
QFont fitting(const QFont& base, int px, QFont::Weight weight, const QString& text, double width)
{
    QFont f = sized(base, px, weight);
    // For 20 this tries 20 down to 11. If none fits, the font stays at 11 and the text can still
    // be too wide, so the drawing code also elides it.
    for (int size = px; size > px / 2; --size) {
        f.setPixelSize(size);
        if (QFontMetricsF(f).horizontalAdvance(text) <= width)
            break;
    }
    return f;
}
}  // namespace

SunburstView::SunburstView(FileNode* focus, ChartHost host, QWidget* parent)
    : QWidget(parent), m_focus(focus), m_host(std::move(host)), m_look(ChartLook::fromPalette(palette(), font()))
{
    // Without tracking, moves arrive only while a button is held and hover would not work.
    setMouseTracking(true);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

void SunburstView::setChartLayout(std::shared_ptr<const SunburstLayout> layout)
{
    if (layout == m_layout)
        return;
    m_layout = std::move(layout);
    m_hoverRest = nullptr;  // pointed into the old layout
    m_baseValid = false;
    update();
}

void SunburstView::setHovered(FileNode* node)
{
    // Does not call the host back. updateHover stores the node before telling the host, so a host
    // that passes the same node back here ends at this test.
    if (node == m_hovered)
        return;
    m_hovered = node;
    update();
}

void SunburstView::setMarks(ChartMarks marks)
{
    m_marks = std::move(marks);
    update();
}

void SunburstView::setTreeVersion(int64_t version)
{
    if (version == m_version)
        return;
    m_version = version;
    // The cached rings stay valid; the repaint refreshes the overlay and the label, whose name,
    // size and file count are read from the nodes again.
    update();
}

void SunburstView::setLook(const ChartLook& look)
{
    m_look = look;
    // From now on palette and font changes of the widget no longer replace the look.
    m_customLook = true;
    m_baseValid = false;
    update();
}

SunGeometry SunburstView::geometryFor(QSize s) const
{
    const double side = std::min(s.width(), s.height());
    // The ring count follows the layout's depth, with 6 assumed before there is one. A 400 x 300
    // widget gives centre (200, 150) and radius 146, leaving a margin of 4.
    const int rings = m_layout ? std::max(m_layout->maxDepth, 1) : 6;
    return SunGeometry(QPointF(s.width() * 0.5, s.height() * 0.5), side * 0.5 - 4, rings);
}

SunGeometry SunburstView::ringGeometry() const
{
    // While the old rings are still on screen, the geometry is that of the size they were painted
    // at; the widget's new size would put hover and clicks on the wrong segments.
    return geometryFor(m_settle.settling() && m_baseValid ? m_baseSize : size());
}

void SunburstView::ensureBase()
{
    if (m_baseValid && m_settle.settling())
        return;  // keep showing the old rings until the resize rests
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    // Compared in device pixels and ratio, so moving to a screen with another scale also renders
    // the rings again.
    if (m_baseValid && m_base.size() == pixels && m_base.devicePixelRatio() == dpr)
        return;
    m_settle.done();
    static const SunburstLayout empty;
    m_baseSize = size();
    m_base = QPixmap::fromImage(
        sunburstBaseImage(m_layout ? *m_layout : empty, geometryFor(m_baseSize), m_look, m_baseSize, dpr));
    m_baseValid = true;
    ++m_baseRenders;
}

void SunburstView::paintEvent(QPaintEvent*)
{
    // Has to come before ringGeometry: it can end the settling and change m_baseSize, and the
    // overlay needs the geometry of the pixmap just drawn.
    ensureBase();
    QPainter p(this);
    p.drawPixmap(0, 0, m_base);
    const SunGeometry g = ringGeometry();
    static const SunburstLayout empty;
    paintSunburstOverlay(p, m_layout ? *m_layout : empty, g, m_look, SunOverlay{m_hovered, m_hoverRest, &m_marks});
    paintCenterLabel(p, g);
}

void SunburstView::paintCenterLabel(QPainter& p, const SunGeometry& g)
{
    if (!m_focus)
        return;
    const CenterLabelText text = centerLabelText(m_focus, m_hovered, m_hoverRest);
    const double radius = g.innerRadius;
    const double side = 1.6 * radius;
    // With an inner radius of 60 the side is 96 and the width 88. Very small charts come out at
    // zero or less and get no label.
    const double width = side - 8;  // padded 4 on every side
    if (width <= 0)
        return;
    constexpr double spacing = 3;

    // Lines top to bottom, then centred as one block. Each line is one line
    // of text: the title is wrapped between words beforehand.
    struct Line {
        QFont font;
        QString text;
        QColor colour;
        bool title = false;
        bool arrow = false;
        bool gapAbove = false;  // the spacing goes between groups, not title lines
    };
    const QFont titleFont = sized(m_look.font, 13, QFont::DemiBold);
    const auto build = [&](int titleLines) {
        std::vector<Line> lines;
        const QStringList title = wrapCenterTitle(text.title, QFontMetricsF(titleFont), width, titleLines);
        for (const QString& t : title)
            lines.push_back({titleFont, t, m_look.primary, true});
        const int sizePx = text.rest ? 18 : 20;
        lines.push_back({fitting(m_look.font, sizePx, QFont::Bold, text.size, width), text.size, m_look.primary});
        lines.back().gapAbove = !title.isEmpty();
        if (!text.rest && text.extra == CenterLabelText::Extra::UpArrow)
            lines.push_back({sized(m_look.font, 13, QFont::Normal), QString(), m_look.secondary, false, true, true});
        else if (!text.rest && text.extra == CenterLabelText::Extra::FileCount)
            lines.push_back(
                {sized(m_look.font, 11, QFont::Medium), text.extraText, m_look.secondary, false, false, true});
        return lines;
    };
    const auto heightOf = [](const Line& l) { return l.arrow ? 13.0 : QFontMetricsF(l.font).lineSpacing(); };
    const auto blockHeight = [&](const std::vector<Line>& lines) {
        double total = 0;
        for (const Line& l : lines)
            total += heightOf(l) + (l.gapAbove ? spacing : 0);
        return total;
    };
    // A block taller than the disc would lose its last line (the file count)
    // at the disc's edge: the title gives up its second line first.
    std::vector<Line> lines = build(2);
    // The limit is the disc's diameter less 4 at top and bottom: 72 for a radius of 40.
    if (blockHeight(lines) > 2 * radius - 8)
        lines = build(1);
    const double total = blockHeight(lines);

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath disc;
    disc.addEllipse(g.center, radius, radius);
    p.setClipPath(disc);
    double y = g.center.y() - total / 2;
    const double x = g.center.x() - width / 2;
    for (const Line& l : lines) {
        if (l.gapAbove)
            y += spacing;
        const double h = heightOf(l);
        // The disc is narrower away from its middle: each line keeps inside
        // the chord through its own middle (glyphs fill a line's middle;
        // its top and bottom are mostly leading), less the padding.
        const double reach = std::abs(y + h / 2 - g.center.y());
        // With radius 60, a line whose middle is 48 from the centre has a half chord of 36 and so
        // gets 72 - 8 = 64. A line whose middle lies outside the disc gets 0.
        const double chord = reach < radius ? 2 * std::sqrt(radius * radius - reach * reach) - 8 : 0;
        const double lineWidth = std::max(0.0, std::min(width, chord));
        const QRectF r(x, y, width, h);
        if (l.arrow) {
            // The up-arrow-in-a-circle symbol, drawn as lines.
            const QPointF c = r.center();
            const double rad = 6;
            p.setPen(QPen(l.colour, 1.2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(c, rad, rad);
            p.drawLine(QPointF(c.x(), c.y() + 3), QPointF(c.x(), c.y() - 3));
            p.drawLine(QPointF(c.x() - 2.5, c.y() - 0.5), QPointF(c.x(), c.y() - 3));
            p.drawLine(QPointF(c.x() + 2.5, c.y() - 0.5), QPointF(c.x(), c.y() - 3));
        } else {
            // A title line keeps its size and is only elided, so that two title lines match; the
            // other texts shrink to the chord first and are elided only if that is not enough.
            const QFont font = l.title ? l.font : fitting(l.font, l.font.pixelSize(), l.font.weight(), l.text, lineWidth);
            p.setFont(font);
            p.setPen(l.colour);
            p.drawText(r, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                       QFontMetricsF(font).elidedText(l.text, Qt::ElideMiddle, lineWidth));
        }
        y += h;
    }
    p.restore();
}

void SunburstView::updateHover(QPointF point)
{
    const SunSegment* seg = m_layout ? m_layout->hit(point, ringGeometry()) : nullptr;
    FileNode* node = seg && !seg->isRest() ? seg->node : nullptr;
    const SunSegment* rest = seg && seg->isRest() ? seg : nullptr;
    // Worked out before the members are overwritten. Moving between two rest segments repaints
    // without telling the host, as the hovered node stays null.
    const bool changed = node != m_hovered || rest != m_hoverRest;
    m_hoverRest = rest;
    if (node != m_hovered) {
        m_hovered = node;
        if (m_host.setHovered)
            m_host.setHovered(node);
    }
    if (changed)
        update();
}

void SunburstView::click(QPointF point)
{
    const SunGeometry g = ringGeometry();
    // The centre is tested before the rings, and a click there ends here even when there is no
    // parent to go up to.
    if (std::hypot(point.x() - g.center.x(), point.y() - g.center.y()) < g.innerRadius) {
        if (m_focus && m_focus->parent && m_host.goUp)
            m_host.goUp();
        return;
    }
    const SunSegment* seg = m_layout ? m_layout->hit(point, g) : nullptr;
    if (!seg || !m_host.zoom)
        return;
    // Stays null for the focus's own rest segment, as its folder is already the one shown. Files
    // and folders without children are not zoomed into either.
    FileNode* target = nullptr;
    if (!seg->isRest())
        target = seg->node;
    else if (seg->parent != m_focus)
        target = seg->parent;  // the rest of an outer ring opens the folder it belongs to
    if (target && target->isDirectory() && target->childCount() > 0)
        m_host.zoom(target);
}

void SunburstView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_press.startsDrag(*event)) {
        // Drags the item last recorded as hovered, as this event skips updateHover. When that item
        // has no payload nothing is dragged, yet the press is used up and its release will not
        // count as a click.
        startChartDrag(this, m_hovered);
        return;
    }
    updateHover(event->position());
}

void SunburstView::mousePressEvent(QMouseEvent* event)
{
    m_press.press(*event);
}

void SunburstView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_press.clicks(*event))
        return;
    click(event->position());  // may lead the host to replace this view: nothing after it
}

void SunburstView::leaveEvent(QEvent*)
{
    const bool changed = m_hovered || m_hoverRest;
    // Both hover members are cleared before the host is told, and the host hears of it only if a
    // node was hovered, not for a rest segment.
    m_hoverRest = nullptr;
    if (m_hovered) {
        m_hovered = nullptr;
        if (m_host.setHovered)
            m_host.setHovered(nullptr);
    }
    if (changed)
        update();
}

void SunburstView::contextMenuEvent(QContextMenuEvent* event)
{
    execChartMenu(this, event->globalPos(), m_hovered, m_focus, false, m_host);
}

void SunburstView::resizeEvent(QResizeEvent* event)
{
    // Only starts the wait; the old rings stay if there are any. Without a valid pixmap there is
    // no wait, and the next paint renders at the new size.
    m_settle.resized(event->size(), m_baseValid, m_baseSize);
}

void SunburstView::changeEvent(QEvent* event)
{
    // The m_customLook test comes first because follow overwrites m_look when it finds a
    // difference.
    if (!m_customLook && m_look.follow(*this, *event)) {
        m_baseValid = false;
        update();
    }
    QWidget::changeEvent(event);
}

}  // namespace korvane
