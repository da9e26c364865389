/*
 * Builds the rows for installed apps and for app leftovers, and the eliding label both use for
 * names and paths. An app row is laid out once from its item and passes removal to the caller's
 * callback. A leftover row is tied to the shared set of ticked leftovers: a click writes to the
 * set, and syncTick() reads the set back into the checkbox without triggering another write. Its
 * file list is built up front and shown or hidden by setOpen().
 */
#include "views/apps/AppRows.h"

#include "model/apps/AppsState.h"
#include "model/scan/Fmt.h"
#include "model/state/AppState.h"
#include "platform/FileManagerReveal.h"
#include "views/apps/AppsPanelRules.h"
#include "views/shell/SmallViews.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Paint.h"
#include "views/style/Style.h"
#include "views/style/Theme.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace R = AppsPanelRules;

namespace {
double appRowNow()
{
    return double(QDateTime::currentSecsSinceEpoch());
}

Label* appSizeLabel(int64_t bytes, QWidget* parent)
{
    auto* l = new Label(Fmt::bytes(bytes), TextStyle::callout, Token::text2, parent);
    l->setFont(Theme::digits(TextStyle::callout));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}
}  // namespace

ElidedLabel::ElidedLabel(const QString& text, TextStyle style, Token token, QWidget* parent, Qt::TextElideMode mode)
    : QLabel(parent), m_mode(mode)
{
    // The font must be in place before the text, because the fitting measures with the label's
    // current font.
    setFont(Theme::font(style));
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Theme::color(token));
    setPalette(pal);
    setFullText(text);
}

// Also the way to refit after a font change, since changing the font does not cut the text anew.
void ElidedLabel::setFullText(const QString& text)
{
    m_full = text;
    setToolTip(text);
    refit();
}

