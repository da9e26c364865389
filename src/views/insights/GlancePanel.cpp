/*
 * Builds the scrolling overview from the insights state: a category bar with its legend, then the
 * tips, an error or a waiting row, and a footer. A change of one of the watched state values asks
 * for a rebuild, which empties the column and makes its widgets anew, so a tip row works out its
 * state just once, while it is built. Clicks do not alter the rows; they call into the app state,
 * and the rows follow with the next rebuild. Painting, height and tooltips of the bar share the
 * same width and column calculations and must stay in step.
 */
#include "views/insights/GlancePanel.h"

#include "model/advisor/AdvisorState.h"
#include "model/advisor/AppFinder.h"
#include "model/apps/AppsState.h"
#include "model/guards/GrowthCheck.h"
#include "model/insights/InsightsState.h"
#include "model/scan/FileNode.h"
#include "model/scan/Fmt.h"
#include "model/state/AppState.h"
#include "views/AISettingsLink.h"
#include "views/insights/GlanceModel.h"
#include "views/insights/InsightsWidgets.h"
#include "views/insights/MailAccountLinesModel.h"
#include "views/style/Divider.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Paint.h"
#include "views/style/Spinner.h"
#include "views/style/Style.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolTip>
#include <QVBoxLayout>

namespace korvane {

namespace {
constexpr int kBarHeight = 14;
// The least width a legend column starts from: a bar 340 wide begins with two columns, one of 339
// with a single column.
constexpr int kLegendColumn = 170;
constexpr int kDot = 8;

bool glanceBackendWorks(AppState& app)
{
    return !app.aiUnavailable();
}
}  // namespace

// ---- CategoryBar ----

CategoryBar::CategoryBar(QList<Insights::Category> categories, QWidget* parent)
    : QWidget(parent), m_categories(std::move(categories))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setMouseTracking(true);
}

// The two greys have fixed values here. Every other hue is cast by number, so Insights::Hue and
// CategoryHue must keep the same numeric values for the hues they share.
QColor CategoryBar::colorOf(Insights::Hue hue)
{
    switch (hue) {
    case Insights::Hue::HiddenGrey:
        return QColor::fromRgbF(0.45f, 0.45f, 0.45f);
    case Insights::Hue::OtherGrey:
        return QColor::fromRgbF(0.6f, 0.6f, 0.6f);
    default:
        return Theme::category(CategoryHue(int(hue)));
    }
}

// Measured from the current width on each call. Painting and the tooltip both use it, so the area
// that answers the mouse matches the segment that was drawn.
QList<double> CategoryBar::segmentWidths() const
{
    QList<int64_t> sizes;
    for (const auto& c : m_categories)
        sizes.append(c.size);
    return GlanceModel::segmentWidths(sizes, width());
}

int CategoryBar::columns(int width) const
{
    // As many columns as the width holds, but fewer when an entry's name
    // would have to be shortened in them (a scroll bar taking a few pixels
    // must not turn "Your projects & other files" into "Your project…").
    const QFontMetrics name(Theme::font(TextStyle::caption));
    const QFontMetrics digits(Theme::digits(TextStyle::caption));
    int widest = 0;
    for (const auto& c : m_categories)
        widest = std::max(widest, kDot + Space::s6 + name.horizontalAdvance(c.name) + Space::s6
                                      + digits.horizontalAdvance(Fmt::bytes(c.size)) + Space::s4);
    // A width under 170 would give 0 columns, hence the lower bound of 1. At 340 the first try is
    // 2 columns of 170; if the widest entry needs 180 it drops to 1. A single column is kept even
    // when it is too narrow, and the name is then shortened while painting.
    int cols = std::max(1, width / kLegendColumn);
    while (cols > 1 && width / cols < widest)
        --cols;
    return cols;
}

int CategoryBar::heightForWidth(int width) const
{
    // Rounds up, so 5 categories in 2 columns give (5 + 2 - 1) / 2 = 3 rows. With no categories
    // this is 0 and the height is that of the bar alone. The gaps added below must match the row
    // positions in paintEvent(), or the last legend row would be cut off.
    const int rows = (int(m_categories.size()) + columns(width) - 1) / columns(width);
    const int line = QFontMetrics(Theme::font(TextStyle::caption)).height();
    return kBarHeight + (rows > 0 ? Space::s8 + rows * line + (rows - 1) * Space::s4 : 0);
}

QSize CategoryBar::sizeHint() const
{
    return {340, heightForWidth(340)};
}

void CategoryBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, width(), kBarHeight), 4, 4);
    p.save();
    // The segments are plain rectangles, so the clip gives the bar its round ends. It also cuts
    // what runs past the right edge when the minimum widths and gaps add up to more than the bar.
    // The restore() after the loop lifts it again, or the legend below would not be drawn.
    p.setClipPath(clip);
    const QList<double> widths = segmentWidths();
    double x = 0;
    for (int i = 0; i < m_categories.size(); ++i) {
        p.fillRect(QRectF(x, 0, widths[i], kBarHeight), colorOf(m_categories[i].color));
        // The extra pixel is the gap between segments; event() has to step by the same amount.
        x += widths[i] + 1;
    }
    p.restore();

    const int cols = columns(width());
    // Whole pixels only: 341 in 2 columns gives 170 each, and the pixel left over stays empty at
    // the right edge.
    const int colWidth = width() / cols;
    const QFont caption = Theme::font(TextStyle::caption);
    const QFont digits = Theme::digits(TextStyle::caption);
    const int line = QFontMetrics(caption).height();
    for (int i = 0; i < m_categories.size(); ++i) {
        const auto& c = m_categories[i];
        // Entries fill a row from left to right before the next one starts: with 2 columns, entry
        // 3 lands in column 1 of row 1, both counted from 0.
        const int left = (i % cols) * colWidth;
        const int top = kBarHeight + Space::s8 + (i / cols) * (line + Space::s4);
        p.setPen(Qt::NoPen);
        p.setBrush(colorOf(c.color));
        p.drawEllipse(QRectF(left, top + (line - kDot) / 2.0, kDot, kDot));
        p.setFont(caption);
        p.setPen(Theme::color(Token::text));
        // The size always shows in full; a long name gives way.
        const QString size = Fmt::bytes(c.size);
        const int nameX = left + kDot + Space::s6;
        // What is left for the name once the dot, the size text and the gaps are taken off.
        // columns() adds up the same parts, so a name is shortened only when a single column is
        // still too narrow.
        const int room = left + colWidth - nameX - QFontMetrics(digits).horizontalAdvance(size) - Space::s6 - Space::s4;
        // A very narrow column can make the room negative, so it is held at 0. The middle is cut
        // out, which keeps the start and the end of the name readable.
        const QString name = QFontMetrics(caption).elidedText(c.name, Qt::ElideMiddle, std::max(0, room));
        p.drawText(QRect(nameX, top, colWidth, line), Qt::AlignLeft | Qt::AlignVCenter, name);
        p.setFont(digits);
        p.setPen(Theme::color(Token::text2));
        // Measured from the shortened name, so the size follows right behind the text as drawn and
        // is not aligned to the column's edge.
        const int sizeX = nameX + QFontMetrics(caption).horizontalAdvance(name) + Space::s6;
        p.drawText(QRect(sizeX, top, std::max(0, left + colWidth - sizeX), line), Qt::AlignLeft | Qt::AlignVCenter, size);
    }
}

// Answers tooltips for the coloured bar only, since the legend below already spells out names and
// sizes. All other events go on to QWidget.
bool CategoryBar::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (help->pos().y() <= kBarHeight) {
            const QList<double> widths = segmentWidths();
            double x = 0;
            for (int i = 0; i < m_categories.size(); ++i) {
                // The gap pixel belongs to the segment on its left, so the ranges join without
                // holes. With widths 50 and 30 the first covers 0 up to but not including 51, the
                // second 51 up to 82.
                if (help->pos().x() >= x && help->pos().x() < x + widths[i] + 1) {
                    QToolTip::showText(help->globalPos(),
                                       m_categories[i].name + QStringLiteral(": ") + Fmt::bytes(m_categories[i].size),
                                       this);
                    return true;
                }
                x += widths[i] + 1;
            }
        }
        QToolTip::hideText();
        // Off the segments an old tip is hidden and the event is ignored, so that Qt can offer it
        // to the parent widget.
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

// ---- Mail account lines ----

