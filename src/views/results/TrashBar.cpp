/*
 * Shows the Trash as a bar of chips with a summary, a status and a review button, or as a dashed
 * drop box when it is empty, and takes drops. rebuild() replaces the whole content when the items
 * or their checks change, while restyle() only updates status and review button during cleaning or
 * checking. The chips, the pill and both buttons that open the review do no work on the Trash
 * themselves: they set the shared showEmptyTrash value. Drops are turned into nodes and actions by
 * ResultsActions. The drop widgets read the bar's m_targeted flag through a pointer, so
 * setTargeted() has to repaint them.
 */
#include "views/results/TrashBar.h"

#include "model/scan/FileNode.h"
#include "model/scan/Fmt.h"
#include "model/state/AppState.h"
#include "model/trash/TrashState.h"
#include "views/results/EmptyTrashReviewRules.h"
#include "views/results/ResultsActions.h"
#include "views/shell/SmallViews.h"
#include "views/results/TrashBarRules.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Paint.h"
#include "views/style/Spinner.h"
#include "views/style/Style.h"
#include "views/style/Theme.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>

namespace korvane {

namespace {

// An item that hasn't been checked and one whose check found nothing both get the neutral fill.
QColor chipFill(const std::optional<std::pair<Risk, QString>>& check)
{
    if (check && check->first == Risk::Danger)
        return Theme::tint(Token::red, TintLevel::Chip);
    if (check && check->first == Risk::Warn)
        return Theme::tint(Token::orange, TintLevel::Chip);
    return Theme::ink(0.07);
}

// The empty bar: a dashed box with the invitation to drop.
class DropBox : public QWidget {
public:
    // Keeps a pointer to the bar's flag instead of a copy, so each repaint sees the current drag
    // state. The flag has to outlive the box, which holds because the box is a descendant of the
    // bar.
    DropBox(const QString& text, const bool* targeted, QWidget* parent)
        : QWidget(parent), m_text(text), m_targeted(targeted)
    {
        setMinimumHeight(Height::large);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor ink = *m_targeted ? Theme::color(Token::accent) : Theme::color(Token::text2);
        QColor border = ink;
        if (!*m_targeted)
            border.setAlphaF(0.4);
        QPen pen(border, 1);
        pen.setDashPattern({5, 4});
        p.setPen(pen);
        // A 1 px pen is centred on its path; the half-pixel inset puts the line on whole pixels
        // and keeps it inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius::control, Radius::control);
        p.setFont(Theme::font(TextStyle::callout));
        const QFontMetrics fm(p.font());
        const int icon = 16;
        // Icon, gap and text are centred as one block. At 300 px width the text may take 300 - 16
        // - 40 = 244, the block then 16 + 6 + 244 = 266, which leaves 17 px on either side.
        const QString text = fm.elidedText(m_text, Qt::ElideRight, width() - icon - 40);
        const int w = icon + 6 + fm.horizontalAdvance(text);
        const int x = (width() - w) / 2;
        p.drawPixmap(x, (height() - icon) / 2, Icons::pixmap(QStringLiteral("trash"), icon, ink));
        p.setPen(ink);
        p.drawText(QRect(x + icon + 6, 0, w, height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    }

private:
    QString m_text;
    const bool* m_targeted;
};

// "Drop more here" in a dashed capsule.
class DropMore : public QWidget {
public:
    DropMore(const bool* targeted, QWidget* parent) : QWidget(parent), m_targeted(targeted)
    {
        // Set on the widget, not just on the painter, so sizeHint() measures with the font that
        // paintEvent() starts out with.
        setFont(Theme::font(TextStyle::caption));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        return {fm.horizontalAdvance(QStringLiteral("Drop more here")) + 16, fm.height() + 10};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor outline = Theme::color(Token::text2);
        outline.setAlphaF(0.35);
        QPen pen(outline, 1);
        pen.setDashPattern({4, 3});
        p.setPen(pen);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // Half the height as radius makes the ends full half circles.
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        QColor ink = *m_targeted ? Theme::color(Token::accent) : Theme::color(Token::text2);
        if (!*m_targeted)
            ink.setAlphaF(0.6);
        p.setPen(ink);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Drop more here"));
    }

private:
    const bool* m_targeted;
};

// The first chips that fit whole, then "+N more" for the rest (always in
// view, so everything in the Trash is one click away), then "Drop more here"
// where there is room for it. Nothing scrolls: a chip that doesn't fit is
// left out and counted in the pill.
class TrashChipStrip : public QWidget {
public:
    // total counts everything in the Trash, while set() may get fewer chips than that; the
    // difference goes into the pill's number.
    TrashChipStrip(int total, QWidget* parent) : QWidget(parent), m_total(total) {}
    // Chips, pill and drop widget must already be children of the strip, because fit() positions
    // them in its coordinates. It has to be called before a layout asks for sizes: both size hints
    // use these pointers without a check.
    void set(QList<QWidget*> chips, QPushButton* pill, QWidget* drop)
    {
        m_chips = std::move(chips);
        m_pill = pill;
        m_drop = drop;
        fit();
    }
    QSize sizeHint() const override
    {
        int w = 0;
        for (QWidget* c : m_chips)
            w += c->sizeHint().width() + Space::s6;
        return {w + m_drop->sizeHint().width(), Height::large};
    }
    // The strip can shrink until only the pill is left, so the minimum is the pill's width with
    // the whole Trash counted as hidden.
    QSize minimumSizeHint() const override { return {pillWidth(m_total), Height::large}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        fit();
    }

private:
    // Measures by writing the text into the pill, so despite being const it leaves the last
    // measured number on the button.
    int pillWidth(int hidden) const
    {
        m_pill->setText(TrashBarRules::moreText(hidden));
        return m_pill->sizeHint().width();
    }
    // Centres the widget vertically at its preferred size and moves x past it and the gap, ready
    // for the next one.
    void place(QWidget* w, int& x) const
    {
        const QSize s = w->sizeHint();
        w->setGeometry(x, (height() - s.height()) / 2, s.width(), s.height());
        w->show();
        x += s.width() + Space::s6;
    }
    void fit()
    {
        // A resize may arrive before set() has supplied the widgets.
        if (!m_pill)
            return;
        QList<int> widths;
        for (QWidget* c : m_chips)
            widths.append(c->sizeHint().width());
        // The pill's width depends on the number it shows, so the rule gets a function that
        // measures it for a given hidden count.
        const int shown = TrashBarRules::chipsThatFit(widths, m_total, width(), Space::s6,
                                                      [this](int hidden) { return pillWidth(hidden); });
        int x = 0;
        for (int i = 0; i < m_chips.size(); ++i) {
            if (i < shown)
                place(m_chips.at(i), x);
            else
                m_chips.at(i)->hide();
        }
        // With 20 items and 5 chips shown the pill stands for 15, including items that never got a
        // chip.
        const int hidden = m_total - shown;
        m_pill->setVisible(hidden > 0);
        if (hidden > 0) {
            // The measuring above may have left another number on the pill, so the right text is
            // written again before it is placed.
            pillWidth(hidden);
            place(m_pill, x);
        }
        // Comes last and only if it fits whole, so the invitation never takes room from chips or
        // pill.
        const bool dropFits = x + m_drop->sizeHint().width() <= width();
        m_drop->setVisible(dropFits);
        if (dropFits)
            place(m_drop, x);
    }

    int m_total;
    QList<QWidget*> m_chips;
    QPushButton* m_pill = nullptr;
    QWidget* m_drop = nullptr;
};

}  // namespace

TrashChip::TrashChip(AppState& state, std::shared_ptr<ResultsActions> actions, TrashItem item, QWidget* parent)
    : QWidget(parent), m_state(state), m_item(std::move(item))
{
    std::optional<std::pair<Risk, QString>> check;
    // contains() keeps "not checked yet" apart from a check's result, since value() alone would
    // return a default for a missing path.
    if (m_state.trash().trashChecks().contains(m_item.path()))
        check = m_state.trash().trashChecks().value(m_item.path());
    setToolTip(TrashBarRules::chipTooltip(m_item, check));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    m_putBack = new QPushButton(this);
    Style::setRole(m_putBack, Style::Role::Borderless);
    Icons::bind(m_putBack, QStringLiteral("arrow.uturn.backward.circle.fill"), 14, Token::text2);
    m_putBack->setToolTip(QStringLiteral("Put it back where it was"));
    m_putBack->setAccessibleName(QStringLiteral("Put back ") + (m_item.node ? m_item.node->name() : QString()));
    m_putBack->setFixedSize(18, 18);
    // The lambda's copy of the shared pointer keeps the actions alive as long as the connection,
    // so the chip needs no member for them.
    connect(m_putBack, &QPushButton::clicked, this, [this, actions] { actions->putBackTrash(m_item); });
}

// Adds up the steps paintEvent() takes, so both must change together. A 100 px name, a 40 px size
// and a warning symbol give 8 + 16 + 6 + 100 + 6 + 40 + 18 + 6 + 18 + 8 = 226. An item without a
// node counts as an empty name and size 0.
QSize TrashChip::sizeHint() const
{
    const QFontMetrics name(Theme::font(TextStyle::caption, QFont::Medium));
    const QFontMetrics size(Theme::digits(TextStyle::caption2));
    const int nameW = std::min(150, name.horizontalAdvance(m_item.node ? m_item.node->name() : QString()));
    const bool marked = m_state.trash().trashChecks().contains(m_item.path());
    const int w = 8 + 16 + 6 + nameW + 6 + size.horizontalAdvance(Fmt::bytes(m_item.node ? m_item.node->size : 0))
                  + (marked ? 6 + 12 : 0) + 6 + 18 + 8;
    return {w, std::max(name.height(), 18) + 10};
}

// Walks x from left to right through the widths sizeHint() reserved. For the 226 px chip the name
// starts at 30, the size at 136, the symbol at 182 and the button at 200, which leaves the margin
// of 8.
void TrashChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    std::optional<std::pair<Risk, QString>> check;
    if (m_state.trash().trashChecks().contains(m_item.path()))
        check = m_state.trash().trashChecks().value(m_item.path());
    const QRectF r = rect();
    Paint::roundedRect(&p, r, r.height() / 2, chipFill(check));
    int x = 8;
    const int cy = height() / 2;
    p.setOpacity(0.7);
    p.drawPixmap(x, cy - 8, FileIcon::pixmap(m_item.node, 16));
    p.setOpacity(1);
    x += 16 + 6;
    p.setFont(Theme::font(TextStyle::caption, QFont::Medium));
    const QFontMetrics fm(p.font());
    const QString name =
        fm.elidedText(m_item.node ? m_item.node->name() : QString(), Qt::ElideMiddle, 150);
    const int nameW = fm.horizontalAdvance(name);
    p.setPen(Theme::color(Token::text2));
    p.drawText(QRect(x, 0, nameW + 1, height()), Qt::AlignVCenter, name);
    p.drawLine(x, cy + 1, x + nameW, cy + 1);
    x += nameW + 6;
    p.setFont(Theme::digits(TextStyle::caption2));
    const QString size = Fmt::bytes(m_item.node ? m_item.node->size : 0);
    p.drawText(QRect(x, 0, width(), height()), Qt::AlignVCenter, size);
    x += QFontMetrics(p.font()).horizontalAdvance(size) + 6;
    if (check && check->first != Risk::Ok) {
        const bool danger = check->first == Risk::Danger;
        p.drawPixmap(x, cy - 6,
                     Icons::pixmap(TrashReview::riskSymbol(check->first), 12,
                                   Theme::color(danger ? Token::red : Token::orange)));
        x += 12 + 6;
    }
    // The button is a child widget without a layout; its place depends on the widths just drawn,
    // so it is moved here.
    m_putBack->move(x, cy - m_putBack->height() / 2);
}

void TrashChip::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    // A press that is dragged off the chip and released elsewhere opens nothing. Left clicks on
    // the put-back button are handled by that button and don't arrive here.
    if (rect().contains(event->position().toPoint()))
        m_state.trash().showEmptyTrash.set(true);
}

TrashBar::TrashBar(AppState& state, QWidget* parent) : TrashBar(state, ResultsActions::defaults(state), parent) {}

TrashBar::TrashBar(AppState& state, std::shared_ptr<ResultsActions> actions, QWidget* parent)
    : QWidget(parent), m_state(state), m_actions(std::move(actions))
{
    setAcceptDrops(true);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(Space::s14, Space::s8, Space::s14, Space::s8);
    outer->setSpacing(Space::s10);
    m_notice = new Label(QString(), TextStyle::caption, Token::text2, this);
    m_notice->setObjectName(QStringLiteral("trashNotice"));
    m_notice->setMaximumWidth(360);
    m_notice->hide();
    outer->addWidget(m_notice);
    // The line stays a while after a put back, then leaves the bar to the
    // chips; the review shows it until it is opened.
    m_noticeTimer = new QTimer(this);
    m_noticeTimer->setSingleShot(true);
    m_noticeTimer->setInterval(10'000);
    // Only hides the label; the notice itself stays in the state.
    connect(m_noticeTimer, &QTimer::timeout, m_notice, &QWidget::hide);
    rebuild();
    connect(&m_state, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        // Values that change which widgets exist lead to a rebuild. Progress of cleaning or
        // checking only changes texts and visibility, so the chips stay as they are.
        const TrashState& trash = m_state.trash();
        if (which == &trash.trashItems || which == &trash.trashChecks || which == &trash.trashUnreadable)
            rebuild();
        else if (which == &trash.cleaning || which == &trash.cleanStatus || which == &trash.trashChecking)
            restyle();
        else if (which == &trash.trashNotice)
            showNotice();
    });
}

QString TrashBar::noticeShown() const
{
    // isVisibleTo() tells whether the label itself is hidden, so the answer also holds while the
    // window isn't on screen.
    return m_notice->isVisibleTo(this) ? m_notice->text() : QString();
}

void TrashBar::showNotice()
{
    const std::optional<QString> notice = m_state.trash().trashNotice();
    // Elided to one line; the whole sentence is its help text.
    const QString text = notice.value_or(QString());
    m_notice->setText(m_notice->fontMetrics().elidedText(text, Qt::ElideMiddle, m_notice->maximumWidth()));
    m_notice->setToolTip(text);
    m_notice->setVisible(notice.has_value());
    // A further notice restarts the running timer and so gets its full ten seconds.
    if (notice)
        m_noticeTimer->start();
}

// Uses m_review as the sign that the filled bar exists: rebuild() creates spinner and status
// before it and clears all three together.
void TrashBar::restyle()
{
    if (!m_review)
        return;  // the empty bar shows no status
    const TrashState& trash = m_state.trash();
    const auto status = TrashBarRules::status(trash.cleaning(), trash.cleanStatus(), trash.trashChecking());
    m_spinner->setVisible(status.has_value());
    m_status->setVisible(status.has_value());
    m_status->setText(status.value_or(QString()));
    // "&" would turn into a keyboard mnemonic on a button.
    QString label = TrashBarRules::reviewLabel(trash.cleaning(), trash.cleanStatus());
    // A label "A & B" is set as "A && B" and shows as "A & B".
    m_review->setText(label.replace(QLatin1Char('&'), QStringLiteral("&&")));
    m_review->setEnabled(!trash.cleaning());
}

void TrashBar::rebuild()
{
    // Rebuilt from a button's own click: the old content goes once that returns.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    // These still point into the content that is about to go. For an empty Trash they stay null,
    // which is what restyle() checks.
    m_review = nullptr;
    m_spinner = nullptr;
    m_status = nullptr;
    m_content = new QWidget(this);
    // Index 0 puts the new content before the notice, which stays in the layout across rebuilds.
    // The cast holds because the constructor installed this layout.
    static_cast<QHBoxLayout*>(layout())->insertWidget(0, m_content, 1);
    auto* row = new QHBoxLayout(m_content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Space::s10);

    const QList<TrashItem> items = m_state.trash().trashItems();
    if (items.isEmpty()) {
        row->addWidget(new DropBox(TrashBarRules::emptyText(m_state.trash().trashUnreadable()), &m_targeted, m_content));
        return;
    }
    auto* open = new QPushButton(m_content);
    Style::setRole(open, Style::Role::Borderless);
    Icons::bind(open, QStringLiteral("trash.fill"), Theme::font(TextStyle::title3).pixelSize(), Token::text2);
    open->setToolTip(QStringLiteral("Open the Trash: see what's in it, check it, put things back or delete them for good"));
    open->setAccessibleName(QStringLiteral("Open the Trash"));
    open->setFixedSize(Height::toolbarIcon, Height::toolbarIcon);
    connect(open, &QPushButton::clicked, this, [this] { m_state.trash().showEmptyTrash.set(true); });
    row->addWidget(open);

    auto* summary = new Label(TrashBarRules::summary(items), TextStyle::callout, Token::text, m_content);
    summary->setFont(Theme::digits(TextStyle::callout, QFont::Medium));
    row->addWidget(summary);

    auto* strip = new TrashChipStrip(int(items.size()), m_content);
    strip->setObjectName(QStringLiteral("trashChips"));
    strip->setFixedHeight(Height::large);
    QList<QWidget*> chips;
    // Limits the widgets created for a large Trash; the strip still knows the full count from its
    // constructor.
    for (int i = 0; i < std::min<int>(TrashBarRules::kChips, int(items.size())); ++i)
        chips.append(new TrashChip(m_state, m_actions, items.at(i), strip));
    auto* pill = new QPushButton(strip);
    pill->setObjectName(QStringLiteral("trashMore"));
    Style::setRole(pill, Style::Role::Secondary);
    Style::setSize(pill, Style::Size::Small);
    pill->setFont(Theme::font(TextStyle::caption, QFont::Medium));
    pill->setToolTip(QStringLiteral("See everything in the Trash"));
    connect(pill, &QPushButton::clicked, this, [this] { m_state.trash().showEmptyTrash.set(true); });
    // Has to come before the strip joins the row, since the row will ask for its size hints.
    strip->set(chips, pill, new DropMore(&m_targeted, strip));
    row->addWidget(strip, 1);

    m_spinner = new Spinner(12, m_content);
    row->addWidget(m_spinner);
    m_status = new Label(QString(), TextStyle::caption, Token::text2, m_content);
    m_status->setObjectName(QStringLiteral("trashStatus"));
    m_status->setFont(Theme::digits(TextStyle::caption));
    row->addWidget(m_status);

    m_review = new QPushButton(m_content);
    Style::setRole(m_review, Style::Role::Primary, Token::red);
    m_review->setToolTip(QStringLiteral("Shows everything in the Trash first. Nothing is deleted until you confirm there."));
    connect(m_review, &QPushButton::clicked, this, [this] { m_state.trash().showEmptyTrash.set(true); });
    row->addWidget(m_review);
    // Must stay last: it fills in the status, spinner and review button just created, so a rebuild
    // during cleaning shows the right state at once.
    restyle();
}

// Repainting the bar alone isn't enough as a rule for its children, so all descendants are asked
// to update; an unchanged flag skips that work.
void TrashBar::setTargeted(bool on)
{
    if (m_targeted == on)
        return;
    m_targeted = on;
    update();
    for (QWidget* w : findChildren<QWidget*>())
        w->update();
}

void TrashBar::paintEvent(QPaintEvent*)
{
    if (!m_targeted)
        return;
    QPainter p(this);
    QColor fill = Theme::color(Token::accent);
    fill.setAlphaF(0.06);
    p.fillRect(rect(), fill);
}

void TrashBar::dragEnterEvent(QDragEnterEvent* event)
{
    // Only an accepted enter event makes the bar a drop target, and the highlight is switched on
    // under the same condition.
    if (event->mimeData()->hasText() || event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
        setTargeted(true);
    }
}

void TrashBar::dragLeaveEvent(QDragLeaveEvent*)
{
    setTargeted(false);
}

// Treats the text as a path. The bar is the timer's context object, so the queued call is dropped
// if the bar is destroyed first.
void TrashBar::dropText(const QString& text)
{
    if (text.isEmpty())
        return;
    // Looked up and collected after the drop returns, on the main thread.
    QTimer::singleShot(0, this, [this, text] {
        FileNode* node = m_actions->nodeAtPath(text);
        // The bar doesn't choose what a drop does: it performs whatever itemActions() lists for
        // this node in the Trash bar context.
        for (const ItemAction& action : itemActions(node, ItemContext::TrashBar))
            m_actions->perform(action.kind, node);
    });
}

void TrashBar::dropEvent(QDropEvent* event)
{
    // No leave event follows a drop, so the highlight is cleared here.
    setTargeted(false);
    const QMimeData* mime = event->mimeData();
    if (mime->hasText())
        dropText(mime->text());
    else
        for (const QUrl& url : mime->urls())
            if (url.isLocalFile())
                dropText(url.toLocalFile());
    event->acceptProposedAction();  // a drop always reports success
}

}  // namespace korvane