QSize ElidedLabel::minimumSizeHint() const
{
    // A plain label would demand room for its current text and stop the row from shrinking. A
    // small fixed minimum lets the layout narrow it, and the resize then cuts the text to fit.
    return {Space::s24, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    refit();
}

void ElidedLabel::refit()
{
    // Starts from the full text each time, so the label can grow back after being narrowed.
    setText(fontMetrics().elidedText(m_full, m_mode, std::max(0, width())));
}

// ---- App row ----

QPixmap AppRow::iconFor(const InstalledApp& app, int px)
{
    // Tries the app's own icon first: a leading slash means an image file, any other non-empty
    // value a theme icon name. A missing file or unknown name leaves the icon null and falls
    // through to the generic one.
    QIcon icon;
    if (app.icon.startsWith(QLatin1Char('/')))
        icon = QFileInfo(app.icon).isFile() ? QIcon(app.icon) : QIcon();
    else if (!app.icon.isEmpty())
        icon = QIcon::fromTheme(app.icon);
    if (!icon.isNull())
        return icon.pixmap(px, px);
    // No icon of its own: the desktop's generic app icon, not the folder
    // or file it is installed as.
    icon = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    if (!icon.isNull())
        return icon.pixmap(px, px);
    // Last resort when the icon theme lacks the generic icon too.
    return FileIcon::pixmap(app.node, px);
}

AppRow::AppRow(AppState& state, const InstalledApp& item, bool marked, std::function<void()> onRemove, QWidget* parent)
    : QWidget(parent), m_state(state), m_item(item), m_marked(marked)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Space::s8, Space::s8, Space::s8, Space::s8);
    row->setSpacing(Space::s10);
    auto* icon = new QLabel(this);
    icon->setFixedSize(30, 30);
    icon->setPixmap(iconFor(m_item, 30));
    row->addWidget(icon, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(Space::s2);
    auto* first = new QHBoxLayout;
    first->setSpacing(Space::s6);
    auto* name = new ElidedLabel(m_item.name, TextStyle::callout, Token::text, this);
    name->setFont(Theme::font(TextStyle::callout, QFont::Medium));
    // Set again because the medium weight has other widths than the font the constructor measured
    // with.
    name->setFullText(m_item.name);
    first->addWidget(name, 1);
    first->addWidget(appSizeLabel(m_item.size(), this));
    column->addLayout(first);

    auto* second = new QHBoxLayout;
    second->setSpacing(Space::s6);
    // One reading of the clock serves both the wording and the colour, so the two cannot disagree
    // at a boundary.
    const double now = appRowNow();
    auto* opened = new Label(R::opened(m_item.lastUsed(), now), TextStyle::caption,
                             R::openedIsOld(m_item.lastUsed(), now) ? Token::orange : Token::text2, this);
    opened->setObjectName(QStringLiteral("opened"));
    second->addWidget(opened, 0, Qt::AlignTop);
    if (!m_item.files.isEmpty()) {
        second->addWidget(new Label(QStringLiteral("·"), TextStyle::caption, Token::text2, this), 0, Qt::AlignTop);
        // What it keeps is worth reading whole: it wraps rather than being cut.
        auto* keeps = new Label(R::keepsLine(m_item), TextStyle::caption, Token::text2, this);
        keeps->setObjectName(QStringLiteral("keeps"));
        keeps->setWordWrap(true);
        second->addWidget(keeps, 1);
    } else {
        // Without the files line nothing else takes up the spare width, so the stretch keeps the
        // opened text at the left.
        second->addStretch(1);
    }
    column->addLayout(second);

    auto* third = new QHBoxLayout;
    third->setSpacing(Space::s12);
    m_remove = captionLink(QStringLiteral("Remove…"), this);
    connect(m_remove, &QPushButton::clicked, this, [onRemove] {
        // The callback may be empty, and calling an empty std::function throws.
        if (onRemove)
            onRemove();
    });
    third->addWidget(m_remove);
    auto* show = captionLink(QStringLiteral("Show in Folder"), this);
    connect(show, &QPushButton::clicked, this, [this] {
        // Does nothing without a node or for a synthetic one.
        if (m_item.node && !m_item.node->isSynthetic())
            FileManagerReveal::show(m_item.node->pathBytes());
    });
    third->addWidget(show);
    third->addStretch(1);
    column->addLayout(third);
    row->addLayout(column, 1);
}

QString AppRow::openedText() const
{
    // Worked out afresh at each call, whereas the label keeps the wording from when the row was
    // built.
    return R::opened(m_item.lastUsed(), appRowNow());
}

void AppRow::paintEvent(QPaintEvent*)
{
    if (!m_marked)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = Theme::color(Token::accent);
    fill.setAlphaF(0.1);
    QColor edge = Theme::color(Token::accent);
    edge.setAlphaF(0.6);
    // The half-pixel inset keeps the edge inside the widget and centres a thin line on the pixels:
    // a row 300 wide is outlined from 0.5 to 299.5.
    Paint::roundedRect(&p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius::control, fill, edge);
}

// ---- Leftover row ----

