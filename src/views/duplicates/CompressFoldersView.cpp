#include "views/duplicates/CompressFoldersView.h"

#include "model/advisor/AdvisorState.h"
#include "model/duplicates/DuplicatesState.h"
#include "model/duplicates/FolderCompressor.h"
#include "model/jobs/Job.h"
#include "model/scan/Fmt.h"
#include "model/shrink/ShrinkState.h"
#include "model/state/AppState.h"
#include "views/duplicates/DuplicatesTexts.h"
#include "views/jobs/ActivityModel.h"
#include "views/jobs/JobFooter.h"
#include "views/shell/SelectAllToggle.h"
#include "views/shell/SmallViews.h"
#include "views/style/Dialogs.h"
#include "views/style/Divider.h"
#include "views/style/Icons.h"
#include "views/style/EmptyState.h"
#include "views/style/Label.h"
#include "views/style/LazyRows.h"
#include "views/style/Spinner.h"
#include "views/style/Style.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvane {

namespace T = DuplicatesTexts;

namespace {

QList<CompressFolder> compressTicked(const AppState& state)
{
    QList<CompressFolder> out;
    const QSet<QUuid> ticks = state.shrink().compressSelected();
    for (const CompressFolder& f : state.shrink().compressItems())
        if (ticks.contains(f.id))
            out.append(f);
    return out;
}

int64_t compressSaving(const QList<CompressFolder>& folders)
{
    int64_t sum = 0;
    for (const CompressFolder& f : folders)
        sum += f.expectedSaving();
    return sum;
}

// The explanation box: faint ink, radius 10.
class CompressNote : public QWidget {
public:
    explicit CompressNote(QWidget* parent) : QWidget(parent)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(Space::s10, Space::s10, Space::s10, Space::s10);
        row->setSpacing(Space::s8);
        auto* icon = new QLabel(this);
        Icons::bind(icon, QStringLiteral("archivebox"), 14, Token::text2);
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* text = new Label(
            QStringLiteral("Lossless: every file stays byte-for-byte the same. Text, code, documents and apps usually "
                           "get 30–60% smaller; photos, videos and zips are skipped because they're compressed "
                           "already. A file that's edited later is simply stored uncompressed again."),
            TextStyle::caption, Token::text, this);
        text->setWordWrap(true);
        row->addWidget(text, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::inkFrame());
        p.drawRoundedRect(QRectF(rect()), Radius::group, Radius::group);
    }
};

}  // namespace

// ---- One folder ----

