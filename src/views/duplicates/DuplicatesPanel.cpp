/*
 * Shows a duplicate search as one of four pages in a stack: start, progress, nothing found, or
 * results. rebuild() picks the page from the duplicates state. The constructor listens to the app
 * state: a change of the search or its groups leads to rebuild(), a change of the jobs or of a
 * cloud comparison only to the footer and the rows' marks. The results page is kept between
 * rebuilds and brought up to date in place, and its footer is made again only when its stamp
 * differs. The search, merge, trash and compare buttons act on the state, and its notices bring
 * the result back here.
 */
#include "views/duplicates/DuplicatesPanel.h"

#include "model/cloud/CloudFiles.h"
#include "model/cloud/CloudState.h"
#include "model/duplicates/DuplicatesState.h"
#include "model/jobs/Job.h"
#include "model/state/AppState.h"
#include "model/state/FutureWatch.h"
#include "model/trash/TrashState.h"
#include "platform/FileManagerReveal.h"
#include "views/duplicates/DuplicatesTexts.h"
#include "views/jobs/ActivityModel.h"
#include "views/jobs/JobFooter.h"
#include "views/shell/SmallViews.h"
#include "views/style/CoalescedRefresh.h"
#include "views/style/Divider.h"
#include "views/style/EmptyState.h"
#include "views/style/Dialogs.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Paint.h"
#include "views/style/Popover.h"
#include "views/style/ProgressLine.h"
#include "views/style/RowParts.h"
#include "views/style/Style.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace korvane {

namespace T = DuplicatesTexts;

namespace {

QLabel* dupSymbol(const QString& name, int px, Token token, QWidget* parent)
{
    auto* l = new QLabel(parent);
    Icons::bind(l, name, px, token);
    l->setFixedSize(px, px);
    return l;
}

// A large tinted button with a headline and a smaller second line.
QPushButton* dupTwoLineButton(const QString& title, const QString& sub, Token hue, QWidget* parent)
{
    auto* b = new QPushButton(parent);
    Style::setRole(b, Style::Role::Primary, hue);
    Style::setSize(b, Style::Size::Large);
    // The button has no text of its own: both lines are labels laid out inside it.
    auto* column = new QVBoxLayout(b);
    column->setContentsMargins(Space::s8, Space::s2 + 4, Space::s8, Space::s2 + 4);
    column->setSpacing(1);
    auto* top = new Label(title, TextStyle::headline, Token::onFill, b);
    top->setAlignment(Qt::AlignHCenter);
    // The mouse passes through the label as if it were not there, so hovering over and pressing
    // the words belongs to the button.
    top->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(top);
    if (!sub.isEmpty()) {
        auto* bottom = new Label(sub, TextStyle::caption2, Token::onFill, b);
        bottom->setAlignment(Qt::AlignHCenter);
        bottom->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(bottom);
    }
    // A push button works out its size from its own text and icon and ignores a layout inside it.
    // Without this minimum it would be too low for its two lines.
    b->setMinimumHeight(column->sizeHint().height());
    // With no text on the button itself, a screen reader needs the name set here: title "A" and
    // second line "B" are read as "A, B".
    b->setAccessibleName(sub.isEmpty() ? title : title + QStringLiteral(", ") + sub);
    return b;
}

QPushButton* dupLink(const QString& text, TextStyle style, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    Style::setRole(b, Style::Role::Link);
    b->setFont(Theme::font(style));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Takes a widget out of the view at once and frees it once the event that
// asked for it returns (it may be the button being clicked).
void dupDropWidget(QWidget* w)
{
    w->hide();
    // Without a parent the widget has no owner left, so the deleteLater() below is what frees it.
    // Until then it is hidden and takes no room.
    w->setParent(nullptr);
    w->deleteLater();
}

// Zero for an empty list. The footer's stamp, the merge button and the merge alert all take their
// amount from here, so they agree for the same groups.
int64_t dupSum(const QList<DuplicateGroup>& groups)
{
    int64_t sum = 0;
    for (const DuplicateGroup& g : groups)
        sum += g.reclaimable;
    return sum;
}

}  // namespace

// ---- Option card and explainer ----

OptionCard::OptionCard(const QString& symbol, Token hue, const QString& title, const QString& text, bool howItWorks,
                       QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Space::s8);
    auto* icon = dupSymbol(symbol, 16, hue, this);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    column->addWidget(new Label(title, TextStyle::callout, Token::text, this));
    // The title was added just above as the column's first item, so item 0 is that label. The cast
    // holds only while nothing is put in front of it.
    static_cast<Label*>(column->itemAt(0)->widget())->setTextStyle(TextStyle::callout, QFont::DemiBold);
    auto* body = new Label(text, TextStyle::caption, Token::text2, this);
    body->setWordWrap(true);
    column->addWidget(body);
    if (howItWorks) {
        m_how = dupLink(QStringLiteral("How does this work?"), TextStyle::caption, this);
        column->addWidget(m_how, 0, Qt::AlignLeft);
        connect(m_how, &QPushButton::clicked, this, [this] {
            // A new popover is made at each click and deletes itself when closed, so no pointer to
            // it is kept. Its content is created as its child and goes with it.
            auto* pop = new Popover(window());
            pop->setAttribute(Qt::WA_DeleteOnClose);
            pop->setPopoverWidth(360);
            pop->setMaximumContentHeight(720);
            pop->setContent(makeHowClonesWork(pop));
            pop->showFor(m_how, Qt::RightEdge);
        });
    }
    row->addLayout(column, 1);
}