LeftoverRow::LeftoverRow(AppState& state, const AppLeftover& item, QWidget* parent)
    : QWidget(parent), m_state(state), m_item(item)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Space::s8, Space::s8, Space::s8, Space::s8);
    row->setSpacing(Space::s8);
    m_tick = new QCheckBox(this);
    m_tick->setAccessibleName(m_item.name());
    auto* tickBox = new QVBoxLayout;
    tickBox->setContentsMargins(0, Space::s2, 0, 0);
    tickBox->addWidget(m_tick);
    tickBox->addStretch(1);
    row->addLayout(tickBox);
    // Takes the initial state from the shared set before the handler is connected, so building a
    // row does not count as the person ticking it.
    syncTick();
    connect(m_tick, &QCheckBox::toggled, this, [this](bool on) {
        // Changes a copy and puts the whole set back through set(), leaving the ticks of other
        // rows as they were. Entries are keyed by bundleID, not by row.
        QSet<QString> ticked = m_state.apps().appLeftoverSelected();
        if (on)
            ticked.insert(m_item.bundleID);
        else
            ticked.remove(m_item.bundleID);
        m_state.apps().appLeftoverSelected.set(ticked);
    });
    auto* symbol = new QLabel(this);
    symbol->setFixedWidth(24);
    Icons::bind(symbol, QStringLiteral("app.dashed"), Theme::font(TextStyle::title2).pixelSize(), Token::text2);
    row->addWidget(symbol, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(Space::s2);
    auto* first = new QHBoxLayout;
    first->setSpacing(Space::s6);
    auto* name = new ElidedLabel(m_item.name(), TextStyle::callout, Token::text, this);
    name->setFont(Theme::font(TextStyle::callout, QFont::Medium));
    name->setFullText(m_item.name());
    first->addWidget(name, 1);
    first->addWidget(appSizeLabel(m_item.size(), this));
    column->addLayout(first);
    // The id and a sentence: wrapped whole, never cut in the middle of the sentence.
    auto* id = new Label(R::leftoverIDLine(m_item), TextStyle::caption, Token::text2, this);
    id->setObjectName(QStringLiteral("leftoverIDLine"));
    id->setWordWrap(true);
    column->addWidget(id);
    // The path labels below are created without a style or colour, so they borrow this palette to
    // match the caption text.
    QPalette pal = id->palette();
    pal.setColor(QPalette::WindowText, Theme::color(Token::text2));
    m_filesButton = captionLink(R::leftoverFilesLine(m_item), this);
    connect(m_filesButton, &QPushButton::clicked, this, [this] { setOpen(!m_open); });
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_filesButton);
    buttonRow->addStretch(1);
    column->addLayout(buttonRow);

    m_fileList = new QWidget(this);
    auto* files = new QVBoxLayout(m_fileList);
    files->setContentsMargins(0, 0, 0, 0);
    files->setSpacing(Space::s2);
    for (const AppFile& f : m_item.files) {
        auto* line = new QHBoxLayout;
        line->setSpacing(Space::s6);
        auto* path = new ElidedLabel(m_fileList);
        // Font before text here as well, so the path is measured in the caption font.
        path->setFont(Theme::font(TextStyle::caption));
        path->setPalette(pal);
        path->setFullText(Fmt::tilde(f.path));
        line->addWidget(path, 1);
        // A file without a node counts as 0 bytes, and its "Show" button does nothing.
        auto* size = new Label(Fmt::bytes(f.node ? f.node->size : 0), TextStyle::caption, Token::text2, m_fileList);
        size->setFont(Theme::digits(TextStyle::caption));
        line->addWidget(size);
        auto* show = captionLink(QStringLiteral("Show"), m_fileList);
        // Copies the pointer out, because f refers to the loop's current element and is gone by
        // the time of the click.
        FileNode* node = f.node;
        connect(show, &QPushButton::clicked, this, [this, node] {
            if (node)
                m_state.reveal(node);
        });
        line->addWidget(show);
        files->addLayout(line);
    }
    // Starts closed, matching the files line shown on the button.
    m_fileList->setVisible(false);
    column->addWidget(m_fileList);
    row->addLayout(column, 1);
}

void LeftoverRow::setOpen(bool open)
{
    m_open = open;
    m_fileList->setVisible(open);
    // Open, the button offers to hide the files; closed, it returns to the line describing them.
    m_filesButton->setText(open ? QStringLiteral("Hide files") : R::leftoverFilesLine(m_item));
}

// Brings the checkbox in line with the shared set, for use after the set was changed from
// elsewhere.
void LeftoverRow::syncTick()
{
    const bool on = m_state.apps().appLeftoverSelected().contains(m_item.bundleID);
    if (m_tick->isChecked() != on) {
        // With signals blocked, setChecked() does not reach the toggled handler, which would write
        // the set again in answer to a change that came from it.
        const QSignalBlocker block(m_tick);
        m_tick->setChecked(on);
    }
}

}  // namespace korvane
