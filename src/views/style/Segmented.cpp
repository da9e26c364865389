/*
 * Draws a row of selectable segments on a rounded track and lets mouse, keyboard or code choose
 * one. User input ends in setCurrentIndex, which updates m_current, moves the thumb and then emits
 * currentChanged. Geometry flows from naturalSegmentWidth through segmentEdges to cellAt, and
 * painting, hit testing and accessibility share that path, so they agree on where a segment lies.
 * m_thumbPos is a fractional index that may trail m_current during an animation. The accessible
 * classes at the top read the live widget and keep no copy of its segments.
 */
#include "views/style/Segmented.h"

#include "views/style/Icons.h"
#include "views/style/Paint.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <QVariantAnimation>

namespace korvane {

namespace {

// sizeHint, segmentRect and paintEvent apply the same inset; changing it in just one of them would
// separate the clickable areas from the drawn cells.
constexpr int kTrackInset = 3;
constexpr int kSegmentPadX = 12;
constexpr int kIconPx = 16;
constexpr int kGap = 6;

// One segment as a page tab for screen readers.
class SegmentAccessible : public QAccessibleInterface {
public:
    SegmentAccessible(Segmented* owner, int index) : m_owner(owner), m_index(index) {}
    bool isValid() const override { return m_owner && m_index < m_owner->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_owner ? m_owner->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_owner); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (!m_owner)
            return QString();
        return t == QAccessible::Name ? m_owner->segmentText(m_index) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!m_owner)
            return QRect();
        const QRect r = m_owner->segmentRect(m_index);
        return QRect(m_owner->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.focusable = true;
        s.selectable = true;
        s.selected = m_owner && m_owner->currentIndex() == m_index;
        // Keyboard focus belongs to the whole control, so the selected tab reports it. The
        // selected test also guards the dereference, since it is false once the owner is gone.
        s.focused = s.selected && m_owner->hasFocus();
        return s;
    }

private:
    // Becomes null when the widget is destroyed, so an interface that outlives it answers with
    // empty values instead of touching freed memory.
    QPointer<Segmented> m_owner;
    int m_index;
};

// Creates the tab interfaces on demand and caches their ids by index, so repeated queries for one
// segment return the same object. indexOfChild relies on this, because it compares pointers.
class SegmentedAccessible : public QAccessibleWidget {
public:
    explicit SegmentedAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::PageTabList) {}
    Segmented* segmented() const { return static_cast<Segmented*>(widget()); }
    int childCount() const override { return segmented()->count(); }
    QAccessibleInterface* child(int index) const override
    {
        // The range is checked against the live count before the cache is consulted, so an id
        // cached before the list shrank is not handed out for a segment that no longer exists.
        if (index < 0 || index >= childCount())
            return nullptr;
        auto it = m_children.find(index);
        if (it != m_children.end())
            return QAccessible::accessibleInterface(*it);
        auto* iface = new SegmentAccessible(segmented(), index);
        const QAccessible::Id id = QAccessible::registerAccessibleInterface(iface);
        m_children.insert(index, id);
        return iface;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (auto it = m_children.begin(); it != m_children.end(); ++it)
            if (QAccessible::accessibleInterface(*it) == child)
                return it.key();
        return -1;
    }
    // Registered interfaces belong to Qt's accessibility cache, so they are released through their
    // ids rather than with a plain delete.
    ~SegmentedAccessible() override
    {
        for (QAccessible::Id id : std::as_const(m_children))
            QAccessible::deleteAccessibleInterface(id);
    }

private:
    mutable QHash<int, QAccessible::Id> m_children;
};

QAccessibleInterface* segmentedFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("korvane::Segmented") && object && object->isWidgetType())
        return new SegmentedAccessible(static_cast<QWidget*>(object));
    // Null tells Qt to carry on with its other factories; this one is asked about other classes
    // too.
    return nullptr;
}

}  // namespace

Segmented::Segmented(QWidget* parent) : QWidget(parent)
{
    // The static initialiser runs once per process, so further controls do not install the factory
    // again. The comma expression merely supplies a value to store.
    static const bool registered = (QAccessible::installFactory(segmentedFactory), true);
    Q_UNUSED(registered);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(Motion::navigateMs);
    m_animation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_thumbPos = v.toReal();
        update();
    });
}

int Segmented::addSegment(const QString& text, const QString& symbol, const QString& secondLine)
{
    m_segments.push_back({text, symbol, secondLine, QString()});
    // The first segment added becomes current without a signal, so a control with segments has a
    // selection from the start.
    if (m_current < 0) {
        m_current = 0;
        m_thumbPos = 0;
    }
    updateGeometry();
    update();
    return count() - 1;
}