MailAccountLinesView::MailAccountLinesView(const FileNode* folder, QWidget* parent) : QWidget(parent)
{
    const QList<MailAccountLine> lines = mailAccountLines(folder);
    m_lines = int(lines.size());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, Space::s2, 0, 0);
    column->setSpacing(Space::s2);
    for (const MailAccountLine& l : lines) {
        auto* row = new QHBoxLayout;
        row->setSpacing(Space::s6);
        row->addWidget(InsightsWidgets::symbol(l.symbol, 12, Token::text, this));
        auto* title = new Label(QString(), TextStyle::caption, Token::text, this);
        // Shortened to 220 pixels at most, so a long account title leaves room for the details
        // beside it. The tooltip holds it in full.
        title->setText(QFontMetrics(title->font()).elidedText(l.title, Qt::ElideMiddle, 220));
        title->setToolTip(l.title);
        row->addWidget(title);
        row->addWidget(new Label(l.details, TextStyle::caption, Token::text2, this));
        row->addStretch(1);
        column->addLayout(row);
    }
    // A hidden widget takes no room in its layout, so a folder without mail accounts leaves no
    // empty strip in the tip.
    setVisible(!lines.isEmpty());
}

// ---- TipRow ----

TipRow::TipRow(AppState& app, const Insights::Tip& tip, const QList<FileNode*>& top, const QList<int64_t>& sizes,
               QWidget* parent)
    : QWidget(parent), m_app(app), m_tip(tip), m_top(top), m_sizes(sizes)
{
    build();
}

// Read back from the buttons in the order they were made, so it covers the links added by
// addTipAction() and the "Undo" of a kept tip.
QStringList TipRow::actionTexts() const
{
    QStringList out;
    for (const QPushButton* b : m_actions)
        out.append(b->text());
    return out;
}

void TipRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A handled tip gets half the ink of an open one, so that it steps back behind those still to
    // do.
    Paint::roundedRect(&p, rect(), Radius::group, Theme::ink(m_state == State::Open ? 0.04 : 0.02));
}

// Decides the state first, because the icon, the title's look and the choice of content below all
// depend on it. It adds a layout and child widgets without removing old ones, so it must run just
// once per row.
void TipRow::build()
{
    InsightsState& insights = m_app.insights();
    FileNode* folder = GlanceModel::tipFolder(m_tip.ref, m_top);
    const std::optional<int64_t> freed =
        GlanceModel::tipFreed(m_tip.ref, m_top, m_sizes, [this](const FileNode* n) { return m_app.isInTree(n); });
    // Done is tested before Kept, so a kept folder that was cleaned up still shows as done. A ref
    // outside the list gives a null folder and no freed size, which leaves the tip open.
    if (freed)
        m_state = State::Done;
    else if (folder && insights.keepRuleFor(folder))
        m_state = State::Kept;

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Space::s12, Space::s12, Space::s12, Space::s12);
    row->setSpacing(Space::s12);
    addIcon(row);

    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    row->addLayout(column, 1);
    const bool handled = m_state != State::Open;
    auto* title = new Label(m_tip.title, TextStyle::headline, handled ? Token::text2 : Token::text, this);
    title->setWordWrap(true);
    if (handled) {
        QFont f = title->font();
        f.setStrikeOut(true);
        title->setFont(f);
    }
    column->addWidget(title);

    // Uses the freed size only. The folder may have left the tree by now, so neither its name nor
    // its size is read here, and the row gets no actions.
    if (m_state == State::Done) {
        column->addWidget(new Label(QStringLiteral("Done. ") + Fmt::bytes(*freed) + QStringLiteral(" cleaned up."),
                                    TextStyle::callout, Token::green, this));
        return;
    }
    // This state is set only after a null check, so addKeptLine() can use the folder's name
    // without one of its own.
    if (m_state == State::Kept) {
        addKeptLine(column, folder);
        return;
    }
    addOpenText(column, folder);
}

// The tip's symbol, or the mark of how it was handled.
void TipRow::addIcon(QHBoxLayout* row)
{
    QString icon = m_tip.symbol;
    Token iconToken = Token::accent;
    if (m_state == State::Done) {
        icon = QStringLiteral("checkmark.circle.fill");
        iconToken = Token::green;
    } else if (m_state == State::Kept) {
        icon = QStringLiteral("hand.raised.fill");
        iconToken = Token::text2;
    }
    auto* iconBox = new QWidget(this);
    // One width for every icon keeps the titles of all rows on the same left edge. The stretch
    // below holds the icon at the top beside a tall text.
    iconBox->setFixedWidth(26);
    auto* iconColumn = new QVBoxLayout(iconBox);
    iconColumn->setContentsMargins(0, 0, 0, 0);
    iconColumn->addWidget(InsightsWidgets::symbol(icon, 18, iconToken, iconBox), 0, Qt::AlignHCenter);
    iconColumn->addStretch(1);
    row->addWidget(iconBox);
}

