#include "views/results/EmptyTrashReview.h"

#include "model/scan/FileNode.h"
#include "model/scan/Fmt.h"
#include "model/shrink/ShrinkEntry.h"
#include "model/state/AppState.h"
#include "model/trash/TrashState.h"
#include "platform/FileManagerReveal.h"
#include "views/results/FileListRules.h"
#include "views/results/ResultsActions.h"
#include "views/shell/SmallViews.h"
#include "views/shell/SelectAllToggle.h"
#include "views/style/Dialogs.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Spinner.h"
#include "views/style/Style.h"
#include "views/style/Theme.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvane {

namespace {
constexpr int kWidth = 660;
constexpr int kPromptWidth = 440;

QLabel* symbol(const QString& name, int px, Token token, QWidget* parent)
{
    auto* l = new QLabel(parent);
    Icons::bind(l, name, px, token);
    l->setFixedSize(px, px);
    return l;
}

// "From <folder> · in the Trash since <date>" at the row's width: the folder
// gives way, the words stay.
class FromLine : public FittedLabel {
public:
    FromLine(const QString& folder, bool unknownOrigin, const QString& since, QWidget* parent)
        : FittedLabel(TextStyle::caption, Token::text2, parent)
    {
        setWordWrap(true);
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setToolTip(TrashReview::fromLine(folder, unknownOrigin, since, fontMetrics(), QWIDGETSIZE_MAX));
        // A little slack: the label's own wrapping measures in fractions.
        setFit([folder, unknownOrigin, since](const QFontMetrics& metrics, int width) {
            return TrashReview::fromLine(folder, unknownOrigin, since, metrics, width - 3);
        });
    }
};

}  // namespace

TypeToConfirm::TypeToConfirm(const TrashItem& item, const QString& note, const QString& action, QWidget* parent)
    : Sheet(parent, kPromptWidth)
{
    body()->setSpacing(Space::s12);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(Space::s8);
    heading->addWidget(symbol(QStringLiteral("exclamationmark.octagon.fill"), 18, Token::red, this));
    auto* title = new Label(QStringLiteral("This looks really important"), TextStyle::headline, Token::red, this);
    title->setTextStyle(TextStyle::headline, QFont::Bold);
    heading->addWidget(title, 1);
    body()->addLayout(heading);
    if (!note.isEmpty()) {
        auto* n = new Label(note, TextStyle::body, Token::text, this);
        n->setWordWrap(true);
        body()->addWidget(n);
    }
    auto* ask = new Label(TrashReview::namePrompt(item), TextStyle::callout, Token::text2, this);
    ask->setWordWrap(true);
    body()->addWidget(ask);
    const QString name = item.node ? item.node->name() : QString();
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(name);
    m_field->setAccessibleName(QStringLiteral("Name of the item"));
    body()->addWidget(m_field);
    addCancel(QStringLiteral("Cancel"));
    m_action = setPrimary(action, true);
    m_action->setEnabled(false);
    connect(m_field, &QLineEdit::textChanged, this,
            [this, name](const QString& typed) { m_action->setEnabled(TrashReview::nameMatches(typed, name)); });
    connect(m_action, &QPushButton::clicked, this, [this] {
        if (m_action->isEnabled())
            accept();
    });
}

EmptyTrashReview::EmptyTrashReview(AppState& state, std::shared_ptr<ResultsActions> actions, QWidget* parent)
    : Sheet(parent, kWidth), m_state(state), m_actions(std::move(actions))
{
    body()->setContentsMargins(Space::s2, Space::s2, Space::s2, Space::s2);
    addCancel(QStringLiteral("Done"));
    m_delete = setPrimary(QString(), true);
    m_delete->setDefault(false);
    m_delete->setAutoDefault(false);
    connect(m_delete, &QPushButton::clicked, this, &EmptyTrashReview::confirmBulk);
    refresh();
    connect(&m_state, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        const TrashState& trash = m_state.trash();
        if (which == &trash.trashItems || which == &trash.trashChecks || which == &trash.trashChecking
            || which == &trash.trashUnreadable || which == &trash.trashNotice || which == &m_state.trash().cleaning
            || which == &m_state.trash().history)
            refresh();
    });
}