void Segmented::setSegmentText(int index, const QString& text)
{
    // Unchanged text returns early, so frequent refreshes of a live figure cost no layout or
    // repaint.
    if (index < 0 || index >= count() || m_segments[size_t(index)].text == text)
        return;
    m_segments[size_t(index)].text = text;
    updateGeometry();
    update();
}

void Segmented::setSegments(const QStringList& texts, int current)
{
    // A running animation would overwrite m_thumbPos on its next tick and slide the thumb towards
    // an index of the old list.
    m_animation->stop();
    m_segments.clear();
    for (const QString& t : texts)
        m_segments.push_back({t, QString(), QString(), QString()});
    // An out-of-range choice is pulled to the nearest segment: with three texts, 5 becomes 2 and
    // -1 becomes 0. An empty list gives -1, while the thumb position stays at 0.
    m_current = texts.isEmpty() ? -1 : std::clamp(current, 0, int(texts.size()) - 1);
    m_thumbPos = std::max(0, m_current);
    // The old hover index could lie past the end of the new list.
    m_hover = -1;
    updateGeometry();
    update();
}

void Segmented::setSecondLine(int index, const QString& text)
{
    if (index < 0 || index >= count())
        return;
    m_segments[size_t(index)].secondLine = text;
    updateGeometry();
    update();
}

// Nothing is repainted here: mouseMoveEvent reads the tip when the pointer changes segment, and
// segmentText uses it as the name of a segment without text.
void Segmented::setSegmentToolTip(int index, const QString& tip)
{
    if (index >= 0 && index < count())
        m_segments[size_t(index)].toolTip = tip;
}

QString Segmented::segmentText(int index) const
{
    if (index < 0 || index >= count())
        return QString();
    const Segment& s = m_segments[size_t(index)];
    return s.text.isEmpty() ? s.toolTip : s.text;
}

// Out-of-range and already current indexes are ignored without a signal. The key handler depends
// on this when the control is empty.
void Segmented::setCurrentIndex(int index)
{
    if (index < 0 || index >= count() || index == m_current)
        return;
    m_current = index;
    m_animation->stop();
    if (isVisible()) {
        // Starts from where the thumb is now, not from the old index, so a change in mid-slide
        // continues without a jump. Both ends are qreal so that they interpolate as the same type.
        m_animation->setStartValue(m_thumbPos);
        m_animation->setEndValue(qreal(index));
        m_animation->start();
    } else {
        m_thumbPos = index;
    }
    update();
    if (QAccessible::isActive()) {
        QAccessibleEvent ev(this, QAccessible::Selection);
        ev.setChild(index);
        QAccessible::updateAccessibility(&ev);
    }
    // Emitted last, when the new index is already in place, so a slot can read currentIndex or
    // select another segment. The thumb may still be moving.
    Q_EMIT currentChanged(index);
}

bool Segmented::hasSecondLines() const
{
    return std::any_of(m_segments.begin(), m_segments.end(), [](const Segment& s) { return !s.secondLine.isEmpty(); });
}

// Measures in the demi-bold weight used for the selected segment, so moving the selection does not
// change any width. A symbol with 50 px of text needs 16 + 6 + 50 + 24 = 96 px. A longer second
// line widens the segment instead. The index must be valid; it is not checked here.
int Segmented::naturalSegmentWidth(int index) const
{
    const Segment& s = m_segments[size_t(index)];
    QFont bold = font();
    bold.setWeight(QFont::DemiBold);
    const QFontMetrics fm(bold);
    int w = 0;
    if (!s.symbol.isEmpty())
        w += kIconPx;
    if (!s.text.isEmpty())
        w += (w ? kGap : 0) + fm.horizontalAdvance(s.text);
    if (!s.secondLine.isEmpty())
        w = std::max(w, QFontMetrics(Theme::font(TextStyle::caption2, QFont::Medium)).horizontalAdvance(s.secondLine));
    return w + 2 * kSegmentPadX;
}

QSize Segmented::sizeHint() const
{
    int widest = 0;
    int sum = 0;
    for (int i = 0; i < count(); ++i) {
        widest = std::max(widest, naturalSegmentWidth(i));
        sum += naturalSegmentWidth(i);
    }
    const QFontMetrics fm(font());
    int h = std::max(Height::regular, fm.height() + 10);
    if (hasSecondLines())
        h += QFontMetrics(Theme::font(TextStyle::caption2)).height() + 2;
    // For natural widths of 60, 80 and 100, equal segments need 3 * 100 + 6 = 306 px, while fitted
    // ones need 240 + 6 = 246.
    return QSize((m_fitContent ? sum : widest * count()) + 2 * kTrackInset, h);
}

