/*
 * Builds the sheet that asks which files of one app go along with it, then hands the answer to the
 * apps state. m_skip holds the paths that are not ticked; each tick box edits it and calls
 * refresh, which works out the button's text and enablement again. A timer and the cleaning flag
 * call refresh too, since a running app or a busy Trash blocks the button. A click passes the app
 * and its chosen files to uninstall and closes the sheet.
 */
#include "views/apps/UninstallSheet.h"

#include "model/apps/AppsState.h"
#include "model/scan/Fmt.h"
#include "model/state/AppState.h"
#include "model/trash/TrashState.h"
#include "views/apps/AppRows.h"
#include "views/apps/AppsPanelRules.h"
#include "views/shell/SmallViews.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane {

namespace R = AppsPanelRules;

namespace {
constexpr int kUninstallWidth = 500;
constexpr int kUninstallListMax = 300;
// How often the open-app test is repeated while the sheet shows.
constexpr int kRunningCheckMs = 1500;

QWidget* sheetSymbolLine(const QString& symbol, const QString& text, Token token, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Space::s6);
    auto* icon = new QLabel(w);
    // Sized like the text, and aligned to the top so it stays beside the first line when the text
    // wraps.
    Icons::bind(icon, symbol, Theme::font(TextStyle::callout).pixelSize(), token);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* label = new Label(text, TextStyle::callout, token, w);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    return w;
}

Label* sheetDigits(int64_t bytes, QWidget* parent)
{
    auto* l = new Label(Fmt::bytes(bytes), TextStyle::callout, Token::text2, parent);
    l->setFont(Theme::digits(TextStyle::callout));
    return l;
}
}  // namespace

