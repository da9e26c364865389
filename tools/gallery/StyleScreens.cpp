// The style gallery: every shared component in each of its states, plus
// screens for the floating pieces (popover, sheet, confirmation).
#include "Gallery.h"

#include "views/style/Capsule.h"
#include "views/style/Card.h"
#include "views/style/Dialogs.h"
#include "views/style/EmptyState.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Paint.h"
#include "views/style/Popover.h"
#include "views/style/ProgressLine.h"
#include "views/style/Segmented.h"
#include "views/style/Sheet.h"
#include "views/style/Spinner.h"
#include "views/style/Style.h"
#include "views/style/Theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QVBoxLayout>

using namespace korvane;

namespace {

// A push button painted in a forced state (hover, pressed, focus), so the
// gallery shows states no mouse is producing.
class StateButton : public QPushButton {
public:
    // The forced flags are stored once and added to the option at each paint, so they outlast any
    // real mouse or focus change.
    StateButton(const QString& text, QStyle::State forced, QWidget* parent = nullptr)
        : QPushButton(text, parent), m_forced(forced)
    {
    }

protected:
    // Takes the place of QPushButton's own painting: it fills the option from the widget, adds the
    // forced flags, then has the current style draw the button. The look therefore comes from the
    // style under test and not from this class.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QStyleOptionButton opt;
        initStyleOption(&opt);
        // OR can add flags but not clear them. State_None leaves the real state as it is, and a
        // button turned off with setEnabled(false) still lacks State_Enabled, because
        // initStyleOption() took that from the widget.
        opt.state |= m_forced;
        style()->drawControl(QStyle::CE_PushButton, &opt, &p, this);
    }

private:
    QStyle::State m_forced;
};

// The same idea as StateButton for check boxes and radio buttons. Box needs a constructor that
// takes the text and an initStyleOption() for QStyleOptionButton. The class has no Q_OBJECT, which
// moc does not accept in a template.
template <class Box>
class StateCheck : public Box {
public:
    StateCheck(const QString& text, QStyle::State forced) : Box(text), m_forced(forced) {}

protected:
    // Checked, mixed and disabled are real widget state read by initStyleOption(), while hover and
    // focus come from m_forced. That is why callers can combine setChecked(true) with a forced
    // focus ring.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QStyleOptionButton opt;
        // The base class depends on the template parameter, so its members are found only through
        // this->. A bare initStyleOption() would not compile.
        this->initStyleOption(&opt);
        opt.state |= m_forced;
        // Decided at compile time from the type. Anything that is not QRadioButton is drawn as a
        // check box, so a third kind of Box would need its own branch here.
        const bool radio = std::is_same_v<Box, QRadioButton>;
        this->style()->drawControl(radio ? QStyle::CE_RadioButton : QStyle::CE_CheckBox, &opt, &p, this);
    }

private:
    QStyle::State m_forced;
};

// A field that shows its focus ring without having focus.
class FocusedField : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    // The stock field is painted first and the ring goes over it. The base call has to return
    // before the QPainter below is made, since a widget can have only one active painter at a
    // time.
    void paintEvent(QPaintEvent* e) override
    {
        QLineEdit::paintEvent(e);
        QPainter p(this);
        Paint::focusRing(&p, rect(), Radius::control, false);
    }
};

// Lays samples side by side in a new widget without margins. Adding them to the layout makes them
// children of that widget, so whoever places the row owns them all through it. The result has no
// parent until the caller puts it in a layout.
QWidget* row(std::initializer_list<QWidget*> widgets, int spacing = Space::s12)
{
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    // AlignVCenter lets each sample keep its own height and sit on the middle line. Without it,
    // small and large controls in one row could be stretched to the same height.
    for (QWidget* child : widgets)
        l->addWidget(child, 0, Qt::AlignVCenter);
    // The stretch at the end takes up the spare width, so samples stay at the left at their
    // natural size.
    l->addStretch(1);
    return w;
}

// Small grey text used to name rows and columns in the grids. It is returned as a plain QWidget,
// since callers only place it.
QWidget* caption(const QString& text)
{
    return new Label(text, TextStyle::caption, Token::text3);
}

// A titled card holding one group of samples.
Card* section(const QString& title, QWidget* content)
{
    auto* card = new Card;
    // The padding sits on the card, and the layout's own margins are set to zero below. A layout
    // works inside its widget's contents margins, so setting both would add them together.
    card->setContentsMargins(Space::s20, Space::s16, Space::s20, Space::s20);
    auto* l = new QVBoxLayout(card);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(Space::s12);
    auto* heading = new Label(title, TextStyle::headline, Token::text);
    heading->setTextStyle(TextStyle::headline);
    l->addWidget(heading);
    l->addWidget(content);
    // Keeps heading and content at the top when the card is taller than it needs to be, as happens
    // when it shares a row with a taller one.
    l->addStretch(1);
    return card;
}

// Makes the button samples. A forced state only changes the painting, whereas enabled is applied
// to the widget itself, because the disabled look cannot be reached by adding flags.
QPushButton* button(const QString& text, Style::Role role, Style::Size size = Style::Size::Regular,
                    QStyle::State forced = {}, bool enabled = true)
{
    auto* b = new StateButton(text, forced);
    Style::setRole(b, role);
    Style::setSize(b, size);
    b->setEnabled(enabled);
    return b;
}

