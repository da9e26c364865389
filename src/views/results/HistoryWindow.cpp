/*
 * Shows what was freed so far, what the Trash holds, the sums by kind and the list of past
 * removals. readHistory() turns the history into the set of paths present in the Trash and the
 * list's lines, and the show functions build their parts from these and the state. A part is not
 * updated in place: a fresh widget is built and swapped into the same spot of the column. The
 * state handler rebuilds just the parts that depend on the value that changed.
 */
#include "views/results/HistoryWindow.h"

#include "model/scan/Fmt.h"
#include "model/shrink/ShrinkEntry.h"
#include "model/state/AppState.h"
#include "model/trash/TrashState.h"
#include "views/results/HistoryWindowRules.h"
#include "views/results/ResultsActions.h"
#include "views/style/Card.h"
#include "views/style/EmptyState.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Paint.h"
#include "views/style/Spinner.h"
#include "views/style/Style.h"
#include "views/style/Theme.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane {

namespace H = HistoryWindowRules;

namespace {
constexpr int kWidth = 620;
constexpr int kHeight = 640;

// A group with a category takes that category's colour; the others bring their own hue.
QColor groupColor(const H::Group& g)
{
    return g.category ? Theme::category(*g.category) : Theme::color(g.hue);
}

// One group of the breakdown: label with symbol above its byte count.
class Chip : public QWidget {
public:
    Chip(const H::Group& g, QWidget* parent) : QWidget(parent), m_group(g)
    {
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(Space::s10, Space::s6, Space::s10, Space::s6);
        col->setSpacing(Space::s2);
        auto* head = new QHBoxLayout;
        head->setSpacing(Space::s4);
        auto* icon = new QLabel(this);
        icon->setPixmap(Icons::pixmap(g.symbol, 12, groupColor(g)));
        head->addWidget(icon);
        auto* label = new QLabel(g.label, this);
        label->setFont(Theme::font(TextStyle::caption));
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, g.category ? Theme::color(Token::text2) : Theme::color(g.hue));
        label->setPalette(pal);
        head->addWidget(label);
        col->addLayout(head);
        auto* size = new Label(Fmt::bytes(g.size), TextStyle::callout, Token::text, this);
        size->setFont(Theme::digits(TextStyle::callout, QFont::DemiBold));
        col->addWidget(size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = groupColor(m_group);
        fill.setAlphaF(0.1);
        Paint::roundedRect(&p, rect(), Radius::control, fill);
    }

private:
    H::Group m_group;
};

}  // namespace

HistoryWindow::HistoryWindow(AppState& state, std::shared_ptr<ResultsActions> actions, QWidget* parent)
    : Sheet(parent, kWidth), m_state(state), m_actions(std::move(actions))
{
    // Leaves 80 pixels of the parent free: a parent 600 high gives 520, one of 720 or more gives
    // the full 640, as does having no parent.
    setMinimumHeight(std::min(kHeight, parent ? parent->height() - 80 : kHeight));
    connect(setPrimary(QStringLiteral("Done")), &QPushButton::clicked, this, &QDialog::accept);
    auto* content = new QWidget(this);
    body()->addWidget(content, 1);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(Space::s16);
    for (QWidget** part : {&m_header, &m_card, &m_breakdown, &m_empty}) {
        *part = new QWidget(content);
        m_column->addWidget(*part);
    }
    // Every line is a row of an item view: the scroll bar spans the whole
    // history from the first paint, and only the rows in view are painted.
    m_model = new HistoryListModel([this](const HistoryEntry& e) { return inTrash(e); },
                                   [this](const HistoryEntry& e) { return openCompare && ShrunkPairs::comparable(e); });
    HistoryList::Actions rowActions;
    rowActions.putBack = [this](const HistoryEntry& e) { m_actions->restore(e); };
    rowActions.compare = [this](const HistoryEntry& e) {
        if (openCompare)
            openCompare(e);
    };
    m_list = new HistoryList(m_model, std::move(rowActions), content);
    m_column->addWidget(m_list, 1);
    m_column->addWidget(new Label(QStringLiteral("Things you put back are taken off the total."), TextStyle::caption,
                                  Token::text3, content));
    // Has to come first: the card and the breakdown read m_present through inTrash(), and the list
    // reads m_lines.
    readHistory();
    showHeader();
    showTrashCard();
    showBreakdown();
    showList();
    connect(&m_state, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        const TrashState& trash = m_state.trash();
        if (which == &trash.history) {
            readHistory();
            showHeader();
            showTrashCard();
            showBreakdown();
            showList();
        } else if (which == &trash.trashSize || which == &trash.trashUnreadable) {
            showTrashCard();
        } else if (which == &m_state.totalFreed || which == &m_state.sessionFreed) {
            showHeader();
            if (trash.history().isEmpty())
                showList();  // the empty list's words follow the total
        } else if (which == &trash.cleaning && m_openTrash) {
            m_openTrash->setEnabled(!trash.cleaning());
        }
    });
}