void Segmented::setFitContent(bool fit)
{
    if (m_fitContent == fit)
        return;
    m_fitContent = fit;
    updateGeometry();
    update();
}

std::vector<qreal> Segmented::segmentEdges(const QRectF& inner) const
{
    // One more edge than there are segments, so segment i spans edges i to i + 1. The return for
    // an empty control also keeps the divisions below from dividing by zero.
    std::vector<qreal> edges(size_t(count()) + 1, inner.left());
    if (count() == 0)
        return edges;
    std::vector<qreal> widths(size_t(count()), inner.width() / count());
    if (m_fitContent) {
        qreal sum = 0;
        for (int i = 0; i < count(); ++i)
            sum += widths[size_t(i)] = naturalSegmentWidth(i);
        // Room left over goes to every segment alike; too little shrinks them in proportion.
        const qreal extra = (inner.width() - sum) / count();
        // Natural widths 60 and 100 in 200 px gain 20 each and become 80 and 120; in 80 px they
        // are halved to 30 and 50.
        for (qreal& w : widths)
            w = sum <= inner.width() ? w + extra : w * inner.width() / std::max<qreal>(sum, 1);
    }
    for (int i = 0; i < count(); ++i)
        edges[size_t(i) + 1] = edges[size_t(i)] + widths[size_t(i)];
    return edges;
}

// Interpolates the left and right edges separately, so the thumb changes width as it travels
// between unequal segments. With edges 0, 50, 150, 200 and index 1.5, it spans 100 to 175. At the
// last index both neighbours are the same cell. Needs at least one segment, which the callers
// check first.
QRectF Segmented::cellAt(const std::vector<qreal>& edges, const QRectF& inner, qreal index) const
{
    const int last = count() - 1;
    const int i = std::clamp(int(std::floor(index)), 0, last);
    const qreal t = std::clamp(index - i, 0.0, 1.0);
    const int j = std::min(i + 1, last);
    const qreal left = edges[size_t(i)] + (edges[size_t(j)] - edges[size_t(i)]) * t;
    const qreal right = edges[size_t(i) + 1] + (edges[size_t(j) + 1] - edges[size_t(i) + 1]) * t;
    return QRectF(left, inner.top(), right - left, inner.height());
}

QSize Segmented::minimumSizeHint() const
{
    // Deliberately independent of the content, so a layout may squeeze the control below the width
    // that fits tests for.
    return QSize(count() * 32, sizeHint().height());
}

bool Segmented::fits(int width) const
{
    return sizeHint().width() <= width;
}

QRectF Segmented::trackRect() const
{
    return QRectF(rect());
}

QRect Segmented::segmentRect(int index) const
{
    if (count() == 0)
        return QRect();
    const QRectF track = trackRect().adjusted(kTrackInset, kTrackInset, -kTrackInset, -kTrackInset);
    // Rounds outward to whole pixels, so neighbours can overlap by a pixel at a fractional edge;
    // indexAt then picks the lower index.
    return cellAt(segmentEdges(track), track, index).toAlignedRect();
}

int Segmented::indexAt(const QPoint& pos) const
{
    for (int i = 0; i < count(); ++i)
        if (segmentRect(i).contains(pos))
            return i;
    return -1;
}

