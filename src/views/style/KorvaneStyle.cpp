/*
 * Draws and measures the stock widgets in the theme's colours, handing whatever it has no case for
 * to the Fusion style underneath. Qt asks for sizes first, then for the rectangles inside a
 * control, and then for the painting, so the three stages must agree on the same paddings, gaps
 * and focus margin. Push buttons, tool buttons and closed combo boxes take their colours from one
 * shared function that turns role and state into fill, outline and text. Colours are read from the
 * theme at each paint and the style keeps no state of its own. One stock icon is wrapped so that
 * it loads on first use.
 */
#include "views/style/KorvaneStyle.h"

#include "views/style/Paint.h"
#include "views/style/Style.h"
#include "views/style/Theme.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QIconEngine>
#include <QPointer>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolButton>

#include <functional>
#include <optional>

namespace korvane {

namespace {

// Side of the check box and radio button marks. The metrics, the size hint and the indicator
// rectangle share it, so a change here moves the labels too.
constexpr int kIndicator = 16;
constexpr int kIndicatorRadius = 4;
// Space between icon and label. Measuring and painting of push buttons both use it; if they
// differed, labels would sit off centre or elide.
constexpr int kIconGap = 6;
// Thickness of the whole bar. It has to hold the pill at its widest, 8 px when active.
constexpr int kScrollExtent = 12;

// Padding on one side of a button's label. The size hint adds it twice, while painting treats it
// as an upper limit that shrinks when the button is squeezed.
int horizontalPadding(Style::Size size)
{
    switch (size) {
    case Style::Size::Small: return 8;
    case Style::Size::Large: return 18;
    case Style::Size::Regular: break;
    }
    return 14;
}

// Needs both flags, so a button focused by a mouse click shows no ring while one reached with Tab
// does.
bool keyboardFocus(const QStyleOption* o)
{
    return (o->state & QStyle::State_HasFocus) && (o->state & QStyle::State_KeyboardFocusChange);
}

// Gives the label as it looks on screen, for measuring: "Save && &Quit" becomes "Save & Quit". The
// raw text is still what gets drawn, because Qt needs the marks to place the underline.
QString withoutMnemonic(QString text)
{
    // Doubled ampersands are parked as a private-use character first; otherwise the next step
    // would remove them along with the shortcut marks.
    text.replace(QLatin1String("&&"), QString(QChar(0xE000)));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(0xE000), QLatin1Char('&'));
    return text;
}

struct ButtonLook {
    QColor fill;     // invalid: no fill
    QColor outline;  // invalid: no outline
    QColor text;
    bool underline = false;
};

// Picks the colours from the role first, then lets the disabled state overrule them. Hover and
// press count only on an enabled button, but the checked state is read regardless. `hue` matters
// for Primary and Link alone.
ButtonLook lookFor(Style::Role role, Token hue, const QStyleOption* o)
{
    const bool enabled = o->state & QStyle::State_Enabled;
    const bool hovered = enabled && (o->state & QStyle::State_MouseOver);
    const bool pressed = enabled && (o->state & QStyle::State_Sunken);
    const bool checked = o->state & QStyle::State_On;
    ButtonLook look;
    switch (role) {
    case Style::Role::Primary:
    case Style::Role::Destructive: {
        const QColor base = Theme::color(role == Style::Role::Destructive ? Token::redFill : Style::fillOf(hue));
        // Pressed is tested before hovered because a button held down usually has the pointer over
        // it as well.
        look.fill = pressed ? Paint::shade(base, -0.08) : hovered ? Paint::shade(base, 0.06) : base;
        look.text = Theme::color(Token::onFill);
        break;
    }
    case Style::Role::Secondary:
        look.fill = Theme::color(Token::control);
        // The layers build on each other: the checked tint goes onto the control colour first,
        // then the press or hover ink on top, so a checked button still reacts to the mouse.
        if (checked)
            look.fill = Paint::over(look.fill, Theme::tint(Token::accent, TintLevel::Chip));
        if (pressed)
            look.fill = Paint::over(look.fill, Theme::inkPressed());
        else if (hovered)
            look.fill = Paint::over(look.fill, Theme::ink(0.04));
        look.outline = Theme::color(Token::lineStrong);
        look.text = Theme::color(checked ? Token::accent : Token::text);
        break;
    case Style::Role::Link:
        look.text = Theme::color(hue);
        look.underline = hovered;
        break;
    case Style::Role::Borderless:
        // One fill is chosen instead of layers, since there is no base colour to lay them on.
        // Checked wins, so a checked borderless button keeps its tint while hovered or pressed.
        if (checked)
            look.fill = Theme::tint(Token::accent, TintLevel::Chip);
        else if (pressed)
            look.fill = Theme::inkPressed();
        else if (hovered)
            look.fill = Theme::inkTrack();
        look.text = Theme::color(checked ? Token::accent : Token::text2);
        break;
    }
    // Runs last so that it replaces what the role chose: a disabled button loses its outline, and
    // a checked one looks the same as an unchecked one. Roles without a resting fill get an
    // invalid colour, which callers read as nothing to paint.
    if (!enabled) {
        look.fill = role == Style::Role::Link || role == Style::Role::Borderless ? QColor() : Theme::inkTrack();
        look.outline = QColor();
        look.text = Theme::color(Token::text3);
    }
    return look;
}

// The visible button inside its widget: the outer margin is left free for the focus ring. It
// undoes the 2 * kFocusMargin that sizeFromContents adds, so both must change together.
QRect shapeOf(const QRect& widgetRect)
{
    const int m = Paint::kFocusMargin;
    return widgetRect.adjusted(m, m, -m, -m);
}

}  // namespace