// The widget belongs to the given parent. Titles and texts wrap, because the popover that shows it
// has a fixed width.
QWidget* makeHowClonesWork(QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Space::s12);
    auto* title = new Label(T::explainerTitle(), TextStyle::headline, Token::text, w);
    column->addWidget(title);
    for (const T::ExplainerPoint& p : T::explainerPoints()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(Space::s10);
        auto* icon = dupSymbol(p.symbol, 16, Token::green, w);
        // Overrides the width set by dupSymbol(): the label becomes 18 wide and stays 16 high, the
        // same for every point, so the texts share one left edge.
        icon->setFixedWidth(18);
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* text = new QVBoxLayout;
        text->setSpacing(2);
        auto* t = new Label(p.title, TextStyle::callout, Token::text, w);
        t->setTextStyle(TextStyle::callout, QFont::DemiBold);
        t->setWordWrap(true);
        text->addWidget(t);
        auto* body = new Label(p.text, TextStyle::callout, Token::text2, w);
        body->setWordWrap(true);
        text->addWidget(body);
        row->addLayout(text, 1);
        column->addLayout(row);
    }
    auto* closing = new Label(T::explainerClosing(), TextStyle::caption, Token::text2, w);
    closing->setWordWrap(true);
    column->addWidget(closing);
    return w;
}

// ---- The panel ----