CompressRow::CompressRow(AppState& state, const CompressFolder& item, QWidget* parent)
    : QWidget(parent), m_state(state), m_id(item.id), m_node(item.node)
{
    m_tint = new HoverTint(state, item.node, 0.1, Radius::control, this);
    m_tint->lower();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Space::s8, Space::s8, Space::s8, Space::s8);
    row->setSpacing(Space::s8);
    m_tick = new QCheckBox(this);
    m_tick->setAccessibleName(item.node->name());
    connect(m_tick, &QCheckBox::clicked, this, [this](bool on) {
        m_state.shrink().compressSelected.update([&](QSet<QUuid>& ids) {
            if (on)
                ids.insert(m_id);
            else
                ids.remove(m_id);
        });
    });
    row->addWidget(m_tick, 0, Qt::AlignTop);
    auto* icon = new FileIcon(item.node, this);
    icon->setFixedSize(22, 22);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* top = new QHBoxLayout;
    auto* name = new Label(item.node->name(), TextStyle::callout, Token::text, this);
    name->setTextStyle(TextStyle::callout, QFont::Medium);
    name->setMinimumWidth(40);
    top->addWidget(name, 1);
    top->addSpacing(Space::s6);
    auto* size = new Label(Fmt::bytes(item.node->size), TextStyle::callout, Token::text2, this);
    size->setFont(Theme::digits(TextStyle::callout));
    top->addWidget(size);
    column->addLayout(top);
    m_changed = new Label(T::folderChanged(item.lastChanged, double(QDateTime::currentSecsSinceEpoch()),
                                           item.expectedSaving()),
                          TextStyle::caption, Token::green, this);
    column->addWidget(m_changed);
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(Space::s12);
    m_parent = new Label(T::folderOf(item.node->path()), TextStyle::caption, Token::text2, this);
    m_parent->setMinimumWidth(40);
    bottom->addWidget(m_parent, 1);
    auto* show = new QPushButton(QStringLiteral("Show"), this);
    Style::setRole(show, Style::Role::Link);
    show->setFont(Theme::font(TextStyle::caption));
    connect(show, &QPushButton::clicked, this, [this] { m_state.reveal(m_node); });
    bottom->addWidget(show);
    m_keep = new QPushButton(QStringLiteral("Leave as it is"), this);
    Style::setRole(m_keep, Style::Role::Link);
    m_keep->setFont(Theme::font(TextStyle::caption));
    m_keep->setToolTip(QStringLiteral("Takes it off this list for good. Korvane won't offer to compress or clean it "
                                      "again. Undo in Settings › Rules."));
    // A keep rule: the folder leaves this list and the ticks at once, and no
    // later search, cleanup or shrink offers it again.
    connect(m_keep, &QPushButton::clicked, this, [this] { m_state.advisor().keep(m_node, m_node->name()); });
    bottom->addWidget(m_keep);
    column->addLayout(bottom);
    row->addLayout(column, 1);
    refreshTick();
}

void CompressRow::refreshTick()
{
    m_tick->setChecked(m_state.shrink().compressSelected().contains(m_id));
}

QString CompressRow::changedLine() const
{
    return m_changed->text();
}

QString CompressRow::parentLine() const
{
    return m_parent->text();
}

void CompressRow::enterEvent(QEnterEvent*)
{
    m_state.hovered.set(m_node);
}

void CompressRow::resizeEvent(QResizeEvent*)
{
    m_tint->setGeometry(rect());
}

void CompressRow::leaveEvent(QEvent*)
{
    // A row entered in between keeps its highlight.
    if (m_state.hovered() == m_node)
        m_state.hovered.set(nullptr);
}

// ---- The tab ----

CompressFoldersView::CompressFoldersView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QWidget(this);
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(Space::s16, 0, Space::s16, Space::s16);
    headerColumn->setSpacing(Space::s8);
    headerColumn->addWidget(new CompressNote(header));
    m_searching = new QWidget(header);
    auto* searchingRow = new QHBoxLayout(m_searching);
    searchingRow->setContentsMargins(0, 0, 0, 0);
    searchingRow->setSpacing(Space::s6);
    searchingRow->addWidget(new Spinner(12, m_searching));
    searchingRow->addWidget(new Label(QStringLiteral("Looking for old folders…"), TextStyle::caption, Token::text2,
                                      m_searching));
    searchingRow->addStretch();
    headerColumn->addWidget(m_searching);
    auto* summaryRow = new QHBoxLayout;
    m_summary = new Label(QString(), TextStyle::caption, Token::text2, header);
    m_summary->setWordWrap(true);  // beside "Select all" in a narrow panel
    summaryRow->addWidget(m_summary, 1);
    m_selectAll = new SelectAllToggle(0, 0, [this](bool on) {
        m_state.shrink().compressSelected.update([&](QSet<QUuid>& ids) {
            for (const CompressFolder& f : m_state.shrink().compressItems()) {
                if (on)
                    ids.insert(f.id);
                else
                    ids.remove(f.id);
            }
        });
    }, header);
    summaryRow->addWidget(m_selectAll);
    headerColumn->addLayout(summaryRow);
    column->addWidget(header);
    column->addWidget(hairline(this));

    m_listHost = new QWidget(this);
    auto* listColumn = new QVBoxLayout(m_listHost);
    listColumn->setContentsMargins(0, 0, 0, 0);
    m_listText = new EmptyState(QString(), QString(), QString(), m_listHost);
    listColumn->addWidget(m_listText, 1);
    m_scroll = new QScrollArea(m_listHost);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* inner = new QWidget(m_scroll);
    m_rowsColumn = new QVBoxLayout(inner);
    m_rowsColumn->setContentsMargins(Space::s10, Space::s10, Space::s10, Space::s10);
    m_rowsColumn->setSpacing(2);
    m_rowsColumn->addStretch();
    m_scroll->setWidget(inner);
    makeRowList();
    listColumn->addWidget(m_scroll, 1);
    column->addWidget(m_listHost, 1);
    m_footerLine = hairline(this);
    column->addWidget(m_footerLine);
    m_footer = new QWidget(this);
    m_footerColumn = new QVBoxLayout(m_footer);
    m_footerColumn->setContentsMargins(Space::s14, Space::s14, Space::s14, Space::s14);
    m_footerColumn->setSpacing(Space::s8);
    column->addWidget(m_footer);

    connect(&state, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        ShrinkState& s = m_state.shrink();
        if (which == &s.compressItems || which == &m_state.root) {
            rebuildList();
            rebuild();
        } else if (which == &s.compressSelected) {
            for (QWidget* r : m_rows->rows())
                static_cast<CompressRow*>(r)->refreshTick();
            rebuild();
        } else if (which == &s.shrinkChecking || which == &m_state.jobs) {
            rebuild();
        }
    });
    rebuildList();
    rebuild();
}