// The proxy takes ownership of the Fusion style it is given.
KorvaneStyle::KorvaneStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

namespace {
// An icon read the first time it is drawn or measured. Qt reads its stock
// PNG icons through the image reader, which loads every image-format
// plugin (and the libraries behind them) to ask each whether it knows the
// file; the menu bar asks for its overflow button's icon when it is made,
// before the window's first paint, though the button shows only when the
// menus don't fit.
class DeferredIcon : public QIconEngine {
public:
    // `make` is kept, not called; it runs on the first request that needs the real icon.
    explicit DeferredIcon(std::function<QIcon()> make) : m_make(std::move(make)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    // Copies whichever of the two members is in use. A clone taken before loading runs its own
    // load later; one taken afterwards shares the icon already read.
    QIconEngine* clone() const override { return new DeferredIcon(*this); }

private:
    // Loads on the first call and returns the same icon from then on. An empty result counts as
    // loaded too, so a failed load isn't tried again at each paint.
    const QIcon& icon()
    {
        if (!m_icon) {
            m_icon = m_make();
            // Drops the function and what it captured, which is no longer needed once the icon is
            // held.
            m_make = nullptr;
        }
        return *m_icon;
    }

    std::function<QIcon()> m_make;
    std::optional<QIcon> m_icon;
};
}  // namespace

QIcon KorvaneStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option, const QWidget* widget) const
{
    // The menu bar's overflow button (asked for without an option, so the
    // icon follows the application's direction, as it would at once).
    if (!option && (standardIcon == SP_ToolBarHorizontalExtensionButton || standardIcon == SP_ToolBarVerticalExtensionButton)) {
        // The icon can outlive the style, for example when the application's style is replaced.
        // The guarded pointer then reads as null and an empty icon is given.
        const QPointer<const KorvaneStyle> self(this);
        return QIcon(new DeferredIcon([self, standardIcon] {
            // The base class is named explicitly: calling the override with a null option would
            // come back here and return another deferred icon, without end. The widget isn't
            // captured, as it may be gone by the time this runs.
            return self ? self->QProxyStyle::standardIcon(standardIcon, nullptr, nullptr) : QIcon();
        }));
    }
    return QProxyStyle::standardIcon(standardIcon, option, widget);
}

void KorvaneStyle::polish(QPalette& palette)
{
    // Replaces the palette as a whole; nothing of the incoming one is kept.
    palette = Theme::palette(Theme::scheme());
}

void KorvaneStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    // With WA_Hover Qt repaints the widget when the pointer enters or leaves. Without it the hover
    // colours and the thicker scroll bar pill would appear or vanish only at some later repaint.
    if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) || qobject_cast<QScrollBar*>(widget)
        || qobject_cast<QLineEdit*>(widget))
        widget->setAttribute(Qt::WA_Hover);
}

void KorvaneStyle::unpolish(QWidget* widget)
{
    QProxyStyle::unpolish(widget);
}

int KorvaneStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    // No extra frame around the default button and no label shift on press: a press shows in the
    // fill colour.
    case PM_ButtonDefaultIndicator:
    case PM_ButtonShiftHorizontal:
    case PM_ButtonShiftVertical:
        return 0;
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
    case PM_ExclusiveIndicatorWidth:
    case PM_ExclusiveIndicatorHeight:
        return kIndicator;
    case PM_CheckBoxLabelSpacing:
    case PM_RadioButtonLabelSpacing:
        return 8;
    // Fusion reads these metrics through the proxy as well, so its own layout of scroll bars,
    // check boxes and menus follows the values given here.
    case PM_ScrollBarExtent:
        return kScrollExtent;
    // The shortest slider, so it can still be grabbed in a very long document. subControlRect
    // applies it.
    case PM_ScrollBarSliderMin:
        return 32;
    case PM_ButtonIconSize:
    case PM_SmallIconSize:
        return 16;
    case PM_ToolTipLabelFrameWidth:
        return 6;
    case PM_LayoutHorizontalSpacing:
    case PM_LayoutVerticalSpacing:
        return Space::s8;
    case PM_LayoutLeftMargin:
    case PM_LayoutRightMargin:
    case PM_LayoutTopMargin:
    case PM_LayoutBottomMargin:
        return Space::s12;
    // Room for the one-pixel line that PE_FrameMenu draws.
    case PM_MenuPanelWidth:
        return 1;
    case PM_MenuHMargin:
    case PM_MenuVMargin:
        return 4;
    // With no overlap and no spacing, scroll bars sit directly beside the contents instead of
    // floating over them.
    case PM_ScrollView_ScrollBarOverlap:
        return 0;
    case PM_ScrollView_ScrollBarSpacing:
        return 0;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int KorvaneStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                            QStyleHintReturn* returnData) const
{
    switch (hint) {
    case SH_DialogButtonBox_ButtonsHaveIcons:
        return 0;
    case SH_DialogButtonLayout:
        return QDialogButtonBox::GnomeLayout;  // secondary actions left of the primary one, on the right
    // Bars stay visible rather than fading out, in keeping with the zero overlap in pixelMetric.
    case SH_ScrollBar_Transient:
        return 0;
    case SH_ScrollBar_ContextMenu:
        return 0;
    case SH_ToolTipLabel_Opacity:
        return 255;
    // The selection colour runs under an item's icon as well as its text.
    case SH_ItemView_ShowDecorationSelected:
        return 1;
    case SH_Widget_Animation_Duration:
        return Motion::fadeMs;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

// Push buttons are measured from their text and icon here, and the incoming `size` is ignored for
// them; the other cases start from it or from Fusion's answer. An option of the wrong type falls
// through to Fusion.
QSize KorvaneStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                     const QWidget* widget) const
{
    switch (type) {
    case CT_PushButton: {
        const auto* b = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (!b)
            break;
        const Style::Role role = Style::role(widget);
        const Style::Size sz = Style::size(widget);
        const QFontMetrics fm = option->fontMetrics;
        const QString text = withoutMnemonic(b->text);
        const bool hasIcon = !b->icon.isNull();
        // Fractional advances: round up so the label never has to elide.
        const int textW = text.isEmpty() ? 0 : int(std::ceil(QFontMetricsF(widget ? widget->font() : QApplication::font()).horizontalAdvance(text))) + 1;
        const int iconW = hasIcon ? b->iconSize.width() : 0;
        // The role's height is a minimum: a large font makes the button taller instead of clipping
        // the label.
        int h = std::max(Style::height(sz), fm.height() + 4);
        int w = 0;
        if (text.isEmpty()) {
            // Icon-only: 22 x 20 in rows (small), square in toolbars.
            if (sz == Style::Size::Small && role == Style::Role::Borderless) {
                w = Height::rowIconWidth;
                h = Height::rowIconHeight;
            } else {
                w = h;
            }
            // Keeps at least 3 px on both sides of the icon. A 16 px icon needs 22, which the row
            // width already gives; a 24 px icon widens the button to 30.
            w = std::max(w, iconW + 6);
        } else if (role == Style::Role::Link) {
            // A link has no padding or minimum width, so it can sit in line with other text.
            w = textW + iconW + (hasIcon ? kIconGap : 0) + 4;
            h = fm.height() + 4;
        } else {
            w = textW + iconW + (hasIcon ? kIconGap : 0) + 2 * horizontalPadding(sz);
            // Gives short labels such as "OK" a usable width. At the regular size a label of 40.3
            // px counts as 42 after rounding up and adding one; with 14 on both sides that is 70,
            // raised to 72.
            if (sz != Style::Size::Small && role != Style::Role::Borderless)
                w = std::max(w, 72);
        }
        const int m = Paint::kFocusMargin;
        return QSize(w + 2 * m, h + 2 * m);
    }
    case CT_LineEdit: {
        const QFontMetrics fm = option->fontMetrics;
        // Grows with the font but doesn't drop below the regular control height.
        return QSize(size.width() + 16, std::max({Height::regular, size.height() + 8, fm.height() + 10}));
    }
    case CT_ComboBox: {
        const QFontMetrics fm = option->fontMetrics;
        // Room for the 10 px lead, the 30 px arrow area and the label's own inset.
        return QSize(size.width() + 10 + 30 + 8, std::max(Height::regular, fm.height() + 10));
    }
    case CT_CheckBox:
    case CT_RadioButton: {
        // Fusion adds up indicator, spacing and label from the metrics above. The focus margin is
        // added here because the indicator is moved in by that much, and the height must leave
        // room for the ring above and below.
        const QSize base = QProxyStyle::sizeFromContents(type, option, size, widget);
        return QSize(base.width() + 2 * Paint::kFocusMargin, std::max(base.height(), kIndicator + 2 * Paint::kFocusMargin));
    }
    default:
        break;
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

QRect KorvaneStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    switch (element) {
    // Layouts align and space the visible shape, so the margin kept for the focus ring doesn't
    // show up as extra distance between buttons.
    case SE_PushButtonLayoutItem:
    case SE_PushButtonFocusRect:
        return shapeOf(option->rect);
    case SE_PushButtonContents: {
        const QRect s = shapeOf(option->rect);
        const int pad = horizontalPadding(Style::size(widget));
        return s.adjusted(pad, 0, -pad, 0);
    }
    case SE_LineEditContents:
        return option->rect.adjusted(7, 1, -7, -1);
    case SE_CheckBoxIndicator:
    case SE_RadioButtonIndicator: {
        const QRect r = option->rect;
        // QRect's centre rounds down for even heights, hence the + 1. In a row 24 px high the
        // centre is 11, so the box starts at 4 and covers 4 to 19, with 4 px free on both sides.
        return QRect(r.left() + Paint::kFocusMargin, r.center().y() - kIndicator / 2 + 1, kIndicator, kIndicator);
    }
    case SE_CheckBoxContents:
    case SE_RadioButtonContents: {
        const QRect r = option->rect;
        // The label starts after the margin, the box and the gap. In a widget narrower than that
        // its width becomes 0, not negative.
        const int x = Paint::kFocusMargin + kIndicator + pixelMetric(PM_CheckBoxLabelSpacing);
        return QRect(r.left() + x, r.top(), std::max(0, r.width() - x), r.height());
    }
    case SE_CheckBoxFocusRect:
    case SE_RadioButtonFocusRect:
        // The focus rectangle is the box itself, not the label, matching the ring that drawControl
        // paints.
        return subElementRect(element == SE_CheckBoxFocusRect ? SE_CheckBoxIndicator : SE_RadioButtonIndicator, option,
                              widget);
    default:
        break;
    }
    return QProxyStyle::subElementRect(element, option, widget);
}

QRect KorvaneStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                   const QWidget* widget) const
{
    if (control == CC_ComboBox) {
        const QRect r = option->rect;
        switch (sub) {
        case SC_ComboBoxFrame:
        case SC_ComboBoxListBoxPopup:
            return r;
        case SC_ComboBoxArrow:
            // QRect::right() is the last pixel inside, so this ends flush with the edge. In a box
            // 100 px wide the arrow covers 72 to 99 and the edit field 10 to 69, leaving 2 px
            // between them.
            return QRect(r.right() - 27, r.top(), 28, r.height());
        case SC_ComboBoxEditField:
            return r.adjusted(10, 2, -30, -2);
        default:
            break;
        }
    }
    if (control == CC_ScrollBar) {
        if (const auto* sb = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
            const QRect r = sb->rect;
            const bool horizontal = sb->orientation == Qt::Horizontal;
            const int length = horizontal ? r.width() : r.height();
            const int range = sb->maximum - sb->minimum;
            // With nothing to scroll the slider fills the whole bar, which also avoids dividing by
            // zero when the page step is 0.
            int slider = length;
            if (range > 0) {
                // The slider takes the share of the bar that one page has of the whole. The
                // product is 64-bit because length times page step can exceed an int.
                slider = int(qint64(length) * sb->pageStep / (range + sb->pageStep));
                // The lower bound is capped at the bar's length because std::clamp needs its
                // bounds in order, and a bar may be shorter than 32 px.
                slider = std::clamp(slider, std::min(length, pixelMetric(PM_ScrollBarSliderMin)), length);
            }
            // Maps the position onto the room left beside the slider. A 200 px bar with range 900
            // and page step 100 gives a slider of 20, raised to 32; position 450 then lands at 84
            // of the remaining 168.
            const int pos = sliderPositionFromValue(sb->minimum, sb->maximum, sb->sliderPosition, length - slider,
                                                    sb->upsideDown);
            auto span = [&](int from, int len) {
                return horizontal ? QRect(r.left() + from, r.top(), len, r.height())
                                  : QRect(r.left(), r.top() + from, r.width(), len);
            };
            // Sub page, slider and add page together cover the bar without gaps or overlap, in the
            // example 84 + 32 + 84 = 200. hitTestComplexControl relies on this.
            switch (sub) {
            case SC_ScrollBarGroove: return r;
            case SC_ScrollBarSlider: return span(pos, slider);
            case SC_ScrollBarSubPage: return span(0, pos);
            case SC_ScrollBarAddPage: return span(pos + slider, length - pos - slider);
            // There are no arrow buttons. Empty rectangles leave nothing to click, and drawControl
            // paints nothing for them.
            case SC_ScrollBarAddLine:
            case SC_ScrollBarSubLine:
            case SC_ScrollBarFirst:
            case SC_ScrollBarLast:
                return QRect();
            default: break;
            }
        }
    }
    return QProxyStyle::subControlRect(control, option, sub, widget);
}

QStyle::SubControl KorvaneStyle::hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                                       const QPoint& pos, const QWidget* widget) const
{
    if (control == CC_ScrollBar) {
        // Tests the same rectangles that are used for painting, so a click hits what is seen. A
        // page area of zero length contains no point and is passed over.
        for (SubControl sc : {SC_ScrollBarSlider, SC_ScrollBarSubPage, SC_ScrollBarAddPage}) {
            if (subControlRect(control, option, sc, widget).contains(pos))
                return sc;
        }
        return SC_None;
    }
    return QProxyStyle::hitTestComplexControl(control, option, pos, widget);
}