// A swatch of one token.
class Swatch : public QWidget {
public:
    // The colour is passed as a function and not as a value, so each paint asks for it again and
    // shows what the theme holds at that moment.
    Swatch(QString name, std::function<QColor()> color) : m_name(std::move(name)), m_color(std::move(color))
    {
        // The width is the sum of the parts painted below: a 40 px chip, an 8 px gap and 66 px of
        // text make 114. A longer name needs both this size and the text rectangles widened.
        setFixedSize(114, 54);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRectF chip(0, 0, 40, 40);
        // The chip is 40 px high in a 54 px widget, which leaves 14 px, so moving it down by 7
        // centres it.
        Paint::roundedRect(&p, chip.translated(0, 7), Radius::control, m_color(), Theme::color(Token::line));
        p.setPen(Theme::color(Token::text));
        p.setFont(Theme::font(TextStyle::callout, QFont::Medium));
        p.drawText(QRectF(48, 8, 66, 20), Qt::AlignLeft | Qt::AlignVCenter, m_name);
        p.setPen(Theme::color(Token::text3));
        p.setFont(Theme::digits(TextStyle::caption));
        // HexRgb writes the colour as #RRGGBB and leaves out alpha, so a translucent token shows
        // only its base colour here. The hex digits are upper-cased after that.
        p.drawText(QRectF(48, 26, 66, 18), Qt::AlignLeft | Qt::AlignVCenter, m_color().name(QColor::HexRgb).toUpper());
    }

private:
    QString m_name;
    std::function<QColor()> m_color;
};

// Builds one grid of nine columns: the token swatches fill the first two rows, the hue caption is
// in row 2 and the strip of category hues in row 3.
QWidget* colours()
{
    auto* w = new QWidget;
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(Space::s8);
    grid->setVerticalSpacing(Space::s8);
    // Eighteen entries fill rows 0 and 1 exactly. A nineteenth would land in row 2, where the
    // caption for the hues already sits, so the fixed row numbers below would have to move too.
    const std::pair<const char*, Token> tokens[] = {
        {"window", Token::window}, {"panel", Token::panel}, {"raised", Token::raised}, {"control", Token::control},
        {"line", Token::line}, {"lineStrong", Token::lineStrong}, {"text", Token::text}, {"text2", Token::text2},
        {"text3", Token::text3}, {"accent", Token::accent}, {"accentFill", Token::accentFill}, {"green", Token::green},
        {"greenFill", Token::greenFill}, {"orange", Token::orange}, {"orangeFill", Token::orangeFill},
        {"red", Token::red}, {"redFill", Token::redFill}, {"grey", Token::grey},
    };
    int i = 0;
    for (const auto& [name, token] : tokens) {
        // A plain copy is needed because C++17 does not let a lambda capture a structured binding.
        const Token t = token;
        // Nine swatches to a row: accentFill is entry 10, so it goes to row 10 / 9 = 1, column 10
        // % 9 = 1. The lambda keeps the token and not its colour, which is what lets Swatch look
        // it up at paint time.
        grid->addWidget(new Swatch(QString::fromLatin1(name), [t] { return Theme::color(t); }), i / 9, i % 9);
        ++i;
    }
    const char* hues[] = {"blue", "pink", "purple", "orange", "yellow", "green", "teal", "indigo", "cyan", "mint", "gray"};
    auto* cats = new QWidget;
    auto* cl = new QHBoxLayout(cats);
    cl->setContentsMargins(0, Space::s4, 0, 0);
    cl->setSpacing(Space::s6);
    for (int h = 0; h < int(CategoryHue::Count); ++h) {
        auto* chip = new Capsule(QString::fromLatin1(hues[h]), Token::text2);
        chip->setSymbol(QStringLiteral("circle.circle"));
        const CategoryHue hue = CategoryHue(h);
        Q_UNUSED(hue);
        cl->addWidget(chip);
    }
    cl->addStretch(1);
    // Spans three columns, so the long text does not force the first swatch column to grow.
    grid->addWidget(caption(QStringLiteral("Category hues (fills only)")), 2, 0, 1, 3);
    auto* bar = new QWidget;
    bar->setFixedHeight(14);
    // A local widget that only overrides painting. It has no signals or slots, so it needs no
    // Q_OBJECT, which a local class could not have.
    struct Bar : QWidget {
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            const int n = int(CategoryHue::Count);
            // The width is divided as a real number, so the blocks together fill the whole strip.
            // With whole numbers the remainder would be left blank at the right end.
            const qreal w = width() / qreal(n);
            // Each block is inset by 1 px on both sides, leaving 2 px between neighbours. With ten
            // hues over 500 px, a slot would be 50 px wide and its block 48.
            for (int i = 0; i < n; ++i)
                Paint::roundedRect(&p, QRectF(i * w + 1, 0, w - 2, height()), 4, Theme::category(CategoryHue(i)));
        }
    };
    auto* catBar = new Bar;
    // Bar has neither a layout nor a size hint of its own, so the fixed height is what keeps its
    // grid row from collapsing.
    catBar->setFixedHeight(14);
    grid->addWidget(catBar, 3, 0, 1, 9);
    delete bar;
    delete cats;
    return w;
}