void CompressFoldersView::rebuild()
{
    const ShrinkState& s = m_state.shrink();
    const QList<CompressFolder> items = s.compressItems();
    const QList<CompressFolder> ticked = compressTicked(m_state);
    m_searching->setVisible(s.shrinkChecking() && items.isEmpty());
    m_summary->setText(T::foldersSummary(int(items.size()), compressSaving(items)));
    m_selectAll->setCounts(int(items.size()), int(ticked.size()));
    // Nothing listed: the empty state says so alone, without a count of no
    // folders or a button that could never turn on.
    m_summary->setVisible(!items.isEmpty());
    m_selectAll->setVisible(!items.isEmpty());
    if (m_checkedRoot != m_state.root()) {
        m_checkedRoot = m_state.root();
        m_canCompress = !m_state.root() || FolderCompressor::availableFor(m_state.root());
    }
    const bool empty = items.isEmpty();
    m_listText->setVisible(empty);
    m_scroll->setVisible(!empty);
    if (empty) {
        m_listText->setText(!m_canCompress && !s.shrinkChecking() ? T::foldersUnavailable()
                                                                  : T::foldersEmpty(s.shrinkChecking()));
        // The folder symbol once there is an answer; none over "Still looking…".
        m_listText->setSymbol(s.shrinkChecking() ? QString() : QStringLiteral("archivebox"));
    }
    rebuildFooter();
}

CompressFoldersView::~CompressFoldersView() = default;

// Rows: those of folders gone go, the rest stay in the list's order and
// only those whose folder changed are made anew. A row that goes while its
// own button ("Leave as it is") is still delivering its click is freed
// later, not now.
void CompressFoldersView::rebuildList()
{
    m_items = m_state.shrink().compressItems();
    QList<QString> keys;
    keys.reserve(m_items.size());
    for (const CompressFolder& f : std::as_const(m_items))
        keys.append(f.id.toString(QUuid::WithoutBraces));
    m_rows->setKeys(std::move(keys), LazyRows::wanted(m_scroll, kMinRowHeight));
}

// What a row shows of its folder: a row is made anew only when this changed.
static size_t compressRowStamp(const CompressFolder& f)
{
    return qHashMulti(0, quintptr(f.node), f.node ? f.node->size : 0, f.compressible, f.lastChanged);
}