DuplicatesPanel::DuplicatesPanel(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // rebuild() turns to the pages by number, in the order they are added here: 0 start, 1
    // progress, 2 nothing found, 3 results. A page put in between needs the numbers changed there
    // too.
    m_faces = new QStackedWidget(this);
    column->addWidget(m_faces);

    // Start.
    auto* start = new QWidget(m_faces);
    auto* startColumn = new QVBoxLayout(start);
    startColumn->setContentsMargins(Space::s24, Space::s24, Space::s24, Space::s24);
    startColumn->setSpacing(Space::s12);
    startColumn->addStretch();
    startColumn->addWidget(dupSymbol(QStringLiteral("doc.on.doc"), 34, Token::text2, start), 0, Qt::AlignHCenter);
    auto* startTitle = new Label(T::startTitle(), TextStyle::title3, Token::text, start);
    startTitle->setTextStyle(TextStyle::title3, QFont::DemiBold);
    startTitle->setAlignment(Qt::AlignHCenter);
    startColumn->addWidget(startTitle);
    auto* startText = new Label(T::startText(), TextStyle::callout, Token::text2, start);
    startText->setWordWrap(true);
    startText->setAlignment(Qt::AlignHCenter);
    startColumn->addWidget(startText);
    auto* find = new QPushButton(QStringLiteral("Find Duplicates"), start);
    Style::setRole(find, Style::Role::Primary);
    Style::setSize(find, Style::Size::Large);
    connect(find, &QPushButton::clicked, this, [this] { m_state.duplicates().findDuplicates(); });
    startColumn->addWidget(find, 0, Qt::AlignHCenter);
    startColumn->addStretch();
    m_faces->addWidget(start);

    // Progress.
    auto* progress = new QWidget(m_faces);
    auto* progressColumn = new QVBoxLayout(progress);
    progressColumn->setSpacing(Space::s10);
    progressColumn->addStretch();
    m_progress = new ProgressLine(progress);
    // The search reports a share from 0 to 1, which is shown in thousandths: 0.25 becomes 250.
    m_progress->setRange(0, 1000);
    m_progress->setFixedWidth(240);
    progressColumn->addWidget(m_progress, 0, Qt::AlignHCenter);
    m_progressText = new Label(T::searchProgress(0), TextStyle::callout, Token::text2, progress);
    m_progressText->setAlignment(Qt::AlignHCenter);
    progressColumn->addWidget(m_progressText);
    auto* stop = new QPushButton(QStringLiteral("Stop"), progress);
    Style::setRole(stop, Style::Role::Secondary);
    connect(stop, &QPushButton::clicked, this, [this] { m_state.duplicates().cancelDuplicates(); });
    progressColumn->addWidget(stop, 0, Qt::AlignHCenter);
    progressColumn->addStretch();
    m_faces->addWidget(progress);

    // No duplicates.
    auto* empty = new EmptyState(QStringLiteral("checkmark.circle"), T::noDuplicatesTitle(), T::noDuplicatesText(false),
                                 m_faces);
    // Kept because rebuild() sets symbol, title and text again each time it turns to this page;
    // those given above are only first values.
    m_emptyPage = empty;
    m_faces->addWidget(empty);

    // Left without a layout on purpose: buildResults() takes the missing layout as the sign that
    // the page has not been filled yet.
    m_resultsPage = new QWidget(m_faces);
    m_faces->addWidget(m_resultsPage);

    // A merge or a move changes the groups again and again: while one runs the
    // list follows in batches; a single change (a click) shows at once.
    m_refresh = new CoalescedRefresh(this, [this](int) { rebuild(); }, [this] { return busy(); }, kRunRefreshMs);
    // The notice carries the address of the value that changed, so the branches compare addresses,
    // and a value not named in them is ignored. With the panel as context the connection ends when
    // the panel is destroyed.
    connect(&state, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        DuplicatesState& d = m_state.duplicates();
        if (which == &d.dupProgress) {
            // Only the bar and its text move, without a rebuild. The page exists from the start,
            // so this works whichever face shows. The share is clamped first: 1.2 would give 1000,
            // not 1200.
            m_progress->setValue(int(std::clamp(d.dupProgress(), 0.0, 1.0) * 1000));
            m_progressText->setText(T::searchProgress(d.dupProgress()));
        } else if (which == &d.dupSearching || which == &d.dupDidRun || which == &d.dupGroups
                   || which == &d.dupSearchError || which == &d.dupSharedGroups || which == &d.dupSharedApart
                   || which == &m_state.cloud().cloudDrive) {
            // A change that comes while a refresh is pending joins it, even if the run has ended
            // by then. Otherwise the view follows at once.
            if (busy() || m_refresh->pending())
                m_refresh->request();
            else
                rebuild();
        } else if (which == &m_state.jobs || which == &d.dupComparing || which == &d.dupCompareNote) {
            // Other faces show no footer and can skip this: buildResults() refreshes it when the
            // results come up again.
            if (m_face == Face::Results || m_face == Face::CloudResults) {
                rebuildFooter();
                // The groups are handed over again for the sake of the last argument, which tells
                // the model whether a comparison runs. The kind of drive is the one the page was
                // built for.
                if (which == &d.dupComparing && m_list)
                    m_list->groupModel()->setGroups(d.dupGroups(), m_cloudShown, d.dupComparing().has_value());
                // Null on the page for local results, which has no line for a comparison's note.
                if (m_note) {
                    m_note->setVisible(m_face == Face::CloudResults && d.dupCompareNote().has_value());
                    m_note->setText(d.dupCompareNote().value_or(QString()));
                }
            }
        }
    });
    // Notices tell only of later changes, so the present state is read once here. It has to come
    // after m_refresh is made, since rebuild() uses it.
    rebuild();
}

DuplicatesPanel::~DuplicatesPanel() = default;

// True while the trash is at work or a job of the duplicates area runs. It decides whether changes
// are shown in batches or at once.
bool DuplicatesPanel::busy() const
{
    return m_state.trash().cleaning() || activity::runningJob(m_state.jobs(), Job::Area::duplicates()).has_value();
}