// One row for each text style, with its name and size at the left and a sample sentence at the
// right, followed by two rows for digits and secondary text.
QWidget* typeRamp()
{
    auto* w = new QWidget;
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(Space::s16);
    grid->setVerticalSpacing(Space::s4);
    const std::pair<const char*, TextStyle> styles[] = {
        {"largeTitle", TextStyle::largeTitle}, {"title", TextStyle::title}, {"title2", TextStyle::title2},
        {"title3", TextStyle::title3}, {"headline", TextStyle::headline}, {"body", TextStyle::body},
        {"callout", TextStyle::callout}, {"caption", TextStyle::caption}, {"caption2", TextStyle::caption2},
    };
    // The row counter runs on after the loop: nine styles take rows 0 to 8, the digits sample gets
    // row 9 and the secondary text row 10. New styles push the last two down by themselves.
    int r = 0;
    for (const auto& [name, style] : styles) {
        // The pixel size is computed from the theme's current body size, so the caption stays
        // right when that size or the scale changes.
        grid->addWidget(caption(QStringLiteral("%1 · %2 px").arg(QLatin1String(name)).arg(Theme::pixelSize(style, Theme::bodyPx()))), r, 0);
        grid->addWidget(new Label(QStringLiteral("Free up space on the home drive"), style, Token::text), r, 1);
        ++r;
    }
    auto* digits = new Label(QStringLiteral("1,111.1 GB  ·  808.8 GB  ·  42 %"), TextStyle::title2, Token::text);
    // Replaces the font set through the Label's text style, so it has to come after the
    // constructor. The sample is rich in 1s and 8s, where uneven digit widths would be easy to
    // see.
    digits->setFont(Theme::digits(TextStyle::title2, QFont::DemiBold));
    grid->addWidget(caption(QStringLiteral("digits(title2)")), r, 0);
    grid->addWidget(digits, r, 1);
    ++r;
    auto* secondary = new Label(QStringLiteral("Secondary text explains what a number means."), TextStyle::callout, Token::text2);
    grid->addWidget(caption(QStringLiteral("text2 · text3")), r, 0);
    grid->addWidget(row({secondary, new Label(QStringLiteral("3 items"), TextStyle::caption, Token::text3)}), r, 1);
    // The sample column takes the spare width, which keeps the captions as narrow as their text.
    grid->setColumnStretch(1, 1);
    return w;
}

// A table with roles down and states across, then extra rows for sizes, icon buttons and symbols.
// Column 0 holds the row names, so samples start at column 1.
QWidget* buttons()
{
    auto* w = new QWidget;
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(Space::s12);
    grid->setVerticalSpacing(Space::s6);
    // Pressed includes MouseOver because a real press happens under the pointer. Focused adds
    // KeyboardFocusChange, the flag that tells a style focus came from the keyboard. Disabled
    // forces nothing, since it is reached through setEnabled().
    const std::pair<const char*, QStyle::State> states[] = {
        {"normal", QStyle::State_None}, {"hover", QStyle::State_MouseOver}, {"pressed", QStyle::State_Sunken | QStyle::State_MouseOver},
        {"focused", QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange}, {"disabled", QStyle::State_None},
    };
    const std::tuple<const char*, Style::Role, const char*> roles[] = {
        {"Primary", Style::Role::Primary, "Review 12 Items"},
        {"Secondary", Style::Role::Secondary, "Show in Folder"},
        {"Destructive", Style::Role::Destructive, "Delete Forever"},
        {"Link", Style::Role::Link, "Learn more"},
        {"Borderless", Style::Role::Borderless, "Skip"},
    };
    // Starts at 1 because column 0 belongs to the role names. It is set back to 1 for each role
    // below.
    int c = 1;
    for (const auto& [name, state] : states)
        grid->addWidget(caption(QString::fromLatin1(name)), 0, c++, Qt::AlignLeft);
    int r = 1;
    for (const auto& [roleName, role, text] : roles) {
        grid->addWidget(caption(QString::fromLatin1(roleName)), r, 0);
        c = 1;
        for (const auto& [stateName, state] : states) {
            // The state's caption also serves as the key here. Renaming "disabled" in the table
            // without changing this line would turn that column into ordinary enabled buttons.
            const bool disabled = QLatin1String(stateName) == QLatin1String("disabled");
            grid->addWidget(button(QString::fromLatin1(text), role, Style::Size::Regular, state, !disabled), r, c++, Qt::AlignLeft);
        }
        ++r;
    }
    grid->addWidget(caption(QStringLiteral("Sizes")), r, 0);
    // Spans three columns, so this row of buttons does not widen the column for the normal state.
    // Five roles fill rows 1 to 5, so it lands in row 6.
    grid->addWidget(row({button(QStringLiteral("Small"), Style::Role::Secondary, Style::Size::Small),
                         button(QStringLiteral("Regular"), Style::Role::Secondary, Style::Size::Regular),
                         button(QStringLiteral("Large"), Style::Role::Primary, Style::Size::Large)}, Space::s8),
                    r, 1, 1, 3);
    ++r;
    // Icon buttons: 22 x 20 in rows, 28 x 28 in toolbars.
    auto iconButton = [](const char* symbol, Style::Size size, QStyle::State forced, Token token = Token::text2) {
        auto* b = new StateButton(QString(), forced);
        Style::setRole(b, Style::Role::Borderless);
        Style::setSize(b, size);
        Icons::bind(b, QString::fromLatin1(symbol), 16, token);
        // With no text on the button, the tool tip is the only place that names the symbol.
        b->setToolTip(QString::fromLatin1(symbol));
        return b;
    };
    grid->addWidget(caption(QStringLiteral("Icon buttons")), r, 0);
    // State_On is forced on one sample to show the toggled look, so no button here has to be made
    // checkable.
    grid->addWidget(row({iconButton("magnifyingglass", Style::Size::Small, {}), iconButton("doc.on.doc", Style::Size::Small, QStyle::State_MouseOver),
                         iconButton("xmark", Style::Size::Small, {}), iconButton("gearshape", Style::Size::Regular, {}),
                         iconButton("square.grid.3x3.square", Style::Size::Regular, QStyle::State_MouseOver),
                         iconButton("rectangle.split.2x1", Style::Size::Regular, QStyle::State_On, Token::accent),
                         iconButton("arrow.clockwise", Style::Size::Regular, QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange)},
                        Space::s4),
                    r, 1, 1, 4);
    ++r;
    auto* withIcon = button(QStringLiteral("Move to Trash"), Style::Role::Primary);
    // The symbol's colour is bound apart from the button's role, so a symbol on a filled primary
    // button has to be given onFill here, while the secondary one below uses text.
    Icons::bind(withIcon, QStringLiteral("trash"), 16, Token::onFill);
    // Built without button(), which has no parameter for the hue that setRole() takes as its third
    // argument.
    auto* green = new StateButton(QStringLiteral("Clean Up"), {});
    Style::setRole(green, Style::Role::Primary, Token::green);
    auto* scan = button(QStringLiteral("Scan Again"), Style::Role::Secondary);
    Icons::bind(scan, QStringLiteral("arrow.clockwise"), 16, Token::text);
    grid->addWidget(caption(QStringLiteral("With symbol · hue")), r, 0);
    grid->addWidget(row({withIcon, scan, green}, Space::s8), r, 1, 1, 4);
    return w;
}