HistoryWindow::~HistoryWindow() = default;

// Asks for up to 640 in height, or the host window's height less 80 if that is smaller, but not
// for less than the sheet's own hint. A host 700 high gives at least 620.
QSize HistoryWindow::sizeHint() const
{
    QSize hint = Sheet::sizeHint();
    if (const QWidget* host = hostWindow())
        hint.setHeight(std::max(hint.height(), std::min(kHeight, host->height() - 80)));
    return hint;
}

void HistoryWindow::showEvent(QShowEvent* event)
{
    Sheet::showEvent(event);
    m_model->refreshLooks();  // "Compare" is offered once the comparison is installed
    // The Trash is measured anew each time the sheet is shown. The card is redrawn when the size
    // or the unreadable flag changes in the state.
    m_actions->measureTrash();
}

// The Done button and closing the dialog both end here, so the state's flag is cleared in either
// case.
void HistoryWindow::done(int result)
{
    m_state.trash().showHistory.set(false);
    Sheet::done(result);
}

// Flattens the history into one list of lines: a heading per day, without an entry, followed by
// that day's entries. A day with two entries gives three lines. Entries folded away are left out
// by days(), and an entry with a time in emptiedAt carries it on its line.
void HistoryWindow::readHistory()
{
    const QList<HistoryEntry>& history = m_state.trash().history();
    m_present = H::presentInTrash(history);
    const auto folding = H::emptied(history);
    m_lines.clear();
    for (const auto& day : H::days(history, folding.hidden)) {
        m_lines.append(Line{day.day, std::nullopt, std::nullopt});
        for (const HistoryEntry& e : day.entries) {
            std::optional<QDateTime> at;
            if (folding.emptiedAt.contains(e.id))
                at = folding.emptiedAt.value(e.id);
            m_lines.append(Line{day.day, e, at});
        }
    }
}

bool HistoryWindow::inTrash(const HistoryEntry& e) const
{
    // The path is dereferenced only after mayBeInTrash() has agreed. The answer comes from the set
    // made by the last readHistory(), not from a look at the disk.
    return e.mayBeInTrash() && m_present.contains(*e.trashPath);
}

// Swaps a part in place and points the member at the new widget, which should have the same parent
// as the old one.
void HistoryWindow::replacePart(QWidget*& slot, QWidget* fresh)
{
    // replaceWidget() hands back the old layout item, which the caller owns, and leaves the old
    // widget alive.
    delete m_column->replaceWidget(slot, fresh);
    slot->hide();
    // Deferred, because the swap can be set off by a signal from inside the old part.
    slot->deleteLater();
    slot = fresh;
}

void HistoryWindow::showList()
{
    if (m_state.trash().history().isEmpty()) {
        // Built anew on each call, since its words depend on the total freed.
        replacePart(m_empty, new EmptyState(QStringLiteral("clock.arrow.circlepath"), QStringLiteral("Nothing listed yet"),
                                            H::emptyListText(m_state.totalFreed()), m_empty->parentWidget()));
        m_column->setStretchFactor(m_empty, 1);
        m_column->setAlignment(m_empty, Qt::AlignCenter);
    }
    // The placeholder and the list take turns: exactly one of the two is set visible.
    m_empty->setVisible(m_state.trash().history().isEmpty());
    m_list->setVisible(!m_state.trash().history().isEmpty());
    m_model->setLines(m_lines);
}