// There is no list until results were first built. After that it stays while another face shows,
// so this counts the groups last given to it.
int DuplicatesPanel::rowCount() const
{
    return m_list ? m_list->groupModel()->rowCount() : 0;
}

// Counted since the present list was made: going from local to cloud results or back makes a new
// list, whose model starts at 0.
int DuplicatesPanel::rowUpdates() const
{
    return m_list ? m_list->groupModel()->updates() : 0;
}

int DuplicatesPanel::rowResets() const
{
    return m_list ? m_list->groupModel()->resets() : 0;
}

bool DuplicatesPanel::isOpen(const QUuid& id) const
{
    return m_list && m_list->groupModel()->isOpen(id);
}

void DuplicatesPanel::setOpen(const QUuid& id, bool open)
{
    if (m_list)
        m_list->setOpen(id, open);
}

// Gives an empty layout without a list, just as the list does for a group it doesn't have, so the
// text getters below return empty texts without asking first.
DupGroupDelegate::Layout DuplicatesPanel::rowLayout(const QUuid& id) const
{
    return m_list ? m_list->rowLayout(id) : DupGroupDelegate::Layout{};
}

// Clicks a part of a row through the viewport, as the mouse would. The row is scrolled into view
// first, because the click needs the place where the part is drawn now.
bool DuplicatesPanel::clickPart(const QUuid& id, DupGroupDelegate::Part part, int copy)
{
    if (!m_list)
        return false;
    const DupGroupDelegate::Layout l = m_list->rowLayout(id, true);
    // Stays empty when the row lacks the part: with two copies, for example, only 0 and 1 are
    // found, and copy 2 leaves it as it is.
    QRect r;
    // The layout has no rectangle for the header as a whole, so the name's is used.
    if (part == DupGroupDelegate::Part::Header)
        r = l.name;
    else if (part == DupGroupDelegate::Part::Star || part == DupGroupDelegate::Part::Reveal) {
        if (copy >= 0 && copy < l.copies.size())
            r = part == DupGroupDelegate::Part::Star ? l.copies.at(copy).star : l.copies.at(copy).reveal;
    } else {
        for (const DupGroupDelegate::Layout::Action& a : l.actions)
            if (a.part == part)
                r = a.rect;
    }
    return RowParts::clickIn(m_list->viewport(), r);
}

QString DuplicatesPanel::copyRole(const QUuid& id, int index) const
{
    const int row = m_list ? m_list->groupModel()->rowOf(id) : -1;
    // The order matters: a row of 0 or more also proves that there is a list, so the later tests
    // may use it. A closed row has no role to tell, as its copies are not on show.
    if (row < 0 || !isOpen(id) || index < 0 || index >= m_list->groupModel()->groups().at(row).files.size())
        return {};
    return DupGroupDelegate::roleText(index == m_list->groupModel()->groups().at(row).keeperIndex);
}

QString DuplicatesPanel::starName(const QUuid& id, int index) const
{
    const int row = m_list ? m_list->groupModel()->rowOf(id) : -1;
    if (row < 0 || !isOpen(id) || index < 0 || index >= m_list->groupModel()->groups().at(row).files.size())
        return {};
    return DupGroupDelegate::starName(index == m_list->groupModel()->groups().at(row).keeperIndex);
}

// The line as the layout holds it; shownKeeperLine() gives it with the folder shortened to the
// row's width.
QString DuplicatesPanel::headerKeeperLine(const QUuid& id) const
{
    return rowLayout(id).keeperText;
}

QString DuplicatesPanel::shownKeeperLine(const QUuid& id) const
{
    return DupGroupDelegate::shownKeeper(rowLayout(id));
}

QStringList DuplicatesPanel::actionTexts(const QUuid& id) const
{
    QStringList out;
    for (const DupGroupDelegate::Layout::Action& a : rowLayout(id).actions)
        out.append(a.text);
    return out;
}

QString DuplicatesPanel::actionNote(const QUuid& id) const
{
    return rowLayout(id).noteText;
}