// Two columns, with a caption at the left and a row of samples at the right. Each kind of control
// has its own fixed grid row, 0 to 4, so inserting one means renumbering those after it.
QWidget* controls()
{
    auto* w = new QWidget;
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(Space::s16);
    grid->setVerticalSpacing(Space::s10);

    auto* field = new QLineEdit;
    field->setPlaceholderText(QStringLiteral("Search files"));
    auto* filled = new QLineEdit(QStringLiteral("~/Videos/Holiday 2024"));
    auto* focused = new FocusedField(QStringLiteral("Focused field"));
    auto* disabled = new QLineEdit(QStringLiteral("Disabled"));
    disabled->setEnabled(false);
    // A braced list in a range-for needs a single element type. FocusedField* next to QLineEdit*
    // would not deduce, so the focused field is cast to the base class.
    for (QLineEdit* e : {static_cast<QLineEdit*>(field), filled, static_cast<QLineEdit*>(focused), disabled})
        e->setFixedWidth(200);
    grid->addWidget(caption(QStringLiteral("Fields")), 0, 0);
    grid->addWidget(row({field, filled, focused, disabled}), 0, 1);

    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("Every week"), QStringLiteral("Every month"), QStringLiteral("Never")});
    auto* combo2 = new QComboBox;
    combo2->addItems({QStringLiteral("Largest first")});
    combo2->setEnabled(false);
    grid->addWidget(caption(QStringLiteral("Menus")), 1, 0);
    grid->addWidget(row({combo, combo2}), 1, 1);

    using S = QStyle;
    auto* c1 = new StateCheck<QCheckBox>(QStringLiteral("Off"), {});
    auto* c2 = new StateCheck<QCheckBox>(QStringLiteral("On"), {});
    c2->setChecked(true);
    auto* c3 = new StateCheck<QCheckBox>(QStringLiteral("Mixed"), {});
    // Setting tristate also lets clicks pass through the mixed state; setCheckState() then puts
    // the box in it for the picture.
    c3->setTristate(true);
    c3->setCheckState(Qt::PartiallyChecked);
    auto* c4 = new StateCheck<QCheckBox>(QStringLiteral("Hover"), S::State_MouseOver);
    // Checked is real state and focus is forced, and the two meet in the style option when the box
    // is painted.
    auto* c5 = new StateCheck<QCheckBox>(QStringLiteral("Focused"), S::State_HasFocus | S::State_KeyboardFocusChange);
    c5->setChecked(true);
    auto* c6 = new StateCheck<QCheckBox>(QStringLiteral("Disabled"), {});
    c6->setChecked(true);
    c6->setEnabled(false);
    grid->addWidget(caption(QStringLiteral("Check boxes")), 2, 0);
    grid->addWidget(row({c1, c2, c3, c4, c5, c6}, Space::s16), 2, 1);

    auto* r1 = new StateCheck<QRadioButton>(QStringLiteral("Light"), {});
    auto* r2 = new StateCheck<QRadioButton>(QStringLiteral("Dark"), {});
    // The only radio button that is checked. row() gives all four the same parent, and Qt treats
    // radio buttons with one parent as a single exclusive group.
    r2->setChecked(true);
    auto* r3 = new StateCheck<QRadioButton>(QStringLiteral("Follow the system"), S::State_HasFocus | S::State_KeyboardFocusChange);
    auto* r4 = new StateCheck<QRadioButton>(QStringLiteral("Disabled"), {});
    r4->setEnabled(false);
    grid->addWidget(caption(QStringLiteral("Radio buttons")), 3, 0);
    grid->addWidget(row({r1, r2, r3, r4}, Space::s16), 3, 1);

    auto* seg = new Segmented;
    seg->addSegment(QStringLiteral("Sunburst"), QStringLiteral("circle.circle"));
    seg->addSegment(QStringLiteral("Treemap"), QStringLiteral("square.grid.3x3.square"));
    seg->addSegment(QStringLiteral("Both"), QStringLiteral("rectangle.split.2x1"));
    // Set after the segments are added, since index 1 does not exist before that.
    seg->setCurrentIndex(1);
    auto* seg2 = new Segmented;
    // The second argument is the symbol, left empty here so that the third can carry the size
    // shown with the title.
    seg2->addSegment(QStringLiteral("Clean Up"), QString(), QStringLiteral("4.2 GB"));
    seg2->addSegment(QStringLiteral("Insights"));
    seg2->addSegment(QStringLiteral("Duplicates"), QString(), QStringLiteral("860 MB"));
    auto* seg3 = new Segmented;
    for (const char* s : {"magnifyingglass", "folder", "gearshape"}) {
        // addSegment() returns the index of the new segment, which is used to attach the tool tip.
        // These segments have no title, so the tip is what names them.
        const int i = seg3->addSegment(QString(), QString::fromLatin1(s));
        seg3->setSegmentToolTip(i, QString::fromLatin1(s));
    }
    seg3->setCurrentIndex(2);
    grid->addWidget(caption(QStringLiteral("Segmented")), 4, 0);
    grid->addWidget(row({seg, seg2, seg3}, Space::s16), 4, 1);
    grid->setColumnStretch(1, 1);
    return w;
}

