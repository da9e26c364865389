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
#include "views/style/LazyRows.h"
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

// One row of the list; what changes in place (the tick, whether deleting
// waits for a clean) is set on it without making it anew.
class ReviewRow : public QWidget {
public:
    QCheckBox* box = nullptr;
    QAction* forGood = nullptr;

    void setCleaning(bool cleaning)
    {
        // Deleting waits for a running clean; say so rather than do nothing.
        const auto refused = TrashReview::singleDeleteRefusal(cleaning);
        forGood->setEnabled(!refused);
        forGood->setToolTip(refused.value_or(QString()));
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
    buildFrame();
    readItems();
    showAll();
    // Each change redoes only what it touches: the rows are kept unless
    // what they show changed.
    connect(&m_state, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        const TrashState& trash = m_state.trash();
        if (which == &trash.trashItems || which == &trash.history) {
            readItems();
            showAll();
        } else if (which == &trash.trashChecks) {
            m_review.checks = trash.trashChecks();
            showAll();
        } else if (which == &trash.trashChecking || which == &trash.trashUnreadable || which == &trash.cleaning
                   || which == &trash.trashNotice) {
            showAll();
        }
    });
}

EmptyTrashReview::~EmptyTrashReview() = default;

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

void EmptyTrashReview::readItems()
{
    m_review.items = m_state.trash().trashItems();
    m_review.checks = m_state.trash().trashChecks();
    // Asked once per item here, so the order and the rows read a table.
    m_shrunk.clear();
    for (const TrashItem& item : std::as_const(m_review.items)) {
        if (auto entry = m_actions->shrunkOriginal(item))
            m_shrunk.insert(item.path(), *entry);
    }
    m_review.isShrunkOriginal = [this](const TrashItem& i) { return m_shrunk.contains(i.path()); };
}

void EmptyTrashReview::setOpenCompare(std::function<void(const HistoryEntry&)> open)
{
    m_openCompare = std::move(open);
    showList();
}