void DuplicatesPanel::rebuild()
{
    // What a pending refresh would show is shown now, so it need not run as well.
    m_refresh->cancel();
    const DuplicatesState& d = m_state.duplicates();
    const bool cloud = m_state.cloud().cloudDrive().has_value();
    Face face = Face::Start;
    // A running search comes first, so a second search shows its progress although dupDidRun may
    // still be set from the one before.
    if (d.dupSearching())
        face = Face::Progress;
    else if (d.dupDidRun())
        face = d.dupGroups().isEmpty() ? Face::Empty : (cloud ? Face::CloudResults : Face::Results);
    m_face = face;
    switch (face) {
    case Face::Start:
        m_faces->setCurrentIndex(0);
        break;
    case Face::Progress:
        m_progress->setValue(int(std::clamp(d.dupProgress(), 0.0, 1.0) * 1000));
        m_progressText->setText(T::searchProgress(d.dupProgress()));
        m_faces->setCurrentIndex(1);
        break;
    case Face::Empty: {
        // A search that could not run found nothing, but says why.
        auto* empty = static_cast<EmptyState*>(m_emptyPage);
        const std::optional<QString> failed = d.dupSearchError();
        // A failure outranks shared copies, and these outrank the plain "no duplicates". With an
        // error and 3 shared groups the error is shown; shared copies are not mentioned for a
        // cloud drive.
        const bool shared = !failed && !cloud && d.dupSharedGroups() > 0;
        empty->setSymbol(failed ? QStringLiteral("exclamationmark.triangle") : QStringLiteral("checkmark.circle"));
        empty->setTitle(failed ? T::searchFailedTitle() : shared ? T::sharedCopiesTitle() : T::noDuplicatesTitle());
        empty->setText(failed   ? *failed
                       : shared ? T::sharedCopiesText(d.dupSharedGroups(), d.dupSharedApart(), d.dupSharedTogether())
                                : T::noDuplicatesText(cloud));
        m_faces->setCurrentIndex(2);
        break;
    }
    case Face::Results:
    case Face::CloudResults:
        buildResults(cloud);
        m_faces->setCurrentIndex(3);
        break;
    }
}

// Makes the page's widgets on the first call and when the kind of drive changes. Other calls only
// refresh texts, rows and footer, so the list and its model, which remembers the open rows, live
// on.
void DuplicatesPanel::buildResults(bool cloud)
{
    const QList<DuplicateGroup> groups = m_state.duplicates().dupGroups();
    if (m_resultsPage->layout() == nullptr || m_cloudShown != cloud) {
        m_list = nullptr;  // it goes with the page
        // Direct children only: each takes its own children along, and a list that also held those
        // would delete them twice.
        qDeleteAll(m_resultsPage->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
        // A widget accepts a new layout only when it has none, so the old one has to be gone
        // before the next is made.
        delete m_resultsPage->layout();
        m_cloudShown = cloud;
        auto* column = new QVBoxLayout(m_resultsPage);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);

        auto* header = new QWidget(m_resultsPage);
        auto* headerColumn = new QVBoxLayout(header);
        headerColumn->setContentsMargins(Space::s14, Space::s14, Space::s14, Space::s14);
        headerColumn->setSpacing(cloud ? Space::s8 : Space::s10);
        m_title = new Label(QString(), TextStyle::title3, Token::text, header);
        m_title->setTextStyle(TextStyle::title3, QFont::Bold);
        headerColumn->addWidget(m_title);
        // Made only for a cloud drive. The null pointer tells the state handler that there is no
        // note to fill.
        m_explanation = nullptr;
        m_note = nullptr;
        if (cloud) {
            m_explanation = new Label(QString(), TextStyle::caption, Token::text2, header);
            m_explanation->setWordWrap(true);
            headerColumn->addWidget(m_explanation);
            m_note = new Label(QString(), TextStyle::caption, Token::orange, header);
            m_note->setWordWrap(true);
            headerColumn->addWidget(m_note);
        } else {
            headerColumn->addWidget(new OptionCard(
                QStringLiteral("square.on.square"), Token::green, QStringLiteral("Free the space, keep every file"),
                QStringLiteral("The extra copies stop taking space, but none of them disappear: each stays in its folder "
                               "and opens as usual. Your computer stores the identical data once and shares it."),
                true, header));
            headerColumn->addWidget(new OptionCard(
                QStringLiteral("star.fill"), Token::orange, QStringLiteral("Free the space, keep one file"),
                QStringLiteral("The copy marked ★ stays. The others go to the Trash. Open a row to choose which copy "
                               "to keep."),
                false, header));
        }
        column->addWidget(header);
        column->addWidget(hairline(m_resultsPage));

        m_list = new DupGroupList(m_state, m_resultsPage);
        column->addWidget(m_list, 1);
        column->addWidget(hairline(m_resultsPage));
        m_footer = new QWidget(m_resultsPage);
        m_footerColumn = new QVBoxLayout(m_footer);
        m_footerColumn->setContentsMargins(Space::s14, Space::s14, Space::s14, Space::s14);
        m_footerColumn->setSpacing(Space::s8);
        // The new footer is empty, yet the old stamp could still match and leave it so. Clearing
        // it makes rebuildFooter() fill it and also replace the button pointers that belonged to
        // the former footer.
        m_footerStamp.reset();
        column->addWidget(m_footer);
    }

    // Header texts.
    int verified = 0, lookAlikes = 0;
    // Of five groups with three verified this counts 3 and 2. The cloud texts tell the two kinds
    // apart, while the local title uses the number of all groups.
    for (const DuplicateGroup& g : groups)
        (g.verified ? verified : lookAlikes)++;
    if (cloud) {
        m_title->setText(T::cloudTitle(verified, lookAlikes));
        m_explanation->setText(T::cloudExplanation(lookAlikes));
        const auto note = m_state.duplicates().dupCompareNote();
        m_note->setVisible(note.has_value());
        m_note->setText(note.value_or(QString()));
        // Looking at the files is work for another thread, so it isn't started again by a rebuild
        // that leaves the number of look-alikes as it was.
        if (lookAlikes != m_lookAlikesMeasured)
            measureDownloads();
    } else {
        m_title->setText(T::filesHaveCopies(int(groups.size())));
    }

    // Rows: those of groups gone go, the rest stay in the groups' order and
    // only those whose group changed are repainted.
    m_list->groupModel()->setGroups(groups, cloud, m_state.duplicates().dupComparing().has_value());
    // The footer may still tell the former download size here; measureDownloads() refreshes it
    // once the new sum is in.
    rebuildFooter();
}