UninstallSheet::UninstallSheet(AppState& state, const InstalledApp& target, QWidget* parent)
    : Sheet(parent, kUninstallWidth), m_state(state), m_target(target), m_skip(R::initialSkip(target))
{
    setWindowTitle(R::sheetTitle(m_target));
    QVBoxLayout* body = this->body();
    body->setSpacing(Space::s12);

    auto* header = new QHBoxLayout;
    header->setSpacing(Space::s10);
    auto* icon = new QLabel(this);
    icon->setFixedSize(40, 40);
    icon->setPixmap(AppRow::iconFor(m_target, 40));
    header->addWidget(icon, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(Space::s2);
    auto* title = new Label(R::sheetTitle(m_target), TextStyle::title3, Token::text, this);
    title->setTextStyle(TextStyle::title3, QFont::DemiBold);
    titles->addWidget(title);
    auto* subtitle = new Label(R::sheetSubtitle(m_target), TextStyle::caption, Token::text2, this);
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    body->addLayout(header);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(kUninstallListMax);
    scroll->viewport()->setAutoFillBackground(false);  // the sheet's own surface shows through
    auto* listHost = new QWidget(scroll);
    auto* list = new QVBoxLayout(listHost);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(Space::s6);
    // A package is not removed from here, so it gets a command in place of the app's own row. This
    // matches total, which leaves its size out.
    if (m_target.kind == AppKind::Package) {
        auto* text = new Label(R::packageText(m_target), TextStyle::callout, Token::text, listHost);
        text->setWordWrap(true);
        list->addWidget(text);
        list->addWidget(new CommandBox(R::packageCommand(m_target), listHost));
    } else {
        auto* appRow = new QHBoxLayout;
        appRow->setSpacing(Space::s6);
        // The app itself always goes: a ticked box that can't be unticked,
        // the same box and indent as the rows below.
        auto* check = new QCheckBox(listHost);
        check->setObjectName(QStringLiteral("appItself"));
        check->setChecked(true);
        check->setEnabled(false);
        check->setAccessibleName(m_target.name + QStringLiteral(" (the app)"));
        appRow->addWidget(check, 0, Qt::AlignTop);
        appRow->addWidget(new Label(m_target.name + QStringLiteral(" (the app)"), TextStyle::callout, Token::text, listHost), 1);
        appRow->addWidget(sheetDigits(m_target.ownSize(), listHost));
        list->addLayout(appRow);
    }
    for (const AppFile& f : m_target.files) {
        auto* line = new QHBoxLayout;
        line->setSpacing(Space::s6);
        auto* tick = new QCheckBox(listHost);
        tick->setAccessibleName(f.kind + QStringLiteral(" ") + Fmt::tilde(f.path));
        // Set before the connect below: a toggle signal here would call refresh while m_running
        // and m_remove are not made yet.
        tick->setChecked(!m_skip.contains(f.path));
        const QString path = f.path;
        // m_skip is edited first and refresh comes after, as the button's size and enablement are
        // worked out from it.
        connect(tick, &QCheckBox::toggled, this, [this, path](bool on) {
            if (on)
                m_skip.remove(path);
            else
                m_skip.insert(path);
            refresh();
        });
        m_ticks.append(tick);
        line->addWidget(tick, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(Space::s2 / 2);
        texts->addWidget(new Label(f.kind, TextStyle::callout, Token::text, listHost));
        auto* where = new ElidedLabel(listHost);
        where->setFont(Theme::font(TextStyle::caption));
        QPalette pal = where->palette();
        pal.setColor(QPalette::WindowText, Theme::color(Token::text2));
        where->setPalette(pal);
        where->setFullText(Fmt::tilde(f.path));
        texts->addWidget(where);
        line->addLayout(texts, 1);
        // A missing node shows as 0, just as total counts it.
        line->addWidget(sheetDigits(f.node ? f.node->size : 0, listHost), 0, Qt::AlignTop);
        list->addLayout(line);
    }
    if (m_target.files.isEmpty())
        list->addWidget(new Label(QStringLiteral("No other files found for it."), TextStyle::caption, Token::text2, listHost));
    list->addStretch(1);
    scroll->setWidget(listHost);
    // Has to follow setWidget, which turns the fill on.
    listHost->setAutoFillBackground(false);
    body->addWidget(scroll);

    const QString note = R::dataNote(m_target);
    // holdsSecrets is asked again because the note alone doesn't tell which of its two texts it
    // is.
    if (R::holdsSecrets(m_target.name, m_target.bundleID)) {
        body->addWidget(sheetSymbolLine(QStringLiteral("key.fill"), note, Token::orange, this));
    } else if (!note.isEmpty()) {
        auto* l = new Label(note, TextStyle::caption, Token::text2, this);
        l->setWordWrap(true);
        body->addWidget(l);
    }
    // Made for every app and shown or hidden by refresh, so the warning can come and go while the
    // sheet is open.
    m_running = sheetSymbolLine(QStringLiteral("exclamationmark.triangle.fill"), R::runningText(m_target), Token::orange, this);
    body->addWidget(m_running);

    addCancel(QStringLiteral("Cancel"));
    m_remove = setPrimary(R::buttonLabel(m_target, m_skip), true);
    // The chosen files are worked out at the click, from the ticks as they are then. The uninstall
    // call comes before accept, which closes the sheet.
    connect(m_remove, &QPushButton::clicked, this, [this] {
        m_state.apps().uninstall(m_target, R::chosen(m_target, m_skip));
        accept();
    });
    // Of the state's changes only cleaning matters here, as the button is blocked while it is
    // true.
    connect(&m_state, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        if (which == &m_state.trash().cleaning)
            refresh();
    });
    // The app can be opened or quit outside this program at any time, so its running state is
    // asked for again on a timer. As a child of the sheet, the timer ends with it.
    auto* timer = new QTimer(this);
    timer->setInterval(kRunningCheckMs);
    connect(timer, &QTimer::timeout, this, &UninstallSheet::refresh);
    timer->start();
    // Comes last, since refresh needs both m_running and m_remove.
    refresh();
}

// Runs after a toggle, a timer tick or a cleaning change. It sets the warning and the button from
// the current values and remembers nothing, so extra calls do no harm.
void UninstallSheet::refresh()
{
    const bool running = m_state.apps().isRunning(m_target);
    m_running->setVisible(running);
    m_remove->setText(R::buttonLabel(m_target, m_skip));
    m_remove->setEnabled(R::buttonEnabled(m_target, m_skip, running, m_state.trash().cleaning()));
}

}  // namespace korvane