// What the person chose, with "Undo".
void TipRow::addKeptLine(QVBoxLayout* column, FileNode* folder)
{
    auto* line = new QHBoxLayout;
    line->setSpacing(Space::s10);
    auto* text = new Label(QStringLiteral("You chose to keep ") + folder->name()
                               + QStringLiteral(". Korvane won't suggest it again."),
                           TextStyle::callout, Token::text2, this);
    text->setWordWrap(true);
    line->addWidget(text, 1);
    QPushButton* undo = InsightsWidgets::link(QStringLiteral("Undo"), TextStyle::callout, this);
    // The row itself stays as it is after the click. It loses its kept look when the panel
    // rebuilds, as it does on a change of the advisor's userRules.
    connect(undo, &QPushButton::clicked, this, [this, folder] { m_app.insights().undoKeep(folder); });
    m_actions.append(undo);
    line->addWidget(undo, 0, Qt::AlignTop);
    column->addLayout(line);
}

// An action link, noted for actionTexts().
QPushButton* TipRow::addTipAction(QHBoxLayout* into, const QString& label, const QString& help)
{
    QPushButton* b = InsightsWidgets::link(label, TextStyle::callout, this);
    b->setToolTip(help);
    into->addWidget(b);
    m_actions.append(b);
    return b;
}

// An open tip: its text and the actions that fit its folder.
void TipRow::addOpenText(QVBoxLayout* column, FileNode* folder)
{
    InsightsState& insights = m_app.insights();
    auto* text = new Label(m_tip.text, TextStyle::callout, Token::text2, this);
    text->setWordWrap(true);
    column->addWidget(text);
    // A missing app name becomes an empty string, and one made of blanks is trimmed to one, so
    // neither is looked up and no "Open" link appears.
    const QString appName = m_tip.open_app.value_or(QString()).trimmed();
    const bool appFound = !appName.isEmpty() && AppFinder::url(appName).has_value();
    // Looks the app up again at the time of the click, as it may have been moved or removed since
    // the row was built. If it is gone, nothing happens.
    auto openApp = [this, appName] {
        if (const auto found = AppFinder::find(appName))
            AppFinder::open(*found);
    };
    // Without a folder there is nothing to show, keep or clean up, so opening the app is the only
    // action that can be offered.
    if (!folder) {
        if (appFound) {
            auto* line = new QHBoxLayout;
            connect(addTipAction(line, QStringLiteral("Open ") + appName, QString()), &QPushButton::clicked, this, openApp);
            line->addStretch(1);
            column->addLayout(line);
        }
        return;
    }
    column->addWidget(new MailAccountLinesView(folder, this));
    auto* actions = new QHBoxLayout;
    actions->setSpacing(Space::s14);
    const FileNode* bundle = Insights::appBundle(folder);
    // The Apps link needs a scanned root and an app bundle for this folder. On top of that, either
    // /Applications is found in the tree, or the bundle sits directly in a folder named exactly
    // "app".
    const bool appsHere = m_app.root() && bundle
        && (GrowthCheck::lookup(QStringLiteral("/Applications"), m_app.root())
            || (bundle->parent && bundle->parent->name() == QLatin1String("app")));
    if (appsHere) {
        QPushButton* b = addTipAction(actions, QStringLiteral("Remove in Apps"),
                                   QStringLiteral("The Apps tab removes it together with its settings, caches and leftovers"));
        connect(b, &QPushButton::clicked, this, [this, bundle] { m_app.apps().showInApps(const_cast<FileNode*>(bundle)); });
    } else if (const std::optional<Suggestion> s = insights.cleanUpItem(folder)) {
        // The count goes into the label only; the click always focuses the one item held in s.
        const int n = int(insights.cleanUpItems(folder).size());
        QPushButton* b = addTipAction(actions, GlanceModel::cleanUpLabel(n),
                                   QStringLiteral("Each item is listed on its own there. Korvane removes only what you "
                                                  "tick; the folder itself stays."));
        // The item is captured by value, so the click does not depend on the suggestions still
        // being the same. The tab is set only when it differs, and before the focus and the
        // reveal, so those apply with Clean Up already in front.
        connect(b, &QPushButton::clicked, this, [this, s] {
            if (m_app.panelTab() != PanelTab::Cleanup)
                m_app.panelTab.set(PanelTab::Cleanup);
            m_app.listFocus.set(s->id);
            m_app.reveal(s->node);
        });
    } else if (std::any_of(insights.bigItems().begin(), insights.bigItems().end(),
                           [folder](const BigItem& b) { return b.node == folder; })) {
        QPushButton* b = addTipAction(actions, QStringLiteral("Show in Worth a Look"), QString());
        connect(b, &QPushButton::clicked, this, [this, folder] {
            if (m_app.panelTab() != PanelTab::BigOld)
                m_app.panelTab.set(PanelTab::BigOld);
            m_app.reveal(folder);
        });
    }
    if (appFound)
        connect(addTipAction(actions, QStringLiteral("Open ") + appName, QString()), &QPushButton::clicked, this, openApp);
    connect(addTipAction(actions, QStringLiteral("Show in chart"), folder->name() + QStringLiteral(", ") + Fmt::bytes(folder->size)),
            &QPushButton::clicked, this, [this, folder] { m_app.reveal(folder); });
    connect(addTipAction(actions, QStringLiteral("Always keep"),
                      QStringLiteral("Korvane will never suggest or check ") + folder->name()
                          + QStringLiteral(" again. Undo anytime here or in Settings › Rules.")),
            &QPushButton::clicked, this, [this, folder] { m_app.insights().keep(folder, folder->name()); });
    actions->addStretch(1);
    column->addLayout(actions);
}