void EmptyTrashReview::showEvent(QShowEvent* event)
{
    Sheet::showEvent(event);
    m_state.trash().trashNotice.set(std::nullopt);
    m_actions->measureTrash();
}

void EmptyTrashReview::done(int result)
{
    m_review.choice.clear();
    m_state.trash().showEmptyTrash.set(false);
    Sheet::done(result);
}

void EmptyTrashReview::refresh()
{
    m_review.items = m_state.trash().trashItems();
    m_review.checks = m_state.trash().trashChecks();
    auto actions = m_actions;
    m_review.isShrunkOriginal = [actions](const TrashItem& i) { return actions->shrunkOriginal(i).has_value(); };
    rebuild();
}

void EmptyTrashReview::setOpenCompare(std::function<void(const HistoryEntry&)> open)
{
    m_openCompare = std::move(open);
    rebuild();
}

void EmptyTrashReview::tick(const TrashItem& item, bool on)
{
    if (!m_review.tick(item, on))
        askName(item, false);
    rebuild();
}

void EmptyTrashReview::deleteOne(const TrashItem& item)
{
    if (refuseSingleDelete())
        return;
    if (m_review.isDanger(item)) {
        askName(item, true);
        return;
    }
    const bool go = Dialogs::confirm(this, m_review.singleTitle(item), m_review.singleMessage(item),
                                     QStringLiteral("Delete for Good"), true, QStringLiteral("Cancel"));
    if (go && !refuseSingleDelete())
        m_actions->deleteForGood({item});
}

bool EmptyTrashReview::refuseSingleDelete()
{
    // A clean that started meanwhile would make the deletion a silent no-op.
    const auto refused = TrashReview::singleDeleteRefusal(m_state.trash().cleaning());
    if (refused)
        Dialogs::inform(this, QStringLiteral("Not deleted yet"), *refused);
    return refused.has_value();
}

void EmptyTrashReview::askName(const TrashItem& item, bool forSingle)
{
    const auto check = m_review.check(item);
    m_prompt = new TypeToConfirm(item, check ? check->note : QString(),
                                 forSingle ? QStringLiteral("Delete for Good") : QStringLiteral("Tick It"), this);
    m_prompt->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_prompt, &QDialog::accepted, this, [this, item, forSingle] {
        if (!forSingle)
            m_review.choice.insert(item.path(), true);
        else if (!refuseSingleDelete())
            m_actions->deleteForGood({item});
        rebuild();
    });
    TypeToConfirm* prompt = m_prompt;
    connect(prompt, &QObject::destroyed, this, [this, prompt] {
        if (m_prompt == prompt)
            m_prompt = nullptr;
    });
    m_prompt->open();
}

void EmptyTrashReview::confirmBulk()
{
    const QList<TrashItem> chosen = m_review.ticked();
    if (chosen.isEmpty())
        return;
    if (Dialogs::confirm(this, m_review.bulkTitle(), m_review.bulkMessage(), QStringLiteral("Delete for Good"), true,
                         QStringLiteral("Cancel"))) {
        m_actions->deleteForGood(chosen);
        accept();
    }
}

