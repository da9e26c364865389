/*
 * Builds the review of the Trash and the prompt that demands an item's name before a risky step.
 * The state's items and checks are copied into m_review, which answers what is listed, ticked and
 * allowed; the frame is built once and the show methods then refresh it from m_review. The list
 * draws its rows through look() and reports clicks back to tick(), deleteOne() and the putBack and
 * compare callbacks. Deletions go through m_actions, and a change in the state comes back through
 * the changed signal, which redoes the affected parts.
 */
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
#include <climits>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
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
    // Copied for the handler below, because the item belongs to the caller and the prompt stays
    // open after this constructor returns.
    const QString name = item.node ? item.node->name() : QString();
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(name);
    m_field->setAccessibleName(QStringLiteral("Name of the item"));
    body()->addWidget(m_field);
    addCancel(QStringLiteral("Cancel"));
    m_action = setPrimary(action, true);
    // The button follows each edit of the field: it is enabled while nameMatches accepts the typed
    // text and disabled again as soon as a further edit breaks the match.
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
    // Without default and autoDefault, pressing Enter somewhere in the sheet does not start a
    // deletion.
    m_delete->setDefault(false);
    m_delete->setAutoDefault(false);
    connect(m_delete, &QPushButton::clicked, this, &EmptyTrashReview::confirmBulk);
    // The order matters: showAll writes into the labels and the list that buildFrame makes, and it
    // reads the m_review that readItems fills. m_delete has to exist before that too, since
    // showCounts sets its text.
    buildFrame();
    readItems();
    showAll();
    // Each change redoes only what it touches: the rows are kept unless
    // what they show changed.
    connect(&m_state, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        // The signal carries the address of the value that changed, so comparing pointers tells
        // which one it was. A value that matches no branch leaves the sheet as it is.
        const TrashState& trash = m_state.trash();
        if (which == &trash.trashItems || which == &trash.history) {
            readItems();
            showAll();
        } else if (which == &trash.trashChecks) {
            // New checks leave the items and m_shrunk valid, so readItems is skipped. The list is
            // still redone, because a check adds a note to its row and so changes the row's
            // height.
            m_review.checks = trash.trashChecks();
            showAll();
        } else if (which == &trash.trashChecking || which == &trash.trashUnreadable || which == &trash.cleaning
                   || which == &trash.trashNotice) {
            // The rows read these when asked (the "…" menu): only the texts change.
            showHeader();
            showCounts();
        }
    });
}

EmptyTrashReview::~EmptyTrashReview() = default;

QSize EmptyTrashReview::sizeHint() const
{
    // The base hint counts the list at its own hint, so the height its rows want beyond that is
    // added. The sum is capped at 80 below the host window's height, but never falls under the
    // base hint: in a window 800 high the sheet grows to 720 at most.
    QSize hint = Sheet::sizeHint();
    if (m_list && !m_listed.isEmpty()) {
        const int extra = m_list->wantedHeight() - m_list->sizeHint().height();
        const QWidget* host = hostWindow();
        hint.setHeight(std::max(hint.height(), std::min(hint.height() + extra, host ? host->height() - 80 : INT_MAX)));
    }
    return hint;
}

void EmptyTrashReview::showEvent(QShowEvent* event)
{
    Sheet::showEvent(event);
    // A notice left from before is cleared as the sheet appears, so one seen later came up while
    // it was open. Measuring then starts, and its results arrive through the changed handler.
    m_state.trash().trashNotice.set(std::nullopt);
    m_actions->measureTrash();
}

void EmptyTrashReview::done(int result)
{
    // Each way of closing a QDialog by accept() or reject() ends here, so this is where the ticks
    // are dropped and the flag that keeps the sheet shown is reset.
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
    // The test reads m_shrunk when it is called, not when it is set, so it follows each refill of
    // the table. It captures this sheet, so a copy of m_review must not outlive it.
    m_review.isShrunkOriginal = [this](const TrashItem& i) { return m_shrunk.contains(i.path()); };
}

void EmptyTrashReview::setOpenCompare(std::function<void(const HistoryEntry&)> open)
{
    // Until this is called look() reports no row as comparable. The rows already described hold
    // that answer, so the model has to ask for the looks again.
    m_openCompare = std::move(open);
    m_model->refreshLooks();
}

void EmptyTrashReview::tick(const TrashItem& item, bool on)
{
    // m_review.tick returns false when the item needs its name typed first. The tick is then not
    // set here; the prompt sets it once it is accepted.
    if (!m_review.tick(item, on))
        askName(item, false);
    showTicks();  // puts a refused tick's box back
    showCounts();
}