// Shared by line edits and editable combo boxes. The outline is the same in both states; a
// disabled field differs by its fill.
void KorvaneStyle::drawField(const QRect& rect, const QStyleOption* option, QPainter* painter, bool focus) const
{
    const bool enabled = option->state & State_Enabled;
    const QColor fill = enabled ? Theme::color(Token::control) : Paint::over(Theme::color(Token::window), Theme::inkTrack());
    Paint::roundedRect(painter, rect, Radius::control, fill, Theme::color(Token::lineStrong));
    if (focus)
        Paint::focusRing(painter, rect, Radius::control, false);
}

// Fills the given rectangle, so stock callers such as item views decide where the mark goes. The
// unchecked state returns early; what follows draws a filled shape with a mark on it.
void KorvaneStyle::drawIndicator(bool radio, const QStyleOption* option, QPainter* painter) const
{
    const QRectF r = QRectF(option->rect).adjusted(0, 0, 0, 0);
    const bool enabled = option->state & State_Enabled;
    // Partly checked counts as on: it gets the same accent fill and differs only in the mark.
    const bool on = option->state & (State_On | State_NoChange);
    const bool hovered = enabled && (option->state & State_MouseOver);
    const bool pressed = enabled && (option->state & State_Sunken);
    // Half the height turns the rounded square into a circle for radio buttons.
    const qreal radius = radio ? r.height() / 2 : kIndicatorRadius;
    if (!on) {
        QColor fill = enabled ? Theme::color(Token::control) : Theme::inkTrack();
        if (pressed)
            fill = Paint::over(fill, Theme::inkPressed());
        const QColor outline = hovered ? Theme::color(Token::accent) : Theme::color(Token::lineStrong);
        Paint::roundedRect(painter, r, radius, fill, enabled ? outline : Theme::color(Token::line));
        return;
    }
    QColor fill = enabled ? Theme::color(Token::accentFill) : Theme::inkPressed();
    if (pressed)
        fill = Paint::shade(fill, -0.08);
    else if (hovered)
        fill = Paint::shade(fill, 0.06);
    Paint::roundedRect(painter, r, radius, fill);
    const QColor mark = enabled ? Theme::color(Token::onFill) : Theme::color(Token::text3);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (radio) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(mark);
        painter->drawEllipse(r.center(), 3, 3);
    } else if (option->state & State_NoChange) {
        // A dash for the partly checked state. In a 16 px box it runs from 4.5 to 11.5, before the
        // round caps.
        painter->setPen(QPen(mark, 1.8, Qt::SolidLine, Qt::RoundCap));
        painter->drawLine(QPointF(r.left() + 4.5, r.center().y()), QPointF(r.right() - 4.5, r.center().y()));
    } else {
        Paint::checkMark(painter, r, mark, 1.8);
    }
    painter->restore();
}