// What the footer shows: it is made again only when this changed, so a
// click on a row or a job's progress (its strip follows the job itself)
// leaves it as it is.
size_t DuplicatesPanel::footerStamp() const
{
    const DuplicatesState& d = m_state.duplicates();
    // The branches here have to match those of rebuildFooter(), and what is shown there has to be
    // hashed here, or the footer would go stale. The numbers 1 to 4 mark its four forms, so equal
    // values in two forms don't pass for the same footer.
    const size_t h = qHashMulti(0, m_cloudShown, d.dupReclaimable());
    if (m_cloudShown) {
        if (const auto c = d.dupComparing())
            return qHashMulti(h, 1, c->total, c->done, c->status, c->stopping);
        int verified = 0, lookAlikes = 0, extras = 0;
        for (const DuplicateGroup& g : d.dupGroups()) {
            (g.verified ? verified : lookAlikes)++;
            // One copy of a group stays, so a group of four files adds 3.
            if (g.verified)
                extras += int(g.files.size()) - 1;
        }
        const QString service = m_state.cloud().cloudDrive() ? m_state.cloud().cloudDrive()->service : QString();
        // The download size is included so that a measurement that arrives later changes the stamp
        // and its note appears.
        return qHashMulti(h, 2, verified, lookAlikes, extras, service, m_toDownload);
    }
    if (const auto job = activity::runningJob(m_state.jobs(), Job::Area::duplicates()))
        return qHashMulti(h, 3, job->id);
    const QList<DuplicateGroup> mergeable = d.dupMergeable();
    // Without mergeable groups count and sum are both 0 whatever the reason, so the text that
    // explains it is hashed instead.
    return qHashMulti(h, 4, mergeable.size(), dupSum(mergeable),
                      mergeable.isEmpty() ? T::mergeUnavailable(d.dupGroups()) : QString());
}