// Four small cards, one for each look, built by the same helper, and a disk card put together by
// hand because it holds a header row, a fill line and figures.
QWidget* cards()
{
    // The look is passed in as a lambda that gets the new card, because the three setters do not
    // take the same arguments. The auto parameter accepts each lambda's own type without wrapping
    // it.
    auto make = [](const QString& title, const QString& text, auto setup) {
        auto* card = new Card;
        setup(card);
        card->setMinimumWidth(200);
        card->setContentsMargins(Space::s16, Space::s14, Space::s16, Space::s14);
        auto* l = new QVBoxLayout(card);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(Space::s4);
        l->addWidget(new Label(title, TextStyle::headline, Token::text));
        l->addWidget(new Label(text, TextStyle::callout, Token::text2));
        return card;
    };
    auto* plain = make(QStringLiteral("Plain"), QStringLiteral("raised + line"), [](Card* c) { c->setPlain(); });
    auto* green = make(QStringLiteral("Safe to clean"), QStringLiteral("Tinted green"), [](Card* c) { c->setTinted(Token::green); });
    auto* orange = make(QStringLiteral("Check first"), QStringLiteral("Tinted orange"), [](Card* c) { c->setTinted(Token::orange); });
    auto* subtle = make(QStringLiteral("Subtle"), QStringLiteral("ink 4 %"), [](Card* c) { c->setSubtle(); });

    // A disk card: large radius, title, fill line, figures.
    auto* disk = new Card;
    // Unlike in make(), no contents margins are set on this card, so its padding is whatever Card
    // supplies for the large form.
    disk->setLarge(true);
    disk->setMinimumWidth(240);
    auto* dl = new QVBoxLayout(disk);
    dl->setContentsMargins(0, 0, 0, 0);
    dl->setSpacing(Space::s8);
    // Created without a parent and filled first. addLayout() below hands it to the card's layout,
    // which also makes its widgets children of the card.
    auto* head = new QHBoxLayout;
    auto* icon = new QLabel;
    Icons::bind(icon, QStringLiteral("folder"), 20, Token::accent);
    head->addWidget(icon);
    head->addWidget(new Label(QStringLiteral("Home"), TextStyle::headline, Token::text));
    head->addStretch(1);
    auto* eject = new QPushButton;
    Style::setRole(eject, Style::Role::Borderless);
    Style::setSize(eject, Style::Size::Small);
    Icons::bind(eject, QStringLiteral("eject.fill"), 14, Token::text2);
    eject->setToolTip(QStringLiteral("Eject"));
    head->addWidget(eject);
    dl->addLayout(head);
    auto* fill = new ProgressLine;
    fill->setDiskFill(true);
    fill->setRange(0, 100);
    // Matches the figures underneath: 412.6 of 500 GB is 82.52 percent, cut to the whole number
    // 82. Change both together.
    fill->setValue(82);
    dl->addWidget(fill);
    auto* figures = new Label(QStringLiteral("412.6 GB of 500 GB used"), TextStyle::caption, Token::text2);
    figures->setFont(Theme::digits(TextStyle::caption));
    dl->addWidget(figures);

    return row({plain, green, orange, subtle, disk}, Space::s12);
}

// The capsules cover a plain symbol, a chevron, a trailing text with a chevron, and a disabled one
// without a symbol.
QWidget* capsules()
{
    auto* freed = new Capsule(QStringLiteral("2.4 GB freed"), Token::green);
    freed->setSymbol(QStringLiteral("checkmark.circle.fill"));
    auto* keep = new Capsule(QStringLiteral("Keep"), Token::red);
    keep->setSymbol(QStringLiteral("hand.raised.fill"));
    auto* check = new Capsule(QStringLiteral("Check first"), Token::orange);
    check->setSymbol(QStringLiteral("exclamationmark.triangle.fill"));
    check->setChevron(true);
    auto* safe = new Capsule(QStringLiteral("Safe to delete"), Token::green);
    safe->setSymbol(QStringLiteral("checkmark.circle.fill"));
    // The trailing text has its own colour token, so it can stay grey while the capsule itself is
    // green.
    safe->setTrailing(QStringLiteral("AI"), Token::text2);
    safe->setChevron(true);
    auto* ai = new Capsule(QStringLiteral("Ask AI"), Token::accent);
    ai->setSymbol(QStringLiteral("sparkles"));
    auto* synthetic = new Capsule(QStringLiteral("Hidden space"), Token::grey);
    synthetic->setSymbol(QStringLiteral("eye.slash.circle.fill"));
    auto* disabled = new Capsule(QStringLiteral("Unavailable"), Token::accent);
    disabled->setEnabled(false);
    return row({freed, keep, check, safe, ai, synthetic, disabled}, Space::s8);
}

