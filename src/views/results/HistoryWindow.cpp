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
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane {

namespace H = HistoryWindowRules;

namespace {
constexpr int kWidth = 620;
constexpr int kHeight = 640;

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
    setMinimumHeight(std::min(kHeight, parent ? parent->height() - 80 : kHeight));
    connect(setPrimary(QStringLiteral("Done")), &QPushButton::clicked, this, &QDialog::accept);
    rebuild();
    connect(&m_state, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        const TrashState& trash = m_state.trash();
        if (which == &m_state.trash().history || which == &trash.trashSize || which == &trash.trashUnreadable
            || which == &m_state.totalFreed || which == &m_state.sessionFreed || which == &m_state.trash().cleaning)
            rebuild();
    });
}

void HistoryWindow::showEvent(QShowEvent* event)
{
    Sheet::showEvent(event);
    m_actions->measureTrash();
}

void HistoryWindow::done(int result)
{
    m_state.trash().showHistory.set(false);
    Sheet::done(result);
}

QWidget* HistoryWindow::makeRow(const HistoryEntry& e, const std::optional<QDateTime>& emptiedAt, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, Space::s2, 0, Space::s2);
    h->setSpacing(Space::s10);
    const bool inTrash = e.isInTrash();
    const Token tone = e.restored ? Token::text2 : inTrash ? Token::orange : Token::green;
    auto* icon = new QLabel(row);
    icon->setPixmap(Icons::pixmap(e.symbol(), 16, Theme::color(tone)));
    icon->setFixedWidth(20);
    h->addWidget(icon);
    auto* col = new QVBoxLayout;
    col->setSpacing(1);
    auto* name = new Label(e.name, TextStyle::body, Token::text, row);
    QFont nf = name->font();
    nf.setStrikeOut(e.restored);
    name->setFont(nf);
    col->addWidget(name);
    const QString detail = H::detail(e, emptiedAt, Fmt::home());
    auto* d = new Label(QString(), TextStyle::caption, Token::text2, row);
    d->setText(QFontMetrics(d->font()).elidedText(detail, Qt::ElideMiddle, 340));
    d->setToolTip(detail);
    col->addWidget(d);
    h->addLayout(col, 1);
    auto* size = new Label(Fmt::bytes(e.size), TextStyle::callout, e.restored ? Token::text2 : Token::text, row);
    size->setFont(Theme::digits(TextStyle::callout));
    h->addWidget(size);
    if (inTrash) {
        if (openCompare && ShrunkPairs::comparable(e)) {
            auto* cmp = new QPushButton(QStringLiteral("Compare"), row);
            Style::setRole(cmp, Style::Role::Secondary);
            Style::setSize(cmp, Style::Size::Small);
            cmp->setToolTip(QStringLiteral("See the original next to the smaller version"));
            connect(cmp, &QPushButton::clicked, this, [this, e] { openCompare(e); });
            h->addWidget(cmp);
        }
        auto* back = new QPushButton(QStringLiteral("Put back"), row);
        Style::setRole(back, Style::Role::Secondary);
        Style::setSize(back, Style::Size::Small);
        back->setToolTip(QStringLiteral("Moves it out of the Trash, back to ") + Fmt::tilde(e.path));
        connect(back, &QPushButton::clicked, this, [this, e] { m_actions->restore(e); });
        h->addWidget(back);
    }
    return row;
}