// The rows are made as they scroll into view and kept while their folder is listed.
void CompressFoldersView::makeRowList()
{
    LazyRows::Hooks hooks;
    hooks.make = [this](int i) -> QWidget* { return new CompressRow(m_state, m_items.at(i), m_scroll->widget()); };
    hooks.stamp = [this](int i) { return compressRowStamp(m_items.at(i)); };
    m_rows = std::make_unique<LazyRows>(m_rowsColumn, 0, std::move(hooks));
    LazyRows::follow(m_scroll, this, [this] { m_rows->grow(LazyRows::wanted(m_scroll, kMinRowHeight)); });
}

CompressRow* CompressFoldersView::row(const QUuid& id) const
{
    return static_cast<CompressRow*>(m_rows->rowAt(m_rows->indexOf(id.toString(QUuid::WithoutBraces))));
}

int CompressFoldersView::rowCount() const
{
    return m_rows->made();
}

int CompressFoldersView::rowConstructions() const
{
    return m_rows->constructions();
}

int CompressFoldersView::rowUpdates() const
{
    return m_rows->updates();
}

void CompressFoldersView::rebuildFooter()
{
    while (QLayoutItem* item = m_footerColumn->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    m_button = nullptr;
    if (const auto job = activity::runningJob(m_state.jobs(), Job::Area::compress())) {
        m_footer->setVisible(true);
        m_footerLine->setVisible(true);
        m_footerColumn->addWidget(new JobFooter(m_state, *job, m_footer));
        return;
    }
    const bool listed = !m_state.shrink().compressItems().isEmpty();
    m_footer->setVisible(listed);
    m_footerLine->setVisible(listed);
    if (!listed)
        return;
    const QList<CompressFolder> ticked = compressTicked(m_state);
    m_button = new QPushButton(m_footer);
    Style::setRole(m_button, Style::Role::Primary, Token::green);
    Style::setSize(m_button, Style::Size::Large);
    auto* column = new QVBoxLayout(m_button);
    column->setContentsMargins(Space::s8, Space::s6, Space::s8, Space::s6);
    column->setSpacing(1);
    auto* top = new Label(T::foldersButton(int(ticked.size()), compressSaving(ticked)), TextStyle::headline,
                          Token::onFill, m_button);
    top->setAlignment(Qt::AlignHCenter);
    top->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(top);
    m_button->setAccessibleName(top->text());
    if (!ticked.isEmpty()) {
        auto* sub = new Label(QStringLiteral("nothing is deleted"), TextStyle::caption2, Token::onFill, m_button);
        sub->setAlignment(Qt::AlignHCenter);
        sub->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(sub);
    }
    m_button->setMinimumHeight(column->sizeHint().height());
    m_button->setEnabled(!ticked.isEmpty());
    connect(m_button, &QPushButton::clicked, this, [this] { openAlert()->open(); });
    m_footerColumn->addWidget(m_button);
}

QMessageBox* CompressFoldersView::openAlert()
{
    const QList<CompressFolder> ticked = compressTicked(m_state);
    QMessageBox* box = Dialogs::makeConfirm(this, T::foldersAlertTitle(int(ticked.size())), T::foldersAlertText(),
                                            QStringLiteral("Compress"), false);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::accepted, this, [this, ticked] { m_state.duplicates().compress(ticked); });
    return box;
}

QString CompressFoldersView::summary() const
{
    return m_summary->text();
}

QString CompressFoldersView::listText() const
{
    return m_listText->isVisibleTo(const_cast<CompressFoldersView*>(this)) ? m_listText->textLabel()->text()
                                                                           : QString();
}

bool CompressFoldersView::summaryShown() const
{
    return m_summary->isVisibleTo(this);
}

bool CompressFoldersView::searchingLineShown() const
{
    return m_searching->isVisibleTo(const_cast<CompressFoldersView*>(this));
}

}  // namespace korvane