// ---- GlancePanel ----

GlancePanel::GlancePanel(AppState& app, QWidget* parent) : QWidget(parent), m_app(app)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(Space::s16, Space::s12, Space::s16, Space::s12);
    auto* title = new Label(QStringLiteral("At a glance"), TextStyle::title2, Token::text, this);
    title->setTextStyle(TextStyle::title2, QFont::Bold);
    header->addWidget(title);
    header->addStretch(1);
    m_askAgain = new QPushButton(QStringLiteral("Ask Again"), this);
    Style::setRole(m_askAgain, Style::Role::Secondary);
    Style::setSize(m_askAgain, Style::Size::Small);
    Icons::bind(m_askAgain, QStringLiteral("arrow.clockwise"), 14, Token::text);
    m_askAgain->setToolTip(QStringLiteral("Have the AI look at your computer again"));
    connect(m_askAgain, &QPushButton::clicked, this, [this] { m_app.insights().loadInsights(); });
    header->addWidget(m_askAgain);
    outer->addLayout(header);
    outer->addWidget(hairline(this));

    auto* scroll = new QScrollArea(this);
    // Lets the content take the width of the view, so long texts wrap there, which is why no
    // horizontal scroll bar is needed.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget(scroll);
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(Space::s16, Space::s16, Space::s16, Space::s16);
    m_column->setSpacing(Space::s16);
    scroll->setWidget(m_content);
    outer->addWidget(scroll, 1);

    // Changes go through this helper and not straight to rebuild(), since several of the watched
    // values can change in one go.
    m_rebuild = std::make_unique<InsightsWidgets::Coalesced>(this, [this] { rebuild(); });
    InsightsState& part = m_app.insights();
    // The signal reports every state value by its address, so unrelated changes are dropped by
    // comparing pointers. The tree and root matter because a tip can become done, userRules
    // because it can become kept, and bigItems because of the link to Worth a Look. A new value
    // read in rebuild() or TipRow belongs in this list, or the panel would go on showing the old
    // one.
    connect(&m_app, &StateNotifier::changed, this, [this, &part](const StateValueBase* which) {
        if (which == &part.insights || which == &part.insightsLoading || which == &part.insightsError
            || which == &part.bigItems || which == &m_app.advisor().aiRunning || which == &m_app.treeVersion
            || which == &m_app.advisor().userRules || which == &m_app.root)
            m_rebuild->request();
    });
    // Fills the panel at once, so it has content before the first change is reported.
    rebuild();
}

// Defined here, where InsightsWidgets::Coalesced is a complete type, as destroying m_rebuild
// requires.
GlancePanel::~GlancePanel() = default;

QList<TipRow*> GlancePanel::tipRows() const
{
    QList<TipRow*> out;
    for (TipRow* r : m_content->findChildren<TipRow*>()) {
        // isHidden() is false for a row that is merely inside a panel not on screen, so the rows
        // are found even when the panel itself is not shown.
        if (!r->isHidden())
            out.append(r);
    }
    return out;
}

// Collects labels at any depth below m_content, so the texts of tips, mail accounts and the footer
// are included. The title "At a glance" and the button texts are not.
QString GlancePanel::bodyText() const
{
    QStringList texts;
    for (const Label* l : m_content->findChildren<Label*>()) {
        if (!l->isHidden() && !l->text().isEmpty())
            texts.append(l->text());
    }
    return texts.join(QLatin1Char('\n'));
}

