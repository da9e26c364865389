/*
 * Lays out a card once in its constructor and then only reacts to its buttons: both end in the
 * callback the owner passed in, and nothing here hides the card or remembers the choice. Showing
 * the step list has a side effect, the call to FullDiskAccess, which runs from the show event and
 * not during construction.
 */
#include "views/start/SetupCard.h"

#include "model/scan/FullDiskAccess.h"
#include "views/start/AppMark.h"
#include "views/start/StartCards.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Style.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace {
constexpr int kBadge = 18;
constexpr int kStepsInset = 36;
constexpr int kIconRowInset = 26;
constexpr int kIconSize = 28;

// The number of a step in an 18 × 18 orange disc.
class StepBadge : public QWidget {
public:
    StepBadge(int n, QWidget* parent) : QWidget(parent), m_n(n)
    {
        setFixedSize(kBadge, kBadge);
        // The colours are looked up in paintEvent() and not stored, so a repaint is all a new
        // scheme needs.
        connect(Theme::instance(), &Theme::schemeChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::tint(Token::orange, TintLevel::Line));
        p.drawEllipse(QRectF(rect()));
        p.setFont(Theme::font(TextStyle::caption, QFont::Bold));
        // The disc was drawn without a pen to avoid an outline; text is drawn with the pen, so
        // without this line the number would not show.
        p.setPen(Theme::color(Token::text));
        p.drawText(rect(), Qt::AlignCenter, QString::number(m_n));
    }

private:
    int m_n;
};

// Runs the system's listing each time the steps come on screen, so the
// application is already in the list when the person opens it.
class StepsBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        FullDiskAccess::showInList();
    }
};
}  // namespace

// The badge and the text are both held to the top, so when a sentence wraps the number stays by
// its first line. The stretch of 1 gives the text the width the badge leaves.
SetupCard::Step::Step(int n, const QString& text, QWidget* parent) : QWidget(parent), m_n(n)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Space::s8);
    row->addWidget(new StepBadge(n, this), 0, Qt::AlignTop);
    m_text = new Label(text, TextStyle::callout, Token::text, this);
    m_text->setWordWrap(true);
    // The first line sits level with the number.
    m_text->setMinimumHeight(kBadge);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(m_text, 1, Qt::AlignTop);
}

QString SetupCard::Step::text() const
{
    return m_text->text();
}

SetupCard::SetupCard(std::function<void()> onSkip, QWidget* parent) : Card(parent), m_onSkip(std::move(onSkip))
{
    setTinted(Token::orange);
    setMaximumWidth(StartCards::kMaxWidth);
    // The padding sits on the card itself and the layout's own margins are zeroed below, since the
    // two would add up.
    setContentsMargins(Space::s16, Space::s16, Space::s16, Space::s16);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Space::s12);

    // Heading.
    auto* heading = new QHBoxLayout;
    heading->setSpacing(Space::s10);
    auto* symbol = new QLabel(this);
    Icons::bind(symbol, QStringLiteral("lock.open.fill"), Theme::font(TextStyle::title2).pixelSize() + 4, Token::orange);
    heading->addWidget(symbol, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Space::s2);
    texts->addWidget(new Label(QStringLiteral("One quick step: let Korvane see everything"), TextStyle::headline,
                               Token::text, this));
    auto* why = new Label(QStringLiteral("Some folders belong to the system or to other people, so apps can't look "
                                         "inside them. Without this, part of your disk stays a mystery."),
                          TextStyle::callout, Token::text2, this);
    why->setWordWrap(true);
    texts->addWidget(why);
    // The stretch hands the texts the width beside the symbol, which the wrapped line needs.
    heading->addLayout(texts, 1);
    column->addLayout(heading);

    // Steps.
    auto* steps = new StepsBox(this);
    auto* stepList = new QVBoxLayout(steps);
    stepList->setContentsMargins(kStepsInset, 0, 0, 0);
    stepList->setSpacing(5);
    // There is no grant to switch on here: the administrator scan is the way in.
    m_steps.append(new Step(1, QStringLiteral("Scan your disk as usual."), steps));
    // Steps are appended in number order, so m_steps[i] carries number i + 1; the layout calls
    // below rely on these indexes.
    m_steps.append(new Step(2, QStringLiteral("Where folders show as locked, click \u201CLook Inside with Admin "
                                              "Password\u201D."), steps));
    stepList->addWidget(m_steps[0]);
    stepList->addWidget(m_steps[1]);
    auto* iconRow = new QHBoxLayout;
    // This inset adds to the list's own 36, so the icon begins 62 from the box's left edge, while
    // the number discs begin at 36.
    iconRow->setContentsMargins(kIconRowInset, 0, 0, 0);
    iconRow->setSpacing(Space::s8);
    m_appIcon = new AppMark(kIconSize, steps);
    m_appIcon->setAccessibleName(QStringLiteral("Korvane"));
    iconRow->addWidget(m_appIcon, 0, Qt::AlignVCenter);
    auto* hint = new Label(QStringLiteral("Your computer asks for your password once. Korvane only reads sizes; nothing is "
                                          "changed."),
                           TextStyle::caption, Token::text2, steps);
    hint->setWordWrap(true);
    iconRow->addWidget(hint, 1, Qt::AlignVCenter);
    stepList->addLayout(iconRow);
    m_steps.append(new Step(3, QStringLiteral("That's it: the locked folders are counted too."), steps));
    // Added after the icon row, since the layout stacks in the order of adding: this keeps the
    // password note between steps 2 and 3.
    stepList->addWidget(m_steps[2]);
    column->addWidget(steps);

    // Buttons.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(Space::s8);
    // The leading stretch pushes both buttons to the right edge.
    buttons->addStretch(1);
    m_skip = new QPushButton(QStringLiteral("Not now"), this);
    Style::setRole(m_skip, Style::Role::Secondary);
    // Without auto-default, Return in a dialog doesn't press this button just because it has the
    // focus.
    m_skip->setAutoDefault(false);
    buttons->addWidget(m_skip);
    m_open = new QPushButton(QStringLiteral("Got it"), this);
    Style::setRole(m_open, Style::Role::Primary);
    m_open->setAutoDefault(false);
    buttons->addWidget(m_open);
    column->addLayout(buttons);

    connect(m_skip, &QPushButton::clicked, this, [this] {
        // An empty std::function throws std::bad_function_call when called, so a card built
        // without a callback just ignores the click.
        if (m_onSkip)
            m_onSkip();
    });
    // Nothing to open: the steps happen in the results; the card has said its piece.
    connect(m_open, &QPushButton::clicked, this, [this] {
        if (m_onSkip)
            m_onSkip();
    });
}

}  // namespace korvane