void EmptyTrashReview::tick(const TrashItem& item, bool on)
{
    if (!m_review.tick(item, on))
        askName(item, false);
    showTicks();  // puts a refused tick's box back
    showCounts();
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
        showTicks();
        showCounts();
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

EmptyTrashReview::RowLook EmptyTrashReview::look(const TrashItem& item) const
{
    RowLook l;
    l.check = m_review.check(item);
    const auto shrunk = m_shrunk.constFind(item.path());
    if (shrunk != m_shrunk.constEnd()) {
        l.shrunk = *shrunk;
        l.compare = m_openCompare && ShrunkPairs::comparable(*shrunk);
    }
    l.target = m_actions->putBackTarget(item);
    l.unknownOrigin = !item.originalPath && !m_actions->origin(item);
    return l;
}

size_t EmptyTrashReview::stampOf(const TrashItem& item, const RowLook& l)
{
    const QString smaller = l.shrunk ? l.shrunk->replacement.value_or(l.shrunk->name) : QString();
    // Not the node itself: every measuring makes new nodes for the same items.
    return qHashMulti(0, item.path(), item.node && item.node->isDirectory(), item.node ? qint64(item.node->size) : -1,
                      item.added.toMSecsSinceEpoch(), l.check ? int(l.check->risk) : -1,
                      l.check ? l.check->note : QString(), l.shrunk.has_value(), smaller, l.compare, l.target,
                      l.unknownOrigin);
}

QWidget* EmptyTrashReview::makeRow(const TrashItem& item, const RowLook& look)
{
    auto* row = new ReviewRow;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 3, 0, 3);
    h->setSpacing(Space::s10);
    const QString name = item.node ? item.node->name() : item.url.fileName();

    row->box = new QCheckBox(row);
    row->box->setChecked(m_review.isTicked(item));
    row->box->setAccessibleName(QStringLiteral("Delete ") + name);
    // A kept row outlives the measuring it was made from: its actions act on
    // the item now listed at its path (nothing once it has gone).
    const QString path = item.path();
    connect(row->box, &QCheckBox::clicked, this, [this, path](bool on) {
        if (const auto now = listedAt(path))
            tick(*now, on);
    });
    h->addWidget(row->box, 0, Qt::AlignTop);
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
    const auto& check = look.check;
    if (check)
        first->addWidget(symbol(TrashReview::riskSymbol(check->risk), 14,
                                check->risk == Risk::Danger ? Token::red : Token::orange, row));
    if (look.shrunk) {
        first->addWidget(symbol(QStringLiteral("checkmark.seal.fill"), 12, Token::green, row));
        auto* safe = new Label(QStringLiteral("Safe"), TextStyle::caption, Token::green, row);
        safe->setTextStyle(TextStyle::caption, QFont::DemiBold);
        first->addWidget(safe);
    }
    first->addStretch(1);
    col->addLayout(first);
    if (look.shrunk) {
        const QString smaller = look.shrunk->replacement ? look.shrunk->replacement->section(QLatin1Char('/'), -1)
                                                         : look.shrunk->name;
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
    auto* where = new FromLine(FileListRules::holdingFolder(look.target, Fmt::home()), look.unknownOrigin,
                               Fmt::dateAndTime(item.added), row);
    where->setObjectName(QStringLiteral("fromLine"));
    col->addWidget(where);
    h->addLayout(col, 1);

    auto* size = new Label(Fmt::bytes(item.node ? item.node->size : 0), TextStyle::callout, Token::text2, row);
    size->setFont(Theme::digits(TextStyle::callout));
    h->addWidget(size, 0, Qt::AlignTop);

    if (look.compare) {
        auto* compare = new QPushButton(QStringLiteral("Compare"), row);
        Style::setRole(compare, Style::Role::Secondary);
        Style::setSize(compare, Style::Size::Small);
        compare->setToolTip(QStringLiteral("See the original next to the smaller version before deleting it"));
        connect(compare, &QPushButton::clicked, this, [this, e = *look.shrunk] {
            if (m_openCompare)
                m_openCompare(e);
        });
        h->addWidget(compare, 0, Qt::AlignTop);
    }

    auto* putBack = new QPushButton(QStringLiteral("Put back"), row);
    Style::setRole(putBack, Style::Role::Secondary);
    Style::setSize(putBack, Style::Size::Small);
    putBack->setToolTip(QStringLiteral("Moves it back to ") + Fmt::tilde(look.target));
    connect(putBack, &QPushButton::clicked, this, [this, path] {
        if (const auto now = listedAt(path))
            m_actions->putBackTrash(*now);
    });
    h->addWidget(putBack, 0, Qt::AlignTop);

    auto* more = new QPushButton(row);
    Style::setRole(more, Style::Role::Borderless);
    Icons::bind(more, QStringLiteral("ellipsis.circle"), 14, Token::text2);
    more->setFixedSize(Height::rowIconWidth, Height::rowIconHeight);
    more->setToolTip(QStringLiteral("More"));
    more->setAccessibleName(QStringLiteral("More actions for ") + name);
    auto* menu = new QMenu(more);
    menu->setToolTipsVisible(true);
    menu->addAction(QStringLiteral("Show in Folder"), this, [path] { FileManagerReveal::show(path); });
    menu->addSeparator();
    row->forGood = menu->addAction(QStringLiteral("Delete for Good…"), this, [this, path] {
        if (const auto now = listedAt(path))
            deleteOne(*now);
    });
    row->setCleaning(m_state.trash().cleaning());
    more->setMenu(menu);
    h->addWidget(more, 0, Qt::AlignTop);
    return row;
}

void EmptyTrashReview::buildFrame()
{
    auto* col = renewContent(Space::s12);
    auto* header = new QHBoxLayout;
    header->setSpacing(Space::s12);
    m_icon = new QLabel(content());
    m_icon->setFixedSize(30, 30);
    header->addWidget(m_icon, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(Space::s2);
    m_title = new Label(QString(), TextStyle::title3, Token::text, content());
    m_title->setTextStyle(TextStyle::title3, QFont::Bold);
    titles->addWidget(m_title);
    m_subtitle = new Label(QString(), TextStyle::callout, Token::text2, content());
    m_subtitle->setWordWrap(true);
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    m_spinner = new Spinner(16, content());
    header->addWidget(m_spinner, 0, Qt::AlignTop);
    col->addLayout(header);

    m_notice = new QWidget(content());
    auto* notice = new QHBoxLayout(m_notice);
    notice->setContentsMargins(0, 0, 0, 0);
    notice->addWidget(symbol(QStringLiteral("arrow.uturn.backward.circle"), 14, Token::text2, m_notice));
    m_noticeText = new Label(QString(), TextStyle::callout, Token::text2, m_notice);
    notice->addWidget(m_noticeText, 1);
    col->addWidget(m_notice);

    m_shrunkLine = new QWidget(content());
    auto* shrunk = new QHBoxLayout(m_shrunkLine);
    shrunk->setContentsMargins(0, 0, 0, 0);
    shrunk->addWidget(symbol(QStringLiteral("checkmark.seal.fill"), 14, Token::green, m_shrunkLine), 0, Qt::AlignTop);
    m_shrunkText = new Label(QString(), TextStyle::callout, Token::green, m_shrunkLine);
    m_shrunkText->setWordWrap(true);
    shrunk->addWidget(m_shrunkText, 1);
    col->addWidget(m_shrunkLine);

    m_allLine = new QWidget(content());
    auto* all = new QHBoxLayout(m_allLine);
    all->setContentsMargins(0, 0, 0, 0);
    m_toggle = new SelectAllToggle(0, 0, [this](bool on) {
        m_review.setAllSelectable(on);
        showTicks();
        showCounts();
    }, m_allLine);
    all->addWidget(m_toggle);
    all->addStretch(1);
    m_redNote = new Label(QStringLiteral("Items in red have to be ticked one by one."), TextStyle::caption, Token::text2,
                          m_allLine);
    all->addWidget(m_redNote);
    col->addWidget(m_allLine);

    // The rows in view and one more view's height; more as the person scrolls.
    m_list = new QScrollArea(content());
    LazyRows::Hooks hooks;
    hooks.make = [this](int i) { return makeRow(m_listed.at(i), look(m_listed.at(i))); };
    hooks.stamp = [this](int i) { return stampOf(m_listed.at(i), look(m_listed.at(i))); };
    // No `update`: a row whose stamp changed is made anew.
    m_rows = std::make_unique<LazyRows>(LazyRows::scrollColumn(m_list, QMargins(), Space::s4), 0, std::move(hooks));
    LazyRows::follow(m_list, m_list, [this] { m_rows->grow(LazyRows::wanted(m_list, kMinRowHeight)); });
    m_list->setMaximumHeight(420);
    col->addWidget(m_list);
    auto* foot = new Label(QStringLiteral("Put back sends things to where they were. Deleting for good can't be undone."),
                           TextStyle::caption, Token::text3, content());
    foot->setWordWrap(true);
    col->addWidget(foot);
}

void EmptyTrashReview::showAll()
{
    showHeader();
    showList();
    showCounts();
}

void EmptyTrashReview::showHeader()
{
    const TrashState& trash = m_state.trash();
    const bool checking = trash.trashChecking(), unreadable = trash.trashUnreadable();
    const bool flagged = m_review.flaggedCount() > 0;
    Icons::bind(m_icon, flagged ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("trash.circle.fill"),
                30, flagged ? Token::orange : Token::text2);
    m_title->setText(m_review.title());
    const QString sub = m_review.subtitle(checking, unreadable);
    m_subtitle->setText(sub);
    m_subtitle->setVisible(!sub.isEmpty());
    m_spinner->setVisible(checking);
    const auto notice = trash.trashNotice();
    m_noticeText->setText(notice.value_or(QString()));
    m_notice->setVisible(notice.has_value());
    const QString note = m_review.shrunkNote();
    m_shrunkText->setText(note);
    m_shrunkLine->setVisible(!note.isEmpty());
    m_redNote->setVisible(m_review.anyDanger());
}

void EmptyTrashReview::showList()
{
    m_listed = m_review.listed();
    QList<QString> keys;
    keys.reserve(m_listed.size());
    for (const TrashItem& item : std::as_const(m_listed))
        keys.append(item.path());
    m_rows->setKeys(std::move(keys), LazyRows::wanted(m_list, kMinRowHeight));
    // Rows kept follow the ticks and a cleaning run in place.
    showTicks();
    const bool cleaning = m_state.trash().cleaning();
    for (QWidget* row : m_rows->rows())
        static_cast<ReviewRow*>(row)->setCleaning(cleaning);
    m_allLine->setVisible(!m_listed.isEmpty());
    m_list->setVisible(!m_listed.isEmpty());
    m_list->setMinimumHeight(std::min(420, std::max(260, m_list->widget()->sizeHint().height())));
}

std::optional<TrashItem> EmptyTrashReview::listedAt(const QString& path) const
{
    for (const TrashItem& item : m_listed)
        if (item.path() == path)
            return item;
    return std::nullopt;
}

void EmptyTrashReview::showTicks()
{
    // Ticks never move a row: the rows made are the first of m_listed.
    const QList<QWidget*> rows = m_rows->rows();
    for (qsizetype i = 0; i < rows.size() && i < m_listed.size(); ++i)
        static_cast<ReviewRow*>(rows.at(i))->box->setChecked(m_review.isTicked(m_listed.at(i)));
}

void EmptyTrashReview::showCounts()
{
    const TrashState& trash = m_state.trash();
    const bool checking = trash.trashChecking();
    const auto [total, on] = m_review.selectableCounts();
    m_toggle->setCounts(total, on);
    m_delete->setVisible(!m_review.items.isEmpty());
    m_delete->setText(m_review.deleteLabel(checking));
    m_delete->setEnabled(m_review.deleteEnabled(checking, trash.cleaning(), trash.trashUnreadable()));
    m_delete->setToolTip(checking ? QStringLiteral("Wait until the check is done") : QString());
}

}  // namespace korvane