QWidget* progress()
{
    auto* w = new QWidget;
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(Space::s16);
    grid->setVerticalSpacing(Space::s10);
    // The range is 0 to 100, so the value reads as a percentage. The hue stays accent unless
    // given, so any difference in colour among the three disk samples comes from the disk mode and
    // the value.
    auto line = [](int value, bool disk, Token hue = Token::accent) {
        auto* p = new ProgressLine;
        p->setRange(0, 100);
        p->setValue(value);
        p->setDiskFill(disk);
        p->setHue(hue);
        p->setFixedWidth(110);
        return p;
    };
    auto* sliding = new ProgressLine;
    // An empty range, as in QProgressBar, stands for work of unknown length, so no value is set.
    sliding->setRange(0, 0);
    sliding->setFixedWidth(140);
    const std::pair<QString, QWidget*> rows[] = {
        {QStringLiteral("30 %"), line(30, false)},
        {QStringLiteral("Disk 60 % · 80 % · 95 %"), row({line(60, true), line(80, true), line(95, true)})},
        {QStringLiteral("Green (freed)"), line(100, false, Token::green)},
        {QStringLiteral("Unknown length"), sliding},
        {QStringLiteral("Spinner 16 · 12"), row({new Spinner(16), new Spinner(12),
                                                  new Label(QStringLiteral("Looking for old files…"), TextStyle::callout, Token::text2)}, Space::s10)},
    };
    int r = 0;
    for (const auto& [name, widget] : rows) {
        grid->addWidget(caption(name), r, 0);
        // Without an alignment Qt would centre a fixed-width line in this wide column, and the
        // samples would no longer start at the same edge.
        grid->addWidget(widget, r, 1, Qt::AlignLeft);
        ++r;
    }
    grid->setColumnStretch(1, 1);
    return w;
}

// Shows each design symbol at 20 px and at 14 px next to its name. The list comes from Icons, so a
// symbol added there appears here without a change.
QWidget* symbols()
{
    auto* w = new QWidget;
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(Space::s10);
    grid->setVerticalSpacing(Space::s8);
    const QStringList names = Icons::designSymbols();
    const int columns = 4;
    const Token hues[] = {Token::text2, Token::accent, Token::green, Token::orange, Token::red, Token::grey};
    for (int i = 0; i < names.size(); ++i) {
        auto* cell = new QWidget;
        auto* l = new QHBoxLayout(cell);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(Space::s8);
        auto* icon = new QLabel;
        icon->setFixedSize(20, 20);
        Icons::bind(icon, names[i], 20, hues[(i / columns) % 6 == 0 ? 0 : 0]);
        l->addWidget(icon);
        auto* small = new QLabel;
        small->setFixedSize(14, 14);
        // The small icon cycles through entries 1 to 5, leaving out text2 at entry 0. For i = 7
        // the index is 1 + 7 % 5 = 3, which is orange. The 5 has to follow the length of hues.
        Icons::bind(small, names[i], 14, hues[1 + i % 5]);
        l->addWidget(small);
        l->addWidget(new Label(names[i], TextStyle::caption, Token::text2), 1);
        // Fills the grid row by row: symbol 6 goes to row 6 / 4 = 1, column 6 % 4 = 2.
        grid->addWidget(cell, i / columns, i % columns);
    }
    return w;
}

// Stock item views, scroll bars, menus and tool tips under the style.
QWidget* lists()
{
    auto* tree = new QTreeWidget;
    tree->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size")});
    tree->setRootIsDecorated(false);
    // Nine rows with 16 px icons need at least 144 px, and with the header that is more than 150,
    // so the view has to scroll and its scroll bar can be seen.
    tree->setFixedSize(420, 150);
    tree->setColumnWidth(0, 290);
    // The loop below counts to a fixed 9, so names and bound must change together.
    const char* names[] = {".cache/mozilla", "Videos", "Downloads", "Projects/old-builds", "Music", "Pictures",
                           "Documents", "Desktop", ".local/share/Trash"};
    for (int i = 0; i < 9; ++i) {
        // Passing the tree to the constructor appends the item and gives the tree ownership. The
        // sizes fall down the list: i = 0 gives 9.0 GB, i = 3 gives 6.3 GB and i = 8 gives 1.8 GB.
        auto* item = new QTreeWidgetItem(tree, {QString::fromLatin1(names[i]), QStringLiteral("%1.%2 GB").arg(9 - i).arg(i)});
        item->setIcon(0, Icons::icon(QStringLiteral("folder"), 16, Token::accent));
    }
    // Has to follow the loop, since topLevelItem(1) is null until two items exist. The chosen row
    // is Videos.
    tree->setCurrentItem(tree->topLevelItem(1));
    tree->topLevelItem(1)->setSelected(true);

    auto* menu = new QMenu;
    menu->addAction(QStringLiteral("Show in Folder"));
    menu->addAction(QStringLiteral("Copy Path"));
    menu->addSeparator();
    menu->addAction(QStringLiteral("Move to Trash"));
    auto* disabledAction = menu->addAction(QStringLiteral("Shrink Video"));
    disabledAction->setEnabled(false);
    // Highlights Copy Path, the second action, as if the pointer were on it. value() gives null
    // for an index that does not exist, where at() would assert.
    menu->setActiveAction(menu->actions().value(1));
    // The menu is never popped up, so it is sized by hand before its picture is taken.
    menu->adjustSize();
    auto* menuPicture = new QLabel;
    // A fixed picture taken while the screen is built. It keeps the colours of that moment, unlike
    // the live widgets around it.
    menuPicture->setPixmap(menu->grab());

    // A tool tip as the style paints one.
    struct Tip : QWidget {
        Tip() { setFixedSize(150, 28); }
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            QStyleOption opt;
            // Copies the widget's rectangle, palette and state into the option. Without the
            // rectangle the style would have no area to paint.
            opt.initFrom(this);
            // The primitive covers only the tip's panel, so the text is drawn by hand afterwards,
            // on top of it.
            style()->drawPrimitive(QStyle::PE_PanelTipLabel, &opt, &p, this);
            p.setPen(Theme::color(Token::text));
            p.setFont(Theme::font(TextStyle::callout));
            p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Copy to clipboard"));
        }
    };
    auto* tipPicture = new Tip;

    auto* column = new QWidget;
    auto* cl = new QVBoxLayout(column);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(Space::s12);
    cl->addWidget(menuPicture);
    cl->addWidget(tipPicture);
    cl->addStretch(1);
    return row({tree, column}, Space::s24);
}

