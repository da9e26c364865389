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
#include "views/style/LazyRows.h"
#include "views/style/Paint.h"
#include "views/style/Popover.h"
#include "views/style/ProgressLine.h"
#include "views/style/Style.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QMessageBox>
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
    auto* column = new QVBoxLayout(b);
    column->setContentsMargins(Space::s8, Space::s2 + 4, Space::s8, Space::s2 + 4);
    column->setSpacing(1);
    auto* top = new Label(title, TextStyle::headline, Token::onFill, b);
    top->setAlignment(Qt::AlignHCenter);
    top->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(top);
    if (!sub.isEmpty()) {
        auto* bottom = new Label(sub, TextStyle::caption2, Token::onFill, b);
        bottom->setAlignment(Qt::AlignHCenter);
        bottom->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(bottom);
    }
    b->setMinimumHeight(column->sizeHint().height());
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
    w->setParent(nullptr);
    w->deleteLater();
}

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
    static_cast<Label*>(column->itemAt(0)->widget())->setTextStyle(TextStyle::callout, QFont::DemiBold);
    auto* body = new Label(text, TextStyle::caption, Token::text2, this);
    body->setWordWrap(true);
    column->addWidget(body);
    if (howItWorks) {
        m_how = dupLink(QStringLiteral("How does this work?"), TextStyle::caption, this);
        column->addWidget(m_how, 0, Qt::AlignLeft);
        connect(m_how, &QPushButton::clicked, this, [this] {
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
    m_emptyPage = empty;
    m_faces->addWidget(empty);

    m_resultsPage = new QWidget(m_faces);
    m_faces->addWidget(m_resultsPage);

    // A merge or a move changes the groups again and again: while one runs the
    // list follows in batches; a single change (a click) shows at once.
    m_refresh = new CoalescedRefresh(this, [this](int) { rebuild(); }, [this] { return busy(); }, kRunRefreshMs);
    connect(&state, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        DuplicatesState& d = m_state.duplicates();
        if (which == &d.dupProgress) {
            m_progress->setValue(int(std::clamp(d.dupProgress(), 0.0, 1.0) * 1000));
            m_progressText->setText(T::searchProgress(d.dupProgress()));
        } else if (which == &d.dupSearching || which == &d.dupDidRun || which == &d.dupGroups
                   || which == &d.dupSearchError || which == &d.dupSharedGroups
                   || which == &m_state.cloud().cloudDrive) {
            if (busy() || m_refresh->pending())
                m_refresh->request();
            else
                rebuild();
        } else if (which == &m_state.jobs || which == &d.dupComparing || which == &d.dupCompareNote) {
            if (m_face == Face::Results || m_face == Face::CloudResults) {
                rebuildFooter();
                if (which == &d.dupComparing) {
                    for (int i = 0; m_rows && i < m_rows->made(); ++i)
                        static_cast<DuplicateGroupRow*>(m_rows->rowAt(i))->setGroup(m_groups.at(i));
                }
                if (m_note) {
                    m_note->setVisible(m_face == Face::CloudResults && d.dupCompareNote().has_value());
                    m_note->setText(d.dupCompareNote().value_or(QString()));
                }
            }
        }
    });
    rebuild();
}

DuplicatesPanel::~DuplicatesPanel() = default;

bool DuplicatesPanel::busy() const
{
    return m_state.trash().cleaning() || activity::runningJob(m_state.jobs(), Job::Area::duplicates()).has_value();
}

DuplicateGroupRow* DuplicatesPanel::row(const QUuid& id) const
{
    return m_rows ? static_cast<DuplicateGroupRow*>(m_rows->rowAt(m_rows->indexOf(id.toString(QUuid::WithoutBraces))))
                  : nullptr;
}

int DuplicatesPanel::rowCount() const
{
    return m_rows ? m_rows->made() : 0;
}

int DuplicatesPanel::rowConstructions() const
{
    return m_rows ? m_rows->constructions() : 0;
}

int DuplicatesPanel::rowUpdates() const
{
    return m_rows ? m_rows->updates() : 0;
}

void DuplicatesPanel::rebuild()
{
    m_refresh->cancel();
    const DuplicatesState& d = m_state.duplicates();
    const bool cloud = m_state.cloud().cloudDrive().has_value();
    Face face = Face::Start;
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
        const bool shared = !failed && !cloud && d.dupSharedGroups() > 0;
        empty->setSymbol(failed ? QStringLiteral("exclamationmark.triangle") : QStringLiteral("checkmark.circle"));
        empty->setTitle(failed ? T::searchFailedTitle() : shared ? T::sharedCopiesTitle() : T::noDuplicatesTitle());
        empty->setText(failed   ? *failed
                       : shared ? T::sharedCopiesText(d.dupSharedGroups())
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

void DuplicatesPanel::buildResults(bool cloud)
{
    const QList<DuplicateGroup> groups = m_state.duplicates().dupGroups();
    if (m_resultsPage->layout() == nullptr || m_cloudShown != cloud) {
        m_rows.reset();  // its rows go with the page
        qDeleteAll(m_resultsPage->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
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

        m_scroll = new QScrollArea(m_resultsPage);
        m_scroll->setWidgetResizable(true);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        auto* inner = new QWidget(m_scroll);
        m_rowsColumn = new QVBoxLayout(inner);
        m_rowsColumn->setContentsMargins(Space::s12, Space::s12, Space::s12, Space::s12);
        m_rowsColumn->setSpacing(Space::s8);
        m_rowsColumn->addStretch();
        m_scroll->setWidget(inner);
        makeRowList();
        column->addWidget(m_scroll, 1);
        column->addWidget(hairline(m_resultsPage));
        m_footer = new QWidget(m_resultsPage);
        m_footerColumn = new QVBoxLayout(m_footer);
        m_footerColumn->setContentsMargins(Space::s14, Space::s14, Space::s14, Space::s14);
        m_footerColumn->setSpacing(Space::s8);
        m_footerStamp.reset();
        column->addWidget(m_footer);
    }

    // Header texts.
    int verified = 0, lookAlikes = 0;
    for (const DuplicateGroup& g : groups)
        (g.verified ? verified : lookAlikes)++;
    if (cloud) {
        m_title->setText(T::cloudTitle(verified, lookAlikes));
        m_explanation->setText(T::cloudExplanation(lookAlikes));
        const auto note = m_state.duplicates().dupCompareNote();
        m_note->setVisible(note.has_value());
        m_note->setText(note.value_or(QString()));
        if (lookAlikes != m_lookAlikesMeasured)
            measureDownloads();
    } else {
        m_title->setText(T::filesHaveCopies(int(groups.size())));
    }

    // Rows: those of groups gone go, the rest stay in the groups' order and
    // only those whose group changed are brought up to date.
    m_groups = groups;
    QList<QString> keys;
    keys.reserve(groups.size());
    for (const DuplicateGroup& g : groups)
        keys.append(g.id.toString(QUuid::WithoutBraces));
    m_rows->setKeys(std::move(keys), LazyRows::wanted(m_scroll, kMinRowHeight));
    rebuildFooter();
}

// What a row shows of its group: a row is brought up to date only when this changed.
static size_t duplicatesRowStamp(const DuplicateGroup& g, bool comparing)
{
    size_t h = qHashMulti(0, g.size, g.keeperIndex, g.reclaimable, g.canMerge, g.oneDrive, g.verified, comparing);
    for (const FileNode* f : g.files)
        h = qHashMulti(h, quintptr(f), f->size);
    return h;
}

// The rows are made as they scroll into view; a made row keeps its widget,
// and its open state, for as long as its group is listed.
void DuplicatesPanel::makeRowList()
{
    LazyRows::Hooks hooks;
    hooks.make = [this](int i) -> QWidget* {
        const DuplicateGroup& g = m_groups.at(i);
        auto* r = new DuplicateGroupRow(m_state, g, m_cloudShown, m_open.contains(g.id), m_scroll->widget());
        connect(r, &DuplicateGroupRow::openChanged, this, [this, id = g.id](bool open) {
            if (open)
                m_open.insert(id);
            else
                m_open.remove(id);
        });
        return r;
    };
    hooks.stamp = [this](int i) {
        return duplicatesRowStamp(m_groups.at(i), m_state.duplicates().dupComparing().has_value());
    };
    hooks.update = [this](QWidget* row, int i) { static_cast<DuplicateGroupRow*>(row)->setGroup(m_groups.at(i)); };
    m_rows = std::make_unique<LazyRows>(m_rowsColumn, 0, std::move(hooks));
    LazyRows::follow(m_scroll, m_scroll, [this] { m_rows->grow(LazyRows::wanted(m_scroll, kMinRowHeight)); });
}

// What the footer shows: it is made again only when this changed, so a
// click on a row or a job's progress (its strip follows the job itself)
// leaves it as it is.
size_t DuplicatesPanel::footerStamp() const
{
    const DuplicatesState& d = m_state.duplicates();
    const size_t h = qHashMulti(0, m_cloudShown, d.dupReclaimable());
    if (m_cloudShown) {
        if (const auto c = d.dupComparing())
            return qHashMulti(h, 1, c->total, c->done, c->status, c->stopping);
        int verified = 0, lookAlikes = 0, extras = 0;
        for (const DuplicateGroup& g : d.dupGroups()) {
            (g.verified ? verified : lookAlikes)++;
            if (g.verified)
                extras += int(g.files.size()) - 1;
        }
        const QString service = m_state.cloud().cloudDrive() ? m_state.cloud().cloudDrive()->service : QString();
        return qHashMulti(h, 2, verified, lookAlikes, extras, service, m_toDownload);
    }
    if (const auto job = activity::runningJob(m_state.jobs(), Job::Area::duplicates()))
        return qHashMulti(h, 3, job->id);
    const QList<DuplicateGroup> mergeable = d.dupMergeable();
    return qHashMulti(h, 4, mergeable.size(), dupSum(mergeable),
                      mergeable.isEmpty() ? T::mergeUnavailable(d.dupGroups()) : QString());
}

void DuplicatesPanel::rebuildFooter()
{
    if (!m_footerColumn)
        return;
    const size_t stamp = footerStamp();
    if (m_footerStamp == stamp)
        return;
    m_footerStamp = stamp;
    while (QLayoutItem* item = m_footerColumn->takeAt(0)) {
        if (QWidget* w = item->widget())
            dupDropWidget(w);
        delete item;
    }
    m_merge = m_trash = m_compare = nullptr;
    m_mergeNote = nullptr;
    DuplicatesState& d = m_state.duplicates();
    const QList<DuplicateGroup> groups = d.dupGroups();
    if (m_cloudShown) {
        if (const auto c = d.dupComparing()) {
            auto* bar = new ProgressLine(m_footer);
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
        const QString service = m_state.cloud().cloudDrive() ? m_state.cloud().cloudDrive()->service : QString();
        if (!verified.isEmpty()) {
            m_trash = dupTwoLineButton(T::cloudTrashTitle(d.dupReclaimable(), service), T::cloudTrashSub(extras),
                                       Token::green, m_footer);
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
            Style::setSize(m_compare, verified.isEmpty() ? Style::Size::Large : Style::Size::Regular);
            connect(m_compare, &QPushButton::clicked, this, [this] {
                QList<DuplicateGroup> u;
                for (const DuplicateGroup& g : m_state.duplicates().dupGroups())
                    if (!g.verified)
                        u.append(g);
                m_state.duplicates().compareDuplicates(u);
            });
            m_footerColumn->addWidget(m_compare, 0, Qt::AlignHCenter);
            if (m_toDownload >= 1) {
                auto* note = new Label(T::cloudDownloadNote(m_toDownload), TextStyle::caption, Token::text2, m_footer);
                note->setWordWrap(true);
                note->setAlignment(Qt::AlignHCenter);
                m_footerColumn->addWidget(note);
            }
        }
        return;
    }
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
    connect(m_trash, &QPushButton::clicked, this,
            [this] { m_state.duplicates().trashDuplicateExtras(m_state.duplicates().dupGroups()); });
    m_footerColumn->addWidget(m_trash, 0, Qt::AlignHCenter);
}

QString DuplicatesPanel::mergeNote() const
{
    return m_mergeNote ? m_mergeNote->text() : QString();
}

QMessageBox* DuplicatesPanel::openMergeAlert()
{
    const int64_t amount = dupSum(m_state.duplicates().dupMergeable());
    QMessageBox* box = Dialogs::makeConfirm(this, T::mergeAlertTitle(), T::mergeAlertText(),
                                            T::mergeAlertConfirm(amount), false);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::accepted, this, [this] {
        m_state.duplicates().mergeDuplicates(m_state.duplicates().dupMergeable());
    });
    return box;
}

void DuplicatesPanel::measureDownloads()
{
    QList<QString> paths;
    QList<int64_t> sizes;
    int lookAlikes = 0;
    for (const DuplicateGroup& g : m_state.duplicates().dupGroups()) {
        if (g.verified)
            continue;
        ++lookAlikes;
        for (FileNode* f : g.files) {
            paths.append(f->path());
            sizes.append(f->size);
        }
    }
    m_lookAlikesMeasured = lookAlikes;
    const int generation = ++m_measureGeneration;
    whenFinished(this, QtConcurrent::run([paths, sizes] {
                     int64_t sum = 0;
                     for (qsizetype i = 0; i < paths.size(); ++i)
                         if (CloudFiles::isOnlineOnly(paths.at(i)))
                             sum += sizes.at(i);
                     return sum;
                 }),
                 [this, generation](int64_t sum) {
                     if (generation != m_measureGeneration)
                         return;  // only the newest measurement is kept
                     m_toDownload = sum;
                     rebuildFooter();
                 });
}

// ---- One group's row ----

// One line that shortens its text (in the middle, or at the end) to the
// width the row gives it (not to a fixed width), so a wide panel shows the
// whole line and a narrow one an ellipsis, never a cut. The first `kept`
// characters (the words before a folder) are never shortened.
class DupRowFitLabel : public FittedLabel {
public:
    DupRowFitLabel(TextStyle style, QWidget* parent) : FittedLabel(style, Token::text2, parent) {}
    void setFullText(const QString& text, qsizetype kept = 0, Qt::TextElideMode mode = Qt::ElideMiddle)
    {
        m_full = text;
        const QString words = text.left(std::clamp<qsizetype>(kept, 0, text.size()));
        const QString rest = text.mid(words.size());
        setFit([words, rest, mode](const QFontMetrics& metrics, int width) {
            const int room = std::max(0, width - metrics.horizontalAdvance(words));
            return words + metrics.elidedText(rest, mode, room);
        });
    }
    QString fullText() const { return m_full; }
    QSize minimumSizeHint() const override { return {40, Label::minimumSizeHint().height()}; }
    QSize sizeHint() const override
    {
        return {fontMetrics().horizontalAdvance(m_full) + 1, Label::sizeHint().height()};
    }

private:
    QString m_full;
};

struct DuplicateGroupRow::Data {
    DuplicateGroup group;
    QList<QPushButton*> stars;
    QList<Label*> roles;
    QList<QPushButton*> actions;
    QString actionNote;
    DupRowFitLabel* name = nullptr;
    DupRowFitLabel* detail = nullptr;
    DupRowFitLabel* keeper = nullptr;
    QString keeperText;
    Label* gain = nullptr;
    QLabel* chevron = nullptr;
    FileIcon* icon = nullptr;
    const FileNode* iconNode = nullptr;
    QHBoxLayout* headerRow = nullptr;
    // What the open body was made for, the kept copy aside: a change of the
    // kept copy alone restyles the stars and roles in place.
    std::optional<size_t> bodyStamp;
};

DuplicateGroupRow::DuplicateGroupRow(AppState& state, const DuplicateGroup& group, bool cloud, bool open,
                                     QWidget* parent)
    : QWidget(parent), m_state(state), d(new Data), m_cloud(cloud), m_open(open)
{
    d->group = group;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Space::s10, Space::s10, Space::s10, Space::s10);
    column->setSpacing(Space::s6);
    m_header = new QPushButton(this);
    Style::setRole(m_header, Style::Role::Borderless);
    m_header->setFlat(true);
    d->headerRow = new QHBoxLayout(m_header);
    d->headerRow->setContentsMargins(0, 0, 0, 0);
    d->headerRow->setSpacing(Space::s8);
    d->chevron = new QLabel(m_header);
    d->chevron->setFixedSize(12, 12);
    d->headerRow->addWidget(d->chevron);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(1);
    d->name = new DupRowFitLabel(TextStyle::callout, m_header);
    d->name->setToken(Token::text);
    d->name->setTextStyle(TextStyle::callout, QFont::Medium);
    d->detail = new DupRowFitLabel(TextStyle::caption, m_header);
    d->keeper = new DupRowFitLabel(TextStyle::caption, m_header);
    for (Label* l : {static_cast<Label*>(d->name), static_cast<Label*>(d->detail), static_cast<Label*>(d->keeper)}) {
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        l->setMinimumWidth(40);
    }
    d->gain = new Label(QString(), TextStyle::caption, Token::green, m_header);
    // The gain beside the name only: the two lines below take the row's
    // whole width, so a folder isn't shortened beside empty space.
    auto* top = new QHBoxLayout;
    top->setSpacing(Space::s8);
    top->addWidget(d->name, 1);
    top->addWidget(d->gain, 0, Qt::AlignVCenter);
    lines->addLayout(top);
    lines->addWidget(d->detail);
    lines->addWidget(d->keeper);
    d->gain->setFont(Theme::digits(TextStyle::caption));
    d->gain->setAttribute(Qt::WA_TransparentForMouseEvents);
    d->chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_header, &QPushButton::clicked, this, [this] { setOpen(!m_open); });
    column->addWidget(m_header);
    m_body = new QWidget(this);
    column->addWidget(m_body);
    new QVBoxLayout(m_body);
    m_body->layout()->setContentsMargins(18, 0, 0, 0);
    m_body->layout()->setSpacing(Space::s6);
    // The icon sits before the three lines.
    d->icon = nullptr;
    d->headerRow->addLayout(lines, 1);
    setGroup(group);
}

DuplicateGroupRow::~DuplicateGroupRow()
{
    delete d;
}

void DuplicateGroupRow::setGroup(const DuplicateGroup& group)
{
    d->group = group;
    FileNode* keeper = group.keeper();
    if (!d->icon || d->iconNode != keeper) {
        delete d->icon;
        d->icon = new FileIcon(keeper, m_header);
        d->iconNode = keeper;
        d->icon->setFixedSize(20, 20);
        d->icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        d->headerRow->insertWidget(1, d->icon);
    }
    const QString keeperName = keeper ? keeper->name() : QString();
    d->name->setFullText(keeperName);
    d->name->setToolTip(keeperName);
    d->detail->setFullText(T::groupDetail(group), 0, Qt::ElideRight);
    d->detail->setToolTip(T::groupDetail(group));
    d->keeperText = keeper ? T::keeperLine(keeper->path()) : QString();
    // The words stay whole; only the folder is shortened when the row is narrow.
    d->keeper->setFullText(d->keeperText, d->keeperText.size() - (keeper ? T::folderOf(keeper->path()).size() : 0));
    d->keeper->setToolTip(d->keeperText);
    d->gain->setText(T::groupGain(group));
    d->gain->setToken(group.verified ? Token::green : Token::text2);
    Icons::bind(d->chevron, QStringLiteral("chevron.right"), 12, Token::text2);
    if (m_open)
        d->chevron->setPixmap(d->chevron->pixmap().transformed(QTransform().rotate(90)));
    m_header->setMinimumHeight(m_header->layout()->sizeHint().height());
    m_header->setAccessibleName(keeperName + QStringLiteral(", ") + T::groupDetail(group));
    rebuildBody();
}

void DuplicateGroupRow::setOpen(bool open)
{
    if (m_open == open)
        return;
    m_open = open;
    setGroup(d->group);
    Q_EMIT openChanged(open);
}

// What the body shows of its group but the kept copy.
static size_t duplicatesBodyStamp(const DuplicateGroup& g, bool cloud, bool comparing)
{
    size_t h = qHashMulti(0, g.size, g.reclaimable, g.canMerge, g.oneDrive, g.verified, cloud, comparing);
    for (const FileNode* f : g.files)
        h = qHashMulti(h, quintptr(f));
    return h;
}

void DuplicateGroupRow::styleCopy(int index)
{
    const bool kept = index == d->group.keeperIndex;
    QPushButton* star = d->stars.at(index);
    Icons::bind(star, kept ? QStringLiteral("star.fill") : QStringLiteral("star"), 14, kept ? Token::orange : Token::text2);
    star->setToolTip(kept ? QStringLiteral("This copy stays if you trash the others. (For “keep every file” it "
                                           "doesn't matter: all copies stay and are equal.)")
                          : QStringLiteral("Keep this copy instead when trashing the others"));
    star->setAccessibleName(kept ? QStringLiteral("Kept copy") : QStringLiteral("Keep this copy"));
    Label* role = d->roles.at(index);
    role->setText(kept ? QStringLiteral("stays") : QStringLiteral("goes to the Trash if you trash the others"));
    role->setToken(kept ? Token::orange : Token::text2);
}

void DuplicateGroupRow::rebuildBody()
{
    m_body->setVisible(m_open);
    const std::optional<size_t> stamp =
        m_open ? std::optional(duplicatesBodyStamp(d->group, m_cloud, m_state.duplicates().dupComparing().has_value()))
               : std::nullopt;
    if (stamp && stamp == d->bodyStamp) {
        for (int i = 0; i < d->stars.size(); ++i)
            styleCopy(i);
        return;
    }
    d->bodyStamp = stamp;
    auto* column = static_cast<QVBoxLayout*>(m_body->layout());
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* w = item->widget())
            dupDropWidget(w);
        else if (QLayout* l = item->layout()) {
            while (QLayoutItem* inner = l->takeAt(0)) {
                if (inner->widget())
                    dupDropWidget(inner->widget());
                delete inner;
            }
        }
        delete item;
    }
    d->stars.clear();
    d->roles.clear();
    d->actions.clear();
    d->actionNote.clear();
    if (!m_open)
        return;
    const DuplicateGroup& g = d->group;
    column->addWidget(new Label(QStringLiteral("Choose the copy to keep if you trash the others:"), TextStyle::caption,
                                Token::text2, m_body));
    for (int i = 0; i < g.files.size(); ++i) {
        FileNode* f = g.files.at(i);
        auto* line = new QWidget(m_body);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(Space::s6);
        auto* star = new QPushButton(line);
        Style::setRole(star, Style::Role::Borderless);
        star->setFixedSize(Height::rowIconWidth, Height::rowIconHeight);
        connect(star, &QPushButton::clicked, this, [this, i] { m_state.duplicates().setKeeper(d->group, i); });
        row->addWidget(star);
        d->stars.append(star);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        const QString folder = T::folderOf(f->path());
        auto* where = new Label(folder, TextStyle::caption, Token::text, line);
        where->setText(QFontMetrics(where->font()).elidedText(folder, Qt::ElideMiddle, 240));
        texts->addWidget(where);
        auto* role = new Label(QString(), TextStyle::caption2, Token::text2, line);
        texts->addWidget(role);
        d->roles.append(role);
        styleCopy(i);
        row->addLayout(texts, 1);
        auto* show = new QPushButton(line);
        Style::setRole(show, Style::Role::Borderless);
        Icons::bind(show, QStringLiteral("magnifyingglass"), 14, Token::text2);
        show->setToolTip(QStringLiteral("Show in Folder"));
        show->setAccessibleName(QStringLiteral("Show in Folder"));
        show->setFixedSize(Height::rowIconWidth, Height::rowIconHeight);
        connect(show, &QPushButton::clicked, this, [f] {
            if (!f->isSynthetic())
                FileManagerReveal::show(f->pathBytes());
        });
        row->addWidget(show);
        column->addWidget(line);
    }
    auto* actions = new QHBoxLayout;
    actions->setSpacing(Space::s14);
    if (g.verified) {
        if (!m_cloud) {
            if (g.canMerge) {
                auto* merge = dupLink(T::rowMerge(g.reclaimable), TextStyle::caption, m_body);
                merge->setToolTip(QStringLiteral("The copies stay where they are but share the same storage."));
                connect(merge, &QPushButton::clicked, this, [this] { m_state.duplicates().mergeDuplicates({d->group}); });
                actions->addWidget(merge);
                d->actions.append(merge);
            } else {
                d->actionNote = T::rowCannotMerge(g);
                // Wraps beside the link, so the link stays inside a narrow panel.
                auto* note = new Label(d->actionNote, TextStyle::caption, Token::text2, m_body);
                note->setWordWrap(true);
                actions->addWidget(note, 1);
            }
        }
        auto* trash = dupLink(QStringLiteral("Keep ★, trash the others"), TextStyle::caption, m_body);
        connect(trash, &QPushButton::clicked, this, [this] { m_state.duplicates().trashDuplicateExtras({d->group}); });
        actions->addWidget(trash);
        d->actions.append(trash);
    } else {
        auto* compare = dupLink(T::rowCompare(int(g.files.size())), TextStyle::caption, m_body);
        compare->setEnabled(!m_state.duplicates().dupComparing().has_value());
        connect(compare, &QPushButton::clicked, this, [this] { m_state.duplicates().compareDuplicates({d->group}); });
        actions->addWidget(compare);
        d->actions.append(compare);
    }
    actions->addStretch();
    column->addLayout(actions);
}

QPushButton* DuplicateGroupRow::star(int index) const
{
    return index >= 0 && index < d->stars.size() ? d->stars.at(index) : nullptr;
}

QString DuplicateGroupRow::copyRole(int index) const
{
    return index >= 0 && index < d->roles.size() ? d->roles.at(index)->text() : QString();
}

QString DuplicateGroupRow::headerName() const
{
    return d->name->toolTip();
}

QString DuplicateGroupRow::headerKeeperLine() const
{
    return d->keeperText;
}

QString DuplicateGroupRow::shownKeeperLine() const
{
    return d->keeper->text();
}

QList<QPushButton*> DuplicateGroupRow::actions() const
{
    return d->actions;
}

QString DuplicateGroupRow::actionNote() const
{
    return d->actionNote;
}

void DuplicateGroupRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::inkFrame());
    p.drawRoundedRect(QRectF(rect()), Radius::control, Radius::control);
}

}  // namespace korvane