// The total freed, large, and what this session added.
void HistoryWindow::showHeader()
{
    auto* part = new QWidget(m_header->parentWidget());
    auto* header = new QHBoxLayout(part);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(Space::s10);
    auto* leaf = new QLabel(part);
    Icons::bind(leaf, QStringLiteral("leaf.fill"), Theme::font(TextStyle::title).pixelSize(), Token::green);
    header->addWidget(leaf, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(Space::s2);
    auto* total = new Label(Fmt::bytes(m_state.totalFreed()) + QStringLiteral(" freed with Korvane"), TextStyle::title,
                            Token::text, part);
    QFont tf = Theme::font(TextStyle::title, QFont::Bold);
    tf.setPixelSize(Theme::scaled(26));
    total->setFont(tf);
    titles->addWidget(total);
    titles->addWidget(
        new Label(H::subtitle(m_state.sessionFreed(), m_state.trash().history()), TextStyle::body, Token::text2, part));
    header->addLayout(titles, 1);
    replacePart(m_header, part);
}

// What the Trash holds now and how much of it is ours, with "Open Trash…".
void HistoryWindow::showTrashCard()
{
    auto* card = new Card(m_card->parentWidget());
    card->setTinted(Token::orange);
    auto* ch = new QHBoxLayout(card);
    ch->setContentsMargins(Space::s12, Space::s12, Space::s12, Space::s12);
    ch->setSpacing(Space::s12);
    // Counts only entries whose trashed item is still present, so this follows the history and not
    // the measured size.
    const int64_t own = H::ownShare(m_state.trash().history(), [this](const HistoryEntry& e) { return inTrash(e); });
    const auto lines = H::trashCard(m_state.trash().trashUnreadable(), m_state.trash().trashSize(), own);
    auto* bin = new QLabel(card);
    Icons::bind(bin, lines.symbol, Theme::font(TextStyle::title2).pixelSize(), Token::orange);
    bin->setFixedWidth(30);
    ch->addWidget(bin);
    auto* lcol = new QVBoxLayout;
    lcol->setSpacing(Space::s2);
    if (lines.measuring) {
        auto* m = new QHBoxLayout;
        m->addWidget(new Spinner(12, card));
        m->addWidget(new Label(lines.title, TextStyle::body, Token::text2, card), 1);
        lcol->addLayout(m);
    } else {
        lcol->addWidget(new Label(lines.title, TextStyle::headline, Token::text, card));
        if (!lines.text.isEmpty()) {
            auto* t = new Label(lines.text, TextStyle::callout, Token::text2, card);
            t->setWordWrap(true);
            lcol->addWidget(t);
        }
    }
    ch->addLayout(lcol, 1);
    // Reset before the old card goes, so the cleaning handler cannot reach a button that is about
    // to be deleted.
    m_openTrash = nullptr;
    if (lines.openButton) {
        m_openTrash = new QPushButton(QStringLiteral("Open Trash…"), card);
        Style::setRole(m_openTrash, Style::Role::Secondary);
        m_openTrash->setEnabled(!m_state.trash().cleaning());
        connect(m_openTrash, &QPushButton::clicked, this, [this] {
            // The timer outlives the sheet, so it holds the state and not this. With the state as
            // its context, it is also dropped if the state is destroyed first.
            AppState* s = &m_state;
            m_state.trash().showHistory.set(false);
            close();
            // The review opens once this sheet has gone.
            QTimer::singleShot(350, s, [s] { s->trash().showEmptyTrash.set(true); });
        });
        ch->addWidget(m_openTrash);
    }
    replacePart(m_card, card);
}

// The sums by kind, one chip each.
void HistoryWindow::showBreakdown()
{
    auto* part = new QWidget(m_breakdown->parentWidget());
    auto* chips = new QHBoxLayout(part);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(Space::s8);
    // Takes two tests for presence, one for a whole entry and one for a single path, both answered
    // from m_present.
    const auto groups = H::breakdown(
        m_state.trash().history(), [this](const HistoryEntry& e) { return inTrash(e); },
        [this](const QString& path) { return m_present.contains(path); });
    for (const auto& g : groups)
        chips->addWidget(new Chip(g, part));
    // Takes up the spare width, so the chips keep their size and stay at the left.
    chips->addStretch(1);
    // With no groups the row is hidden, so the column shows no empty strip.
    part->setVisible(!groups.isEmpty());
    replacePart(m_breakdown, part);
}

}  // namespace korvane