void GlancePanel::rebuild()
{
    // Everything below only appends to the column, so without this the old body and footer would
    // stay above the new ones.
    InsightsWidgets::clear(m_column);
    const InsightsState& part = m_app.insights();
    const std::optional<Insights>& summary = part.insights();
    GlanceModel::BodyFacts facts;
    facts.hasInsights = summary.has_value();
    facts.hasOverview = summary && summary->overview;
    facts.hasError = part.insightsError().has_value();
    facts.loading = part.insightsLoading();
    facts.aiRunning = m_app.advisor().aiRunning();
    facts.backendWorks = glanceBackendWorks(m_app);
    m_askAgain->setVisible(GlanceModel::askAgainShown(facts));

    auto waitingRow = [this](const QString& text) {
        auto* row = new QHBoxLayout;
        row->setSpacing(Space::s8);
        row->addWidget(new Spinner(12, m_content), 0, Qt::AlignTop);
        auto* label = new Label(text, TextStyle::body, Token::text2, m_content);
        label->setWordWrap(true);
        row->addWidget(label, 1);
        m_column->addLayout(row);
    };
    // AddingUp is the one case without insights. body() returns the others only after hasInsights
    // was found true, so they can use summary without a check; a new case that reads it must keep
    // to that order.
    switch (GlanceModel::body(facts)) {
    case GlanceModel::Body::AddingUp:
        waitingRow(QStringLiteral("Adding things up…"));
        break;
    case GlanceModel::Body::Overview: {
        m_column->addWidget(new CategoryBar(summary->categories, m_content));
        auto* headline = new Label(summary->overview->headline, TextStyle::title3, Token::text, m_content);
        headline->setWordWrap(true);
        m_column->addWidget(headline);
        // Each tip gets the folders and the sizes from the same insights, because its ref is an
        // index into both lists.
        for (const Insights::Tip& tip : summary->overview->tips)
            m_column->addWidget(new TipRow(m_app, tip, summary->top, summary->topSizes, m_content));
        break;
    }
    case GlanceModel::Body::Error: {
        m_column->addWidget(new CategoryBar(summary->categories, m_content));
        // The error can be read directly, as body() picks this case only when one is set. It also
        // means that there is no overview, which would have been shown in its place.
        auto* error = new Label(QStringLiteral("The AI overview didn't work: ") + *part.insightsError(),
                                TextStyle::callout, Token::orange, m_content);
        error->setWordWrap(true);
        m_column->addWidget(error);
        // What fixes a failed overview is in the AI settings; offer the way there.
        QPushButton* settings = InsightsWidgets::link(QStringLiteral("AI settings\u2026"), TextStyle::callout, m_content);
        settings->setObjectName(QStringLiteral("aiSettings"));
        connect(settings, &QPushButton::clicked, this, [] {
            openAISettings();
        });
        m_column->addWidget(settings, 0, Qt::AlignLeft);
        break;
    }
    case GlanceModel::Body::Waiting:
        m_column->addWidget(new CategoryBar(summary->categories, m_content));
        waitingRow(GlanceModel::waitingText(facts.loading));
        break;
    // No overview, no error and nothing under way: the bar stands alone, as a spinner would
    // promise something that is not coming.
    case GlanceModel::Body::Nothing:
        m_column->addWidget(new CategoryBar(summary->categories, m_content));
        break;
    }

    // Comes after the switch, so the footer stands under every body, the waiting ones included.
    auto* footer = new QHBoxLayout;
    auto* privacy = new Label(QStringLiteral("Uses file names and sizes only, never what's inside your files."),
                              TextStyle::caption, Token::text3, m_content);
    privacy->setWordWrap(true);
    footer->addWidget(privacy, 1);
    QPushButton* feedback = InsightsWidgets::link(QStringLiteral("Send feedback"), TextStyle::caption, m_content);
    feedback->setToolTip(QStringLiteral("Something missing, broken or confusing? Tell the person who makes Korvane."));
    connect(feedback, &QPushButton::clicked, this, [this] { m_app.showFeedback.set(true); });
    footer->addWidget(feedback, 0, Qt::AlignTop);
    m_column->addLayout(footer);
    // Takes up the spare height, which keeps a short body at the top and not spread over the view.
    m_column->addStretch(1);
}

}  // namespace korvane