void EmptyTrashReview::deleteOne(const TrashItem& item)
{
    if (refuseSingleDelete())
        return;
    // An item in danger gets the name prompt instead of the plain confirmation, and the deletion
    // then runs from the prompt's accepted handler.
    if (m_review.isDanger(item)) {
        askName(item, true);
        return;
    }
    const bool go = Dialogs::confirm(this, m_review.singleTitle(item), m_review.singleMessage(item),
                                     QStringLiteral("Delete for Good"), true, QStringLiteral("Cancel"));
    // Asked a second time, because a cleaning run may have begun while the confirmation was open.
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
    // The handler keeps its own copy of the item, as the list may be read anew while the prompt is
    // open. A tick is written straight into the choice table, since going through m_review.tick
    // would ask for the name again.
    connect(m_prompt, &QDialog::accepted, this, [this, item, forSingle] {
        if (!forSingle)
            m_review.choice.insert(item.path(), true);
        else if (!refuseSingleDelete())
            m_actions->deleteForGood({item});
        showTicks();
        showCounts();
    });
    // The prompt deletes itself on closing, and that can happen after another prompt has taken its
    // place. Comparing with the captured pointer keeps the late signal from clearing m_prompt
    // while it points to the newer one.
    TypeToConfirm* prompt = m_prompt;
    connect(prompt, &QObject::destroyed, this, [this, prompt] {
        if (m_prompt == prompt)
            m_prompt = nullptr;
    });
    m_prompt->open();
}

void EmptyTrashReview::confirmBulk()
{
    // The ticked items are copied before the dialog opens, so a change to the ticks or the Trash
    // meanwhile does not alter what is passed on for deletion.
    const QList<TrashItem> chosen = m_review.ticked();
    if (chosen.isEmpty())
        return;
    if (Dialogs::confirm(this, m_review.bulkTitle(), m_review.bulkMessage(), QStringLiteral("Delete for Good"), true,
                         QStringLiteral("Cancel"))) {
        m_actions->deleteForGood(chosen);
        accept();
    }
}

TrashRowLook EmptyTrashReview::look(const TrashItem& item) const
{
    TrashRowLook l;
    l.check = m_review.check(item);
    const auto shrunk = m_shrunk.constFind(item.path());
    if (shrunk != m_shrunk.constEnd()) {
        l.shrunk = *shrunk;
        // Both are needed: a callback that can open the comparison, and an entry whose files can
        // be compared.
        l.compare = m_openCompare && ShrunkPairs::comparable(*shrunk);
    }
    l.target = m_actions->putBackTarget(item);
    // The origin counts as unknown only if the item carries no path of its own and m_actions finds
    // none either.
    l.unknownOrigin = !item.originalPath && !m_actions->origin(item);
    return l;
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
    // Starts at 0 of 0; showCounts sets the real numbers. The switch changes the items m_review
    // counts as selectable, and the rows and totals are then refreshed from it.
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

    // Every listed item is a row of an item view: the scroll bar spans the
    // whole list from the first paint, and only the rows in view are painted.
    m_model = new TrashReviewModel([this](const TrashItem& item) { return look(item); },
                                   [this](const TrashItem& item) { return m_review.isTicked(item); },
                                   [this](const TrashItem& item, bool on) { tick(item, on); });
    // The list knows nothing of the state: each action it can start is handed over here. The
    // callbacks capture this sheet, which owns the list through content() and so outlives it.
    TrashReviewList::Actions rowActions;
    rowActions.tick = [this](const TrashItem& item, bool on) { tick(item, on); };
    rowActions.putBack = [this](const TrashItem& item) { m_actions->putBackTrash(item); };
    rowActions.deleteOne = [this](const TrashItem& item) { deleteOne(item); };
    rowActions.compare = [this](const HistoryEntry& entry) {
        if (m_openCompare)
            m_openCompare(entry);
    };
    rowActions.reveal = [](const QString& path) { FileManagerReveal::show(path); };
    rowActions.cleaning = [this] { return m_state.trash().cleaning(); };
    m_list = new TrashReviewList(m_model, std::move(rowActions), content());
    // This limit is more than layout: fitScrollBar compares the rows' least total height with it
    // to decide whether the scroll bar is there from the start.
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
    // One flagged item is enough to turn the trash symbol into the orange triangle.
    const bool flagged = m_review.flaggedCount() > 0;
    Icons::bind(m_icon, flagged ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("trash.circle.fill"),
                30, flagged ? Token::orange : Token::text2);
    m_title->setText(m_review.title());
    const QString sub = m_review.subtitle(checking, unreadable);
    m_subtitle->setText(sub);
    // Optional lines are hidden when they have no text, so that an empty label takes no room in
    // the column. The notice and the shrunk line below follow the same rule.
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
    // Kept as a member because sizeHint asks whether there are rows. The final updateGeometry
    // makes the layout ask for the sizes again, which new rows may have changed.
    m_listed = m_review.listed();
    m_model->setItems(m_listed);
    m_allLine->setVisible(!m_listed.isEmpty());
    m_list->setVisible(!m_listed.isEmpty());
    m_list->updateGeometry();
}

void EmptyTrashReview::showTicks()
{
    m_model->refreshTicks();
}

void EmptyTrashReview::showCounts()
{
    const TrashState& trash = m_state.trash();
    const bool checking = trash.trashChecking();
    const auto [total, on] = m_review.selectableCounts();
    // The switch counts the selectable items only, so items that must be ticked one by one do not
    // enter its numbers.
    m_toggle->setCounts(total, on);
    m_delete->setVisible(!m_review.items.isEmpty());
    m_delete->setText(m_review.deleteLabel(checking));
    // Checking, a running clean and an unreadable Trash all go into this decision, which is why
    // the changed handler calls this method for each of the three.
    m_delete->setEnabled(m_review.deleteEnabled(checking, trash.cleaning(), trash.trashUnreadable()));
    m_delete->setToolTip(checking ? QStringLiteral("Wait until the check is done") : QString());
}

}  // namespace korvane