// Paints the panel, then icon and label, then the focus ring. Its widths have to match those in
// sizeFromContents, or labels elide at the size the button asked for.
void KorvaneStyle::drawPushButton(const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const auto* b = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (!b)
        return;
    const Style::Role role = Style::role(widget);
    const Style::Size sz = Style::size(widget);
    const ButtonLook look = lookFor(role, Style::hue(widget), option);
    const QRect shape = shapeOf(option->rect);
    const qreal radius = Radius::control;

    if (look.fill.isValid() || look.outline.isValid())
        Paint::roundedRect(painter, shape, radius, look.fill, look.outline);

    // Label: icon and text centred as one group.
    const QString text = b->text;
    // Measuring uses the plain text, since shortcut marks take no room on screen; drawing uses the
    // raw one.
    const QString plain = withoutMnemonic(text);
    QFont f = painter->font();
    if (look.underline) {
        f.setUnderline(true);
        painter->setFont(f);
    }
    const QFontMetrics fm(f);
    const bool hasIcon = !b->icon.isNull();
    const QSize iconSize = hasIcon ? b->iconSize : QSize();
    const int textW = plain.isEmpty() ? 0 : int(std::ceil(QFontMetricsF(f).horizontalAdvance(plain)));
    const int total = textW + (hasIcon ? iconSize.width() : 0) + (hasIcon && textW ? kIconGap : 0);
    // A layout that squeezes the button takes the room from the padding
    // before the label has to elide.
    const int pad = plain.isEmpty() || role == Style::Role::Link
                        ? 0
                        : std::clamp((shape.width() - total) / 2, 0, horizontalPadding(sz));
    // For a regular button with a 60 px label: a shape 120 wide keeps the full 14 px padding and
    // the label starts at 30; one 80 wide has its padding cut to 10 and the label still fits; one
    // 50 wide has no padding left and the text elides.
    const QRect content = shape.adjusted(pad, 0, -pad, 0);
    // Content that is too wide starts at the left edge, so a label loses its end and not both
    // sides.
    int x = content.left() + std::max(0, (content.width() - total) / 2);
    if (hasIcon) {
        const QIcon::Mode mode = option->state & State_Enabled ? QIcon::Normal : QIcon::Disabled;
        // Asks for the pixmap at the painter's own pixel ratio so that the icon stays sharp on
        // high-density screens.
        const QPixmap pm = b->icon.pixmap(iconSize, painter->device()->devicePixelRatioF(), mode,
                                          option->state & State_On ? QIcon::On : QIcon::Off);
        const QPoint iconAt(x, shape.top() + (shape.height() - iconSize.height() + 1) / 2);
        painter->drawPixmap(iconAt, pm);
        x += iconSize.width() + kIconGap;
    }
    if (!plain.isEmpty()) {
        // The + 1 turns QRect's inclusive right edge into a width: the room left after the icon.
        const QRect textRect(x, shape.top(), std::max(textW, content.right() - x + 1), shape.height());
        int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic;
        // The flag hides the underline but still strips the ampersand; without either flag the
        // mark would be drawn as text.
        if (!styleHint(SH_UnderlineShortcut, option, widget))
            flags |= Qt::TextHideMnemonic;
        painter->setPen(look.text);
        // Eliding works on the raw text, with the flag telling it not to count the shortcut mark
        // as a visible character.
        const QString shown = textW <= content.right() - x + 1
                                  ? text
                                  : fm.elidedText(text, Qt::ElideRight, content.right() - x + 1, Qt::TextShowMnemonic);
        painter->drawText(textRect, flags, shown);
    }
    if (keyboardFocus(option))
        Paint::focusRing(painter, shape, role == Style::Role::Link ? 4 : radius, true);
}