QWidget* EmptyTrashReview::makeRow(const TrashItem& item)
{
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 3, 0, 3);
    h->setSpacing(Space::s10);
    const QString name = item.node ? item.node->name() : item.url.fileName();

    auto* box = new QCheckBox(row);
    box->setChecked(m_review.isTicked(item));
    box->setAccessibleName(QStringLiteral("Delete ") + name);
    connect(box, &QCheckBox::clicked, this, [this, item](bool on) { tick(item, on); });
    h->addWidget(box, 0, Qt::AlignTop);
    auto* icon = new QLabel(row);
    icon->setPixmap(FileIcon::pixmap(item.node, 24));
    icon->setFixedSize(24, 24);
    h->addWidget(icon, 0, Qt::AlignTop);

    auto* col = new QVBoxLayout;
    col->setSpacing(Space::s2);
    auto* first = new QHBoxLayout;
    first->setSpacing(Space::s6);
    auto* title = new Label(QString(), TextStyle::body, Token::text, row);
    title->setTextStyle(TextStyle::body, QFont::Medium);
    title->setText(QFontMetrics(title->font()).elidedText(name, Qt::ElideMiddle, 300));
    first->addWidget(title);
    const auto check = m_review.check(item);
    const bool shrunk = m_review.shrunkOriginal(item);
    if (check)
        first->addWidget(symbol(TrashReview::riskSymbol(check->risk), 14,
                                check->risk == Risk::Danger ? Token::red : Token::orange, row));
    if (shrunk) {
        first->addWidget(symbol(QStringLiteral("checkmark.seal.fill"), 12, Token::green, row));
        auto* safe = new Label(QStringLiteral("Safe"), TextStyle::caption, Token::green, row);
        safe->setTextStyle(TextStyle::caption, QFont::DemiBold);
        first->addWidget(safe);
    }
    first->addStretch(1);
    col->addLayout(first);
    if (shrunk) {
        const auto entry = m_actions->shrunkOriginal(item);
        const QString smaller = entry && entry->replacement ? entry->replacement->section(QLatin1Char('/'), -1)
                                                            : (entry ? entry->name : QString());
        auto* l = new Label(QStringLiteral("Original of a file you shrunk. The smaller “") + smaller
                                + QStringLiteral("” is in its place."),
                            TextStyle::caption, Token::green, row);
        l->setWordWrap(true);
        col->addWidget(l);
    }
    if (check) {
        auto* l = new Label(check->note, TextStyle::caption, check->risk == Risk::Danger ? Token::red : Token::orange, row);
        l->setWordWrap(true);
        col->addWidget(l);
    }
    const QString target = m_actions->putBackTarget(item);
    auto* where = new FromLine(FileListRules::holdingFolder(target, Fmt::home()),
                               !item.originalPath && !m_actions->origin(item), Fmt::dateAndTime(item.added), row);
    where->setObjectName(QStringLiteral("fromLine"));
    col->addWidget(where);
    h->addLayout(col, 1);

    auto* size = new Label(Fmt::bytes(item.node ? item.node->size : 0), TextStyle::callout, Token::text2, row);
    size->setFont(Theme::digits(TextStyle::callout));
    h->addWidget(size, 0, Qt::AlignTop);

    if (shrunk && m_openCompare) {
        const auto entry = m_actions->shrunkOriginal(item);
        if (entry && ShrunkPairs::comparable(*entry)) {
            auto* compare = new QPushButton(QStringLiteral("Compare"), row);
            Style::setRole(compare, Style::Role::Secondary);
            Style::setSize(compare, Style::Size::Small);
            compare->setToolTip(QStringLiteral("See the original next to the smaller version before deleting it"));
            connect(compare, &QPushButton::clicked, this, [this, e = *entry] {
                if (m_openCompare)
                    m_openCompare(e);
            });
            h->addWidget(compare, 0, Qt::AlignTop);
        }
    }

    auto* putBack = new QPushButton(QStringLiteral("Put back"), row);
    Style::setRole(putBack, Style::Role::Secondary);
    Style::setSize(putBack, Style::Size::Small);
    putBack->setToolTip(QStringLiteral("Moves it back to ") + Fmt::tilde(target));
    connect(putBack, &QPushButton::clicked, this, [this, item] { m_actions->putBackTrash(item); });
    h->addWidget(putBack, 0, Qt::AlignTop);

    auto* more = new QPushButton(row);
    Style::setRole(more, Style::Role::Borderless);
    Icons::bind(more, QStringLiteral("ellipsis.circle"), 14, Token::text2);
    more->setFixedSize(Height::rowIconWidth, Height::rowIconHeight);
    more->setToolTip(QStringLiteral("More"));
    more->setAccessibleName(QStringLiteral("More actions for ") + name);
    auto* menu = new QMenu(more);
    menu->setToolTipsVisible(true);
    menu->addAction(QStringLiteral("Show in Folder"), this, [item] { FileManagerReveal::show(item.path()); });
    menu->addSeparator();
    QAction* forGood = menu->addAction(QStringLiteral("Delete for Good…"), this, [this, item] { deleteOne(item); });
    // Deleting waits for a running clean; say so rather than do nothing.
    const auto refused = TrashReview::singleDeleteRefusal(m_state.trash().cleaning());
    forGood->setEnabled(!refused);
    if (refused)
        forGood->setToolTip(*refused);
    more->setMenu(menu);
    h->addWidget(more, 0, Qt::AlignTop);
    return row;
}