void DuplicatesPanel::rebuildFooter()
{
    // No results page was built yet, so there is nothing to fill.
    if (!m_footerColumn)
        return;
    const size_t stamp = footerStamp();
    // An unset stamp equals no number, so a new footer always gets past this test.
    if (m_footerStamp == stamp)
        return;
    m_footerStamp = stamp;
    // Taking an item out of the layout frees neither it nor its widget. The item is deleted at
    // once, the widget later, as it may be the very button whose click led here.
    while (QLayoutItem* item = m_footerColumn->takeAt(0)) {
        if (QWidget* w = item->widget())
            dupDropWidget(w);
        delete item;
    }
    // These pointed to widgets just dropped. The branches below set only those they make, and the
    // rest stay null.
    m_merge = m_trash = m_compare = nullptr;
    m_mergeNote = nullptr;
    DuplicatesState& d = m_state.duplicates();
    const QList<DuplicateGroup> groups = d.dupGroups();
    if (m_cloudShown) {
        if (const auto c = d.dupComparing()) {
            auto* bar = new ProgressLine(m_footer);
            // At least 1, so that the range isn't empty while the total is 0. The value is capped
            // to match: 3 done of 2 shows as 2.
            bar->setRange(0, std::max(1, c->total));
            bar->setValue(std::min(c->done, std::max(1, c->total)));
            m_footerColumn->addWidget(bar);
            auto* status = new Label(c->status, TextStyle::caption, Token::text2, m_footer);
            status->setAlignment(Qt::AlignHCenter);
            status->setWordWrap(true);
            m_footerColumn->addWidget(status);
            auto* stop = new QPushButton(c->stopping ? QStringLiteral("Stopping…") : QStringLiteral("Stop"), m_footer);
            Style::setRole(stop, Style::Role::Secondary);
            Style::setSize(stop, Style::Size::Small);
            stop->setEnabled(!c->stopping);
            connect(stop, &QPushButton::clicked, this, [this] {
                DuplicatesState& s = m_state.duplicates();
                // Asked again at the click, because the comparison may have ended since the button
                // was made, and there would be no value to mark. The mark is part of the stamp, so
                // the footer is then made again with a disabled "Stopping…" button.
                if (s.dupComparing())
                    s.dupComparing.update([](std::optional<DupComparing>& v) { v->stopping = true; });
                CloudFiles::cancelDownloads();
            });
            m_footerColumn->addWidget(stop, 0, Qt::AlignHCenter);
            return;
        }
        QList<DuplicateGroup> verified, lookAlikes;
        int extras = 0;
        for (const DuplicateGroup& g : groups) {
            (g.verified ? verified : lookAlikes).append(g);
            if (g.verified)
                extras += int(g.files.size()) - 1;
        }
        // The page's kind and the present drive are separate: a notice can arrive when the drive
        // is gone but the cloud page still stands. The name is then empty.
        const QString service = m_state.cloud().cloudDrive() ? m_state.cloud().cloudDrive()->service : QString();
        if (!verified.isEmpty()) {
            m_trash = dupTwoLineButton(T::cloudTrashTitle(d.dupReclaimable(), service), T::cloudTrashSub(extras),
                                       Token::green, m_footer);
            // The groups are gathered at the click and not when the button is made. A change that
            // leaves the stamp the same, such as another keeper with equal totals, doesn't remake
            // the button, so a list stored in it could be out of date.
            connect(m_trash, &QPushButton::clicked, this, [this] {
                QList<DuplicateGroup> v;
                for (const DuplicateGroup& g : m_state.duplicates().dupGroups())
                    if (g.verified)
                        v.append(g);
                m_state.duplicates().trashDuplicateExtras(v);
            });
            m_footerColumn->addWidget(m_trash);
        }
        if (!lookAlikes.isEmpty()) {
            m_compare = new QPushButton(T::cloudCompareButton(int(verified.size()), int(lookAlikes.size())), m_footer);
            Style::setRole(m_compare, Style::Role::Secondary);
            // Large when it is the only button, smaller when it stands below the trash button.
            Style::setSize(m_compare, verified.isEmpty() ? Style::Size::Large : Style::Size::Regular);
            connect(m_compare, &QPushButton::clicked, this, [this] {
                QList<DuplicateGroup> u;
                for (const DuplicateGroup& g : m_state.duplicates().dupGroups())
                    if (!g.verified)
                        u.append(g);
                m_state.duplicates().compareDuplicates(u);
            });
            m_footerColumn->addWidget(m_compare, 0, Qt::AlignHCenter);
            // No note while the measured sum is 0, as there is nothing to download for the
            // comparison.
            if (m_toDownload >= 1) {
                auto* note = new Label(T::cloudDownloadNote(m_toDownload), TextStyle::caption, Token::text2, m_footer);
                note->setWordWrap(true);
                note->setAlignment(Qt::AlignHCenter);
                m_footerColumn->addWidget(note);
            }
        }
        return;
    }
    // While a job runs its strip takes the whole footer, so neither merge nor trash can be started
    // from here.
    if (const auto job = activity::runningJob(m_state.jobs(), Job::Area::duplicates())) {
        m_footerColumn->addWidget(new JobFooter(m_state, *job, m_footer));
        return;
    }
    const QList<DuplicateGroup> mergeable = d.dupMergeable();
    if (mergeable.isEmpty()) {
        // A button that can free nothing would only invite a useless click: say why instead.
        m_mergeNote = new Label(T::mergeUnavailable(d.dupGroups()), TextStyle::caption, Token::text2, m_footer);
        m_mergeNote->setWordWrap(true);
        m_mergeNote->setAlignment(Qt::AlignHCenter);
        m_footerColumn->addWidget(m_mergeNote);
    } else {
        m_merge = dupTwoLineButton(T::mergeButton(dupSum(mergeable)), T::mergeButtonSub(), Token::green, m_footer);
        connect(m_merge, &QPushButton::clicked, this, [this] { openMergeAlert()->open(); });
        m_footerColumn->addWidget(m_merge);
    }
    m_trash = dupLink(T::trashLink(d.dupReclaimable()), TextStyle::callout, m_footer);
    // Takes all groups, also those that can't be merged, and reads them at the click.
    connect(m_trash, &QPushButton::clicked, this,
            [this] { m_state.duplicates().trashDuplicateExtras(m_state.duplicates().dupGroups()); });
    m_footerColumn->addWidget(m_trash, 0, Qt::AlignHCenter);
}