void Segmented::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = trackRect();
    Paint::roundedRect(&p, track, Radius::segmentTrack, Theme::inkTrack());
    if (count() == 0)
        return;

    const QRectF inner = track.adjusted(kTrackInset, kTrackInset, -kTrackInset, -kTrackInset);
    const std::vector<qreal> edges = segmentEdges(inner);
    if (m_hover >= 0 && m_hover != m_current && isEnabled()) {
        const QRectF hr = cellAt(edges, inner, m_hover);
        Paint::roundedRect(&p, hr, Radius::segmentThumb, Theme::ink(0.04));
    }
    if (m_current >= 0) {
        // Placed by m_thumbPos rather than m_current, and drawn before the labels so that they
        // stay on top of it.
        const QRectF thumb = cellAt(edges, inner, m_thumbPos);
        Paint::roundedRect(&p, thumb, Radius::segmentThumb, Theme::color(Token::control), Theme::color(Token::line));
        if (showsFocusRing())
            Paint::focusRing(&p, thumb.adjusted(-1, -1, 1, 1), Radius::segmentThumb + 1, false);
    }

    const QFont second = Theme::font(TextStyle::caption2, QFont::Medium);
    const QFontMetrics sfm(second);
    for (int i = 0; i < count(); ++i) {
        const Segment& s = m_segments[size_t(i)];
        const bool selected = i == m_current;
        QFont f = font();
        if (selected)
            f.setWeight(QFont::DemiBold);
        const QFontMetrics fm(f);
        const QColor ink = !isEnabled() ? Theme::color(Token::text3) : Theme::color(selected ? Token::text : Token::text2);
        const QRectF cell = cellAt(edges, inner, i);
        const int lineH = std::max(fm.height(), s.symbol.isEmpty() ? 0 : kIconPx);
        const int blockH = lineH + (s.secondLine.isEmpty() ? 0 : sfm.height());
        // Centres the symbol and text line together with any second line as one block. A 16 px
        // line in a 30 px cell starts 7 px down; with a 12 px second line it starts 1 px down.
        const qreal top = cell.top() + (cell.height() - blockH) / 2.0;
        const int textW = s.text.isEmpty() ? 0 : fm.horizontalAdvance(s.text);
        const int lineW = textW + (s.symbol.isEmpty() ? 0 : kIconPx + (textW ? kGap : 0));
        qreal x = cell.left() + (cell.width() - lineW) / 2.0;
        if (!s.symbol.isEmpty()) {
            // Rounded to whole coordinates, because centring often gives a fraction that would
            // soften the icon.
            p.drawPixmap(QPointF(std::round(x), std::round(top + (lineH - kIconPx) / 2.0)),
                         Icons::pixmap(s.symbol, kIconPx, ink, devicePixelRatioF()));
            x += kIconPx + kGap;
        }
        if (textW) {
            p.setFont(f);
            p.setPen(ink);
            p.drawText(QRectF(x, top, textW + 2, lineH), Qt::AlignLeft | Qt::AlignVCenter, s.text);
        }
        if (!s.secondLine.isEmpty()) {
            p.setFont(second);
            p.setPen(isEnabled() ? Theme::color(Token::green) : Theme::color(Token::text3));
            p.drawText(QRectF(cell.left(), top + lineH, cell.width(), sfm.height()), Qt::AlignHCenter | Qt::AlignVCenter,
                       s.secondLine);
        }
    }
}

void Segmented::mousePressEvent(QMouseEvent* event)
{
    // A click picks; the ring is for finding one's place with the keyboard.
    m_keyboardFocus = false;
    // Needed even when the selection stays the same, since setCurrentIndex then returns early and
    // the ring would remain on screen.
    update();
    const int i = indexAt(event->position().toPoint());
    if (i >= 0 && event->button() == Qt::LeftButton)
        setCurrentIndex(i);
}

void Segmented::mouseMoveEvent(QMouseEvent* event)
{
    // Also runs with no button held, because the constructor turns mouse tracking on. The widget
    // has a single tooltip, so it is swapped whenever the pointer enters another segment.
    const int i = indexAt(event->position().toPoint());
    if (i != m_hover) {
        m_hover = i;
        setToolTip(i >= 0 ? m_segments[size_t(i)].toolTip : QString());
        update();
    }
}

void Segmented::leaveEvent(QEvent*)
{
    m_hover = -1;
    update();
}

void Segmented::keyPressEvent(QKeyEvent* event)
{
    // Any key that arrives here brings the ring back after a click, including keys the control
    // does not handle.
    m_keyboardFocus = true;
    update();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    switch (event->key()) {
    case Qt::Key_Left: setCurrentIndex(std::max(0, m_current + (rtl ? 1 : -1))); break;
    case Qt::Key_Right: setCurrentIndex(std::min(count() - 1, m_current + (rtl ? -1 : 1))); break;
    case Qt::Key_Home: setCurrentIndex(0); break;
    case Qt::Key_End: setCurrentIndex(count() - 1); break;
    // The base class ignores the key, so it can travel on to the parent, for example Esc to a
    // surrounding dialog.
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void Segmented::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Every reason except a mouse click counts as keyboard focus, including the window becoming
    // active again.
    m_keyboardFocus = event->reason() != Qt::MouseFocusReason;
    update();
}

bool Segmented::showsFocusRing() const
{
    return hasFocus() && m_keyboardFocus;
}

// m_keyboardFocus can stay set, because showsFocusRing also asks for actual focus; only the
// repaint is needed.
void Segmented::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

}  // namespace korvane