// The sample for a view with nothing to show: symbol, title, explanation and one primary button as
// the way forward.
QWidget* empty()
{
    auto* e = new EmptyState(QStringLiteral("tray"), QStringLiteral("Nothing to clean here"),
                             QStringLiteral("Korvane found no caches or leftovers in this folder. Try scanning your whole home folder."));
    auto* b = new QPushButton(QStringLiteral("Scan Home"));
    Style::setRole(b, Style::Role::Primary);
    e->setAction(b);
    return e;
}

// Puts the sections on one page from top to bottom. The Shot argument is unnamed because this
// screen needs no overlay: the page itself is the whole picture.
QWidget* makeStyleGallery(gallery::Shot&)
{
    QVBoxLayout* l = nullptr;
    // page() fills in l through its reference, so nothing can be added before this call.
    auto* root = gallery::page(l);
    auto* title = new Label(QStringLiteral("Korvane style"), TextStyle::largeTitle, Token::text);
    title->setTextStyle(TextStyle::largeTitle, QFont::DemiBold);
    l->addWidget(title);
    // The scheme is read once, while the page is built, so this line names the scheme in force at
    // that moment.
    l->addWidget(new Label(Theme::scheme() == Scheme::Dark ? QStringLiteral("Dark scheme") : QStringLiteral("Light scheme"),
                           TextStyle::callout, Token::text2));
    l->addWidget(section(QStringLiteral("Colours"), colours()));
    auto* two = new QHBoxLayout;
    two->setSpacing(Space::s16);
    // Equal stretch factors give the two cards the same share of the width, whatever they contain.
    two->addWidget(section(QStringLiteral("Type"), typeRamp()), 1);
    two->addWidget(section(QStringLiteral("Progress"), progress()), 1);
    l->addLayout(two);
    l->addWidget(section(QStringLiteral("Capsules"), capsules()));
    l->addWidget(section(QStringLiteral("Buttons"), buttons()));
    l->addWidget(section(QStringLiteral("Controls"), controls()));
    l->addWidget(section(QStringLiteral("Cards"), cards()));
    auto* three = new QHBoxLayout;
    three->setSpacing(Space::s16);
    three->addWidget(section(QStringLiteral("Symbols"), symbols()), 1);
    l->addLayout(three);
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(Space::s16);
    bottom->addWidget(section(QStringLiteral("Lists, menus, tool tips"), lists()), 1);
    auto* emptyCard = section(QStringLiteral("Empty state"), empty());
    // Gives the empty state some room around it, as it would have in a real view, even if the card
    // beside it is short.
    emptyCard->setMinimumHeight(300);
    bottom->addWidget(emptyCard, 1);
    l->addLayout(bottom);
    return root;
}

// A plain window with a toolbar-ish row, used under the floating pieces.
QWidget* backdrop(QPushButton** anchor)
{
    // Hands back two things: the page as the result and the verdict button through anchor, for a
    // popover to point at. The pointer is written without a check, so it must not be null.
    QVBoxLayout* l = nullptr;
    auto* root = gallery::page(l, {Space::s24, Space::s20, Space::s24, Space::s24});
    auto* top = new QHBoxLayout;
    top->addWidget(new Label(QStringLiteral("Home"), TextStyle::title2, Token::text));
    top->addStretch(1);
    auto* search = new QLineEdit;
    search->setPlaceholderText(QStringLiteral("Search"));
    search->setFixedWidth(200);
    top->addWidget(search);
    auto* verdict = new QPushButton(QStringLiteral("Is it safe to delete?"));
    Style::setRole(verdict, Style::Role::Secondary);
    Icons::bind(verdict, QStringLiteral("sparkles"), 16, Token::accent);
    top->addWidget(verdict);
    for (const char* symbol : {"arrow.clockwise", "square.grid.3x3.square", "gearshape"}) {
        auto* tool = new QPushButton;
        Style::setRole(tool, Style::Role::Borderless);
        Icons::bind(tool, QString::fromLatin1(symbol), 18, Token::text2);
        tool->setToolTip(QString::fromLatin1(symbol));
        top->addWidget(tool);
    }
    // Holds the buttons 120 px off the right edge, so the anchor has room on both sides.
    top->addSpacing(120);
    l->addLayout(top);
    auto* body = new Card;
    auto* bl = new QVBoxLayout(body);
    bl->setContentsMargins(0, 0, 0, 0);
    for (const char* name : {".cache/mozilla", "Videos", "Downloads", "Projects/old-builds"}) {
        auto* r = new QHBoxLayout;
        auto* icon = new QLabel;
        Icons::bind(icon, QStringLiteral("folder"), 20, Token::accent);
        r->addWidget(icon);
        // The name has the stretch, so it takes the spare width and pushes the size to the right
        // edge of the row.
        r->addWidget(new Label(QString::fromLatin1(name), TextStyle::body, Token::text), 1);
        r->addWidget(new Label(QStringLiteral("1.2 GB"), TextStyle::callout, Token::text2));
        bl->addLayout(r);
    }
    bl->addStretch(1);
    // The card gets all the height the toolbar row leaves over.
    l->addWidget(body, 1);
    *anchor = verdict;
    return root;
}