// Empty when the footer offers the merge button, shows a job or belongs to a cloud drive.
QString DuplicatesPanel::mergeNote() const
{
    return m_mergeNote ? m_mergeNote->text() : QString();
}

// Makes the question and leaves showing it to the caller. The box deletes itself when closed, so
// the pointer must not be used after that.
QMessageBox* DuplicatesPanel::openMergeAlert()
{
    const int64_t amount = dupSum(m_state.duplicates().dupMergeable());
    QMessageBox* box = Dialogs::makeConfirm(this, T::mergeAlertTitle(), T::mergeAlertText(),
                                            T::mergeAlertConfirm(amount), false);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The groups are read again on acceptance, so what is merged follows the state at that moment,
    // while the amount on the button dates from when the box was made.
    connect(box, &QMessageBox::accepted, this, [this] {
        m_state.duplicates().mergeDuplicates(m_state.duplicates().dupMergeable());
    });
    return box;
}

// Adds up, on another thread, the sizes of the look-alike files that are online only, and passes
// the sum to the footer.
void DuplicatesPanel::measureDownloads()
{
    QList<QString> paths;
    QList<int64_t> sizes;
    int lookAlikes = 0;
    for (const DuplicateGroup& g : m_state.duplicates().dupGroups()) {
        if (g.verified)
            continue;
        ++lookAlikes;
        // Paths and sizes are copied out here, so the other thread never touches the file nodes,
        // which belong to the state and may change meanwhile. Both lists grow together: one index
        // means the same file in each.
        for (FileNode* f : g.files) {
            paths.append(f->path());
            sizes.append(f->size);
        }
    }
    // Noted before the result is in, so that rebuilds in the meantime don't start the same
    // measurement again.
    m_lookAlikesMeasured = lookAlikes;
    // Each start takes the next number. If 4 and 5 are both under way, the sum of 4 is dropped
    // even when it arrives last.
    const int generation = ++m_measureGeneration;
    whenFinished(this, QtConcurrent::run([paths, sizes] {
                     int64_t sum = 0;
                     // With sizes 10, 20 and 30 and only the last two online only, the sum is 50.
                     for (qsizetype i = 0; i < paths.size(); ++i)
                         if (CloudFiles::isOnlineOnly(paths.at(i)))
                             sum += sizes.at(i);
                     return sum;
                 }),
                 [this, generation](int64_t sum) {
                     if (generation != m_measureGeneration)
                         return;  // only the newest measurement is kept
                     m_toDownload = sum;
                     // Does nothing when the sum is the same as before. On a page for local
                     // results the sum isn't part of the stamp, so that footer stays as it is.
                     rebuildFooter();
                 });
}

}  // namespace korvane