void HistoryWindow::rebuild()
{
    // Rebuilt from a button's own click: the old content goes once that returns.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_openTrash = nullptr;
    m_content = new QWidget(this);
    body()->addWidget(m_content, 1);
    auto* col = new QVBoxLayout(m_content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(Space::s16);
    const QList<HistoryEntry> history = m_state.trash().history();

    addHeader(col, history);
    addTrashCard(col, history);
    // Breakdown.
    const auto groups = H::breakdown(history);
    if (!groups.isEmpty()) {
        auto* chips = new QHBoxLayout;
        chips->setSpacing(Space::s8);
        for (const auto& g : groups)
            chips->addWidget(new Chip(g, m_content));
        chips->addStretch(1);
        col->addLayout(chips);
    }
    addDays(col, history);
    col->addWidget(new Label(QStringLiteral("Things you put back are taken off the total."), TextStyle::caption,
                             Token::text3, m_content));
}

// The total freed, large, and what this session added.
void HistoryWindow::addHeader(QVBoxLayout* col, const QList<HistoryEntry>& history)
{
    auto* header = new QHBoxLayout;
    header->setSpacing(Space::s10);
    auto* leaf = new QLabel(m_content);
    Icons::bind(leaf, QStringLiteral("leaf.fill"), Theme::font(TextStyle::title).pixelSize(), Token::green);
    header->addWidget(leaf, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(Space::s2);
    auto* total = new Label(Fmt::bytes(m_state.totalFreed()) + QStringLiteral(" freed with Korvane"), TextStyle::title,
                            Token::text, m_content);
    QFont tf = Theme::font(TextStyle::title, QFont::Bold);
    tf.setPixelSize(Theme::scaled(26));
    total->setFont(tf);
    titles->addWidget(total);
    titles->addWidget(new Label(H::subtitle(m_state.sessionFreed(), history), TextStyle::body, Token::text2, m_content));
    header->addLayout(titles, 1);
    col->addLayout(header);
}

// What the Trash holds now and how much of it is ours, with "Open Trash…".
void HistoryWindow::addTrashCard(QVBoxLayout* col, const QList<HistoryEntry>& history)
{
    auto* card = new Card(m_content);
    card->setTinted(Token::orange);
    auto* ch = new QHBoxLayout(card);
    ch->setContentsMargins(Space::s12, Space::s12, Space::s12, Space::s12);
    ch->setSpacing(Space::s12);
    const auto lines = H::trashCard(m_state.trash().trashUnreadable(), m_state.trash().trashSize(), H::ownShare(history));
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
    if (lines.openButton) {
        m_openTrash = new QPushButton(QStringLiteral("Open Trash…"), card);
        Style::setRole(m_openTrash, Style::Role::Secondary);
        m_openTrash->setEnabled(!m_state.trash().cleaning());
        connect(m_openTrash, &QPushButton::clicked, this, [this] {
            AppState* s = &m_state;
            m_state.trash().showHistory.set(false);
            close();
            // The review opens once this sheet has gone.
            QTimer::singleShot(350, s, [s] { s->trash().showEmptyTrash.set(true); });
        });
        ch->addWidget(m_openTrash);
    }
    col->addWidget(card);
}

// The list by day, or the empty state.
void HistoryWindow::addDays(QVBoxLayout* col, const QList<HistoryEntry>& history)
{
    if (history.isEmpty()) {
        col->addWidget(new EmptyState(QStringLiteral("clock.arrow.circlepath"), QStringLiteral("Nothing listed yet"),
                                      H::emptyListText(m_state.totalFreed()), m_content),
                       1, Qt::AlignCenter);
    } else {
        auto* scroll = new QScrollArea(m_content);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* list = new QWidget;
        auto* lc = new QVBoxLayout(list);
        lc->setContentsMargins(0, 0, Space::s8, 0);
        lc->setSpacing(Space::s4);
        const auto folding = H::emptied(history);
        for (const auto& day : H::days(history, folding.hidden)) {
            auto* head = new Label(QLocale().toString(day.day, QLocale::LongFormat), TextStyle::caption, Token::text2, list);
            head->setTextStyle(TextStyle::caption, QFont::DemiBold);
            lc->addWidget(head);
            for (const HistoryEntry& e : day.entries) {
                std::optional<QDateTime> at;
                if (folding.emptiedAt.contains(e.id))
                    at = folding.emptiedAt.value(e.id);
                lc->addWidget(makeRow(e, at, list));
            }
            lc->addSpacing(Space::s8);
        }
        lc->addStretch(1);
        scroll->setWidget(list);
        list->setAutoFillBackground(false);
        scroll->viewport()->setAutoFillBackground(false);
        col->addWidget(scroll, 1);
    }
}

}  // namespace korvane