// Draws the slider alone, as a pill thinner than its clickable rectangle; no groove is painted.
void KorvaneStyle::drawScrollBar(const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const
{
    const auto* sb = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (!sb)
        return;
    // Nothing to scroll: the bar stays blank instead of showing a slider of full length.
    if (sb->maximum <= sb->minimum)
        return;
    const QRect slider = subControlRect(CC_ScrollBar, option, SC_ScrollBarSlider, widget);
    // The second test keeps the pill thick during a drag after the pointer has left the bar.
    const bool active = (sb->state & State_MouseOver) || (sb->activeSubControls & SC_ScrollBarSlider && sb->state & State_Sunken);
    const bool horizontal = sb->orientation == Qt::Horizontal;
    const qreal thickness = active ? 8 : 6;
    QRectF pill = slider;
    // The pill is 2 px shorter than the slider at both ends, so the shortest slider of 32 px shows
    // as 28.
    if (horizontal)
        pill = QRectF(slider.left() + 2, slider.center().y() - thickness / 2 + 0.5, slider.width() - 4, thickness);
    else
        pill = QRectF(slider.center().x() - thickness / 2 + 0.5, slider.top() + 2, thickness, slider.height() - 4);
    Paint::roundedRect(painter, pill, thickness / 2, Theme::ink(active ? 0.42 : 0.26));
}

void KorvaneStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const
{
    switch (element) {
    case PE_FrameFocusRect:
        return;  // rings are drawn by each control around its own shape
    // For callers that want the panel alone. CE_PushButton doesn't come through here, and the
    // whole rectangle is filled with no margin taken off.
    case PE_PanelButtonCommand: {
        const ButtonLook look = lookFor(Style::role(widget), Style::hue(widget), option);
        Paint::roundedRect(painter, option->rect, Radius::control, look.fill, look.outline);
        return;
    }
    case PE_PanelButtonTool: {
        // Tool buttons take the borderless look whatever role the widget has. At rest that look
        // has no fill, so nothing is painted.
        const ButtonLook look = lookFor(Style::Role::Borderless, Token::accent, option);
        if (look.fill.isValid())
            Paint::roundedRect(painter, option->rect, Radius::row, look.fill);
        return;
    }
    case PE_PanelLineEdit: {
        const auto* f = qstyleoption_cast<const QStyleOptionFrame*>(option);
        if (f && f->lineWidth <= 0) {
            return;  // a frameless editor inside a combo or spin box: the parent draws
        }
        drawField(option->rect, option, painter, option->state & State_HasFocus);
        return;
    }
    // PE_PanelLineEdit has already drawn the outline; a frame here would double it.
    case PE_FrameLineEdit:
        return;
    case PE_IndicatorCheckBox:
    case PE_IndicatorItemViewItemCheck:
        drawIndicator(false, option, painter);
        return;
    case PE_IndicatorRadioButton:
        drawIndicator(true, option, painter);
        return;
    case PE_Frame:
    case PE_FrameWindow:
        // Item views and other framed areas: one calm line, no bevel.
        painter->save();
        // The half-pixel inset below puts the one-pixel pen on whole pixels inside the rectangle,
        // so the line is neither blurred nor cut off.
        painter->setPen(Theme::color(Token::line));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
        painter->restore();
        return;
    case PE_FrameMenu:
        painter->save();
        painter->setPen(Theme::color(Token::lineStrong));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
        painter->restore();
        return;
    case PE_PanelMenu:
        painter->fillRect(option->rect, Theme::color(Token::raised));
        return;
    case PE_PanelTipLabel:
        painter->fillRect(option->rect, Theme::color(Token::raised));
        painter->setPen(Theme::color(Token::lineStrong));
        // With a one-pixel pen, drawRect reaches one pixel past the rectangle's width and height,
        // hence the - 1 on right and bottom.
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        return;
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void KorvaneStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const
{
    switch (element) {
    case CE_PushButton:
        drawPushButton(option, painter, widget);
        return;
    case CE_CheckBox:
    case CE_RadioButton: {
        // Fusion lays out box and label and calls back into this style for the rectangles and the
        // mark; the ring goes on top afterwards.
        QProxyStyle::drawControl(element, option, painter, widget);
        if (keyboardFocus(option)) {
            const bool radio = element == CE_RadioButton;
            const QRect ind = subElementRect(radio ? SE_RadioButtonIndicator : SE_CheckBoxIndicator, option, widget);
            Paint::focusRing(painter, ind, radio ? kIndicator / 2.0 : kIndicatorRadius, true);
        }
        return;
    }
    case CE_HeaderSection: {
        // Flat header: the list's own surface, a line under it and short
        // separators between columns.
        const QRect r = option->rect;
        painter->fillRect(r, Theme::color(Token::raised));
        if (option->state & State_Sunken)
            painter->fillRect(r, Theme::inkTrack());
        painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), Theme::color(Token::line));
        // The separator stops 5 px short of top and bottom. A header of 10 px or less gets none.
        painter->fillRect(QRect(r.right(), r.top() + 5, 1, std::max(0, r.height() - 10)), Theme::color(Token::line));
        return;
    }
    case CE_HeaderLabel: {
        // The option is const, so the text colour is changed on a copy.
        QStyleOptionHeader header = *qstyleoption_cast<const QStyleOptionHeader*>(option);
        header.palette.setColor(QPalette::ButtonText, Theme::color(Token::text2));
        QProxyStyle::drawControl(element, &header, painter, widget);
        return;
    }
    case CE_MenuItem: {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        // Separators and disabled or unselected items skip this and are drawn by Fusion as they
        // are.
        if (item && (option->state & State_Selected) && (option->state & State_Enabled)
            && item->menuItemType != QStyleOptionMenuItem::Separator) {
            // A rounded highlight inset from the menu's edge, then the stock
            // item drawn on it in the text colour for solid fills.
            painter->fillRect(option->rect, Theme::color(Token::raised));
            Paint::roundedRect(painter, QRectF(option->rect).adjusted(0, 1, 0, -1), Radius::row,
                               Theme::color(Token::accentFill));
            QStyleOptionMenuItem plain = *item;
            // Without this Fusion would paint its own square highlight over the rounded one.
            plain.state &= ~State_Selected;
            for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
                plain.palette.setColor(role, Theme::color(Token::onFill));
            // Transparent backgrounds keep the stock item from covering the highlight just drawn.
            plain.palette.setColor(QPalette::Window, Qt::transparent);
            plain.palette.setColor(QPalette::Button, Qt::transparent);
            QProxyStyle::drawControl(element, &plain, painter, widget);
            return;
        }
        break;
    }
    case CE_ScrollBarAddLine:
    case CE_ScrollBarSubLine:
    case CE_ScrollBarFirst:
    case CE_ScrollBarLast:
        return;
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void KorvaneStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                      const QWidget* widget) const
{
    switch (control) {
    case CC_ScrollBar:
        drawScrollBar(option, painter, widget);
        return;
    case CC_ComboBox: {
        const auto* cb = qstyleoption_cast<const QStyleOptionComboBox*>(option);
        if (!cb)
            break;
        const QRect r = option->rect;
        // An editable box looks like a text field and shows its ring however it got focus. A
        // closed one looks like a secondary button, with a ring for keyboard focus only.
        if (cb->editable) {
            drawField(r, option, painter, option->state & State_HasFocus);
        } else {
            const ButtonLook look = lookFor(Style::Role::Secondary, Token::accent, option);
            Paint::roundedRect(painter, r, Radius::control, look.fill, look.outline);
            if (option->state & State_HasFocus && option->state & State_KeyboardFocusChange)
                Paint::focusRing(painter, r, Radius::control, false);
        }
        // The arrow comes last so that it lies on top of the panel. The label isn't drawn here: Qt
        // requests it as a separate control element, which falls through to Fusion.
        const QRect arrow = subControlRect(CC_ComboBox, option, SC_ComboBoxArrow, widget);
        const QColor ac = option->state & State_Enabled ? Theme::color(Token::text2) : Theme::color(Token::text3);
        Paint::chevron(painter, QRectF(arrow.center().x() - 4.5, arrow.center().y() - 4, 9, 9), Paint::Direction::Down, ac);
        return;
    }
    default:
        break;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

}  // namespace korvane