// Builds the page and the popover's content now, but leaves showing it to the overlay function
// stored in the shot.
QWidget* makePopover(gallery::Shot& shot)
{
    QPushButton* anchor = nullptr;
    QWidget* root = backdrop(&anchor);
    auto* pop = new Popover(root);
    pop->setPopoverWidth(360);
    auto* content = new QWidget;
    auto* cl = new QVBoxLayout(content);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(Space::s10);
    auto* head = new QHBoxLayout;
    auto* verdict = new Capsule(QStringLiteral("Safe to delete"), Token::green);
    verdict->setSymbol(QStringLiteral("checkmark.circle.fill"));
    head->addWidget(verdict);
    head->addStretch(1);
    cl->addLayout(head);
    auto* text = new Label(QStringLiteral("These are build products that your tools recreate when needed. Deleting them "
                                          "frees 1.2 GB and changes nothing you made."),
                           TextStyle::callout, Token::text2);
    // Without wrapping, the text would ask for one long line, far wider than the popover's 360 px.
    text->setWordWrap(true);
    cl->addWidget(text);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* keep = new QPushButton(QStringLiteral("Keep"));
    Style::setRole(keep, Style::Role::Secondary);
    auto* trash = new QPushButton(QStringLiteral("Move to Trash"));
    Style::setRole(trash, Style::Role::Primary);
    actions->addWidget(keep);
    actions->addWidget(trash);
    cl->addLayout(actions);
    pop->setContent(content);
    // This runs after makePopover() has returned, so the pointers are captured by value; a capture
    // by reference would refer to dead locals. Both widgets must still exist when it is called.
    shot.overlay = [pop, anchor](QImage& image, QWidget* r) {
        pop->showFor(anchor, Qt::BottomEdge);
        // Showing only queues layout and paint events. They are handled here so that the popover
        // is finished before it is copied into the image.
        QCoreApplication::processEvents();
        gallery::paintWindowOnto(image, r, pop);
    };
    return root;
}

// Fills the sheet from the top down in the order of the addWidget() calls, then adds its buttons.
// As with the popover, showing it is left to the overlay function.
QWidget* makeSheet(gallery::Shot& shot)
{
    QPushButton* anchor = nullptr;
    QWidget* root = backdrop(&anchor);
    auto* sheet = new Sheet(root, 480);
    auto* title = new Label(QStringLiteral("Move 12 items to the Trash?"), TextStyle::title3, Token::text);
    title->setTextStyle(TextStyle::title3, QFont::DemiBold);
    // body() is the layout for the sheet's content, while the buttons are added through the
    // sheet's own methods below.
    sheet->body()->addWidget(title);
    auto* text = new Label(QStringLiteral("They take 4.2 GB. You can put them back from the Trash until you empty it."),
                           TextStyle::callout, Token::text2);
    text->setWordWrap(true);
    sheet->body()->addWidget(text);
    auto* tinted = new Card;
    tinted->setTinted(Token::green);
    tinted->setContentsMargins(Space::s12, Space::s10, Space::s12, Space::s10);
    auto* tl = new QHBoxLayout(tinted);
    tl->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel;
    Icons::bind(icon, QStringLiteral("checkmark.circle.fill"), 20, Token::green);
    tl->addWidget(icon);
    tl->addWidget(new Label(QStringLiteral("Nothing personal is in this selection."), TextStyle::callout, Token::green), 1);
    sheet->body()->addWidget(tinted);
    auto* check = new QCheckBox(QStringLiteral("Don't ask again for caches"));
    sheet->body()->addWidget(check);
    sheet->addSecondary(QStringLiteral("Show Items"));
    sheet->addCancel(QStringLiteral("Cancel"));
    sheet->setPrimary(QStringLiteral("Move to Trash"));
    shot.overlay = [sheet](QImage& image, QWidget* r) {
        sheet->show();
        QCoreApplication::processEvents();
        // The scrim is a child of the window: grab again with it showing.
        image = r->grab().toImage();
        QPainter p(&image);
        // The sheet is a window of its own, so the grab of the page does not contain it and a
        // second one is needed.
        const QImage sheetImage = sheet->grab().toImage();
        // Centred across, with a third of the free height above. On a 1200 x 900 image a 480 x 300
        // sheet goes to x = 720 / 2 = 360, y = 600 / 3 = 200.
        const QPoint at((image.width() - sheetImage.width()) / 2, (image.height() - sheetImage.height()) / 3);
        // A framed window on a bare X server has no decoration: draw its edge.
        p.drawImage(at, sheetImage);
        p.setPen(Theme::color(Token::lineStrong));
        // drawRect() with a thin pen covers one pixel more than the rectangle's width and height.
        // Taking 1 off each puts the line on the sheet's last column and row, not just outside
        // them.
        p.drawRect(QRect(at, sheetImage.size()).adjusted(0, 0, -1, -1));
    };
    return root;
}

// The same page under a message box. The box comes from Dialogs, so the gallery shows the
// confirmation the way that code builds it.
QWidget* makeConfirm(gallery::Shot& shot)
{
    QPushButton* anchor = nullptr;
    QWidget* root = backdrop(&anchor);
    QMessageBox* box = Dialogs::makeConfirm(root, QStringLiteral("Delete 3 items forever?"),
                                            QStringLiteral("They skip the Trash and cannot be put back."),
                                            QStringLiteral("Delete Forever"), true);
    // Takes the place of the closures written out in makePopover() and makeSheet(): the shared
    // helper gets the shot and the box.
    gallery::overlayAlert(shot, box);
    return root;
}

}  // namespace

// Ties a screen name to the function that builds it. The functions share the signature
// QWidget*(gallery::Shot&) and sit in an unnamed namespace, so they can be registered only from
// inside this source file.
KORVANE_GALLERY_SCREEN("style", makeStyleGallery);
KORVANE_GALLERY_SCREEN("style-popover", makePopover);
KORVANE_GALLERY_SCREEN("style-sheet", makeSheet);
KORVANE_GALLERY_SCREEN("style-confirm", makeConfirm);