void EmptyTrashReview::rebuild()
{
    // Rebuilt from a button's own click: the old content goes once that returns.
    auto* col = renewContent(Space::s12);
    const bool checking = m_state.trash().trashChecking(), unreadable = m_state.trash().trashUnreadable();

    // Header.
    auto* header = new QHBoxLayout;
    header->setSpacing(Space::s12);
    const bool flagged = m_review.flaggedCount() > 0;
    header->addWidget(symbol(flagged ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("trash.circle.fill"), 30,
                             flagged ? Token::orange : Token::text2, content()),
                      0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(Space::s2);
    auto* title = new Label(m_review.title(), TextStyle::title3, Token::text, content());
    title->setTextStyle(TextStyle::title3, QFont::Bold);
    titles->addWidget(title);
    const QString sub = m_review.subtitle(checking, unreadable);
    if (!sub.isEmpty()) {
        auto* s = new Label(sub, TextStyle::callout, Token::text2, content());
        s->setWordWrap(true);
        titles->addWidget(s);
    }
    header->addLayout(titles, 1);
    if (checking)
        header->addWidget(new Spinner(16, content()), 0, Qt::AlignTop);
    col->addLayout(header);

    if (const auto notice = m_state.trash().trashNotice()) {
        auto* line = new QHBoxLayout;
        line->addWidget(symbol(QStringLiteral("arrow.uturn.backward.circle"), 14, Token::text2, content()));
        line->addWidget(new Label(*notice, TextStyle::callout, Token::text2, content()), 1);
        col->addLayout(line);
    }
    if (const QString note = m_review.shrunkNote(); !note.isEmpty()) {
        auto* line = new QHBoxLayout;
        line->addWidget(symbol(QStringLiteral("checkmark.seal.fill"), 14, Token::green, content()), 0, Qt::AlignTop);
        auto* l = new Label(note, TextStyle::callout, Token::green, content());
        l->setWordWrap(true);
        line->addWidget(l, 1);
        col->addLayout(line);
    }

    const QList<TrashItem> listed = m_review.listed();
    if (!listed.isEmpty()) {
        auto* all = new QHBoxLayout;
        const QList<TrashItem> selectable = m_review.selectable();
        if (!selectable.isEmpty()) {
            int on = 0;
            for (const TrashItem& i : selectable)
                on += m_review.isTicked(i) ? 1 : 0;
            all->addWidget(new SelectAllToggle(int(selectable.size()), on,
                                               [this](bool tick) {
                                                   m_review.setAllSelectable(tick);
                                                   rebuild();
                                               },
                                               content()));
        }
        all->addStretch(1);
        if (m_review.anyDanger())
            all->addWidget(new Label(QStringLiteral("Items in red have to be ticked one by one."), TextStyle::caption,
                                     Token::text2, content()));
        col->addLayout(all);

        auto* scroll = new QScrollArea(content());
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* rows = new QWidget;
        auto* rowsCol = new QVBoxLayout(rows);
        rowsCol->setContentsMargins(0, 0, 0, 0);
        rowsCol->setSpacing(Space::s4);
        for (const TrashItem& item : listed)
            rowsCol->addWidget(makeRow(item));
        rowsCol->addStretch(1);
        scroll->setWidget(rows);
        rows->setAutoFillBackground(false);
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setMinimumHeight(std::min(420, std::max(260, rows->sizeHint().height())));
        scroll->setMaximumHeight(420);
        col->addWidget(scroll);
    }
    auto* foot = new Label(QStringLiteral("Put back sends things to where they were. Deleting for good can't be undone."),
                           TextStyle::caption, Token::text3, content());
    foot->setWordWrap(true);
    col->addWidget(foot);

    m_delete->setVisible(!listed.isEmpty());
    m_delete->setText(m_review.deleteLabel(checking));
    m_delete->setEnabled(m_review.deleteEnabled(checking, m_state.trash().cleaning(), unreadable));
    m_delete->setToolTip(checking ? QStringLiteral("Wait until the check is done") : QString());
}

}  // namespace korvane
