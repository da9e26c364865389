/*
 * Shows one add-on, or one example that can be installed, as a scrolling page. setSource() hands
 * the add-on to the model; when the model reports a change, or the log of the shown add-on
 * changes, rebuild() throws the content away and makes it anew from the model. Widgets inside the
 * content therefore live until the next rebuild at most, and what has to last longer, such as
 * which sections are open, is kept in the page. The buttons act through the model, the add-on host
 * or a sheet.
 */
#include "views/addons/AddonPage.h"

#include "model/addons/AddonHost.h"
#include "model/state/AppState.h"
#include "platform/PrivateFiles.h"
#include "views/AISettingsLink.h"
#include "views/addons/AddonPageModel.h"
#include "views/addons/AddonTexts.h"
#include "views/addons/EditInClaudeCodeSheet.h"
#include "views/addons/MakeAddonSheet.h"
#include "views/addons/RiskBadge.h"
#include "views/style/Card.h"
#include "views/style/Dialogs.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Spinner.h"
#include "views/style/Style.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr int kPageWidthMargin = 24;

// Names, descriptions and AI answers pass through here, so the format is fixed to plain text: a
// name such as "<b>x</b>" appears with its tags.
Label* pageText(const QString& text, TextStyle style, Token token, QWidget* parent, bool wrap = true)
{
    auto* l = new Label(text, style, token, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(wrap);
    return l;
}

// Puts an icon in front of a widget that is already made. `text` may have been created under
// another parent; it is moved into the new row, which owns it from then on. The icon is aligned to
// the top so that it stays beside the first line when the text wraps.
QWidget* pageSymbolLine(const QString& symbol, int px, Token symbolToken, QWidget* text, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(Space::s6);
    auto* icon = new QLabel(w);
    Icons::bind(icon, symbol, px, symbolToken);
    h->addWidget(icon, 0, Qt::AlignTop);
    text->setParent(w);
    h->addWidget(text, 1);
    return w;
}

QPlainTextEdit* pageCodeBox(const QString& text, TextStyle size, QWidget* parent, bool wrap)
{
    auto* box = new QPlainTextEdit(parent);
    box->setPlainText(text);
    box->setReadOnly(true);
    box->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(Theme::font(size).pixelSize());
    box->setFont(mono);
    // The height follows the number of lines, held between 2 and 24, plus 16 pixels. One line gets
    // room for 2, ten lines for 10, and 300 lines for 24 with the rest reached by scrolling.
    // Blocks are the text's own lines, so a line that wraps still counts once.
    const int lines = std::min(int(box->document()->blockCount()), 24);
    box->setFixedHeight(box->fontMetrics().lineSpacing() * std::max(lines, 2) + 16);
    return box;
}

// Sets the arrow for the starting state only; disclosure() connects the button and changes the
// arrow on later clicks.
QToolButton* pageDisclosure(const QString& text, bool open, QWidget* parent)
{
    auto* t = new QToolButton(parent);
    t->setText(text);
    t->setCheckable(true);
    t->setChecked(open);
    t->setAutoRaise(true);
    t->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    t->setFont(Theme::font(TextStyle::headline));
    t->setIcon(Icons::icon((open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right")), 12, Token::text2));
    return t;
}

}  // namespace

AddonPage::AddonPage(AppState& app, std::function<void(const QString&)> select, QWidget* parent)
    : QScrollArea(parent), m_app(app), m_select(std::move(select))
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    m_model = new AddonPageModel(app.addons(), this);
    // The two questions are replaceable functions, so a caller can supply answers without a dialog
    // opening. These are the defaults.
    askTurnOn = [this](const AddonTexts::TurnOnAlert& alert) {
        return Dialogs::confirm(this, alert.title, alert.message, alert.confirm, alert.destructive);
    };
    askExportPath = [this](const QString& proposed) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Export"), proposed,
                                            QStringLiteral("Korvane add-on (*.korvane-addon)"));
    };
    connect(m_model, &AddonPageModel::changed, this, &AddonPage::rebuild);
    // The signal names the add-on whose log changed. Without the comparison, activity in any other
    // add-on would rebuild this page too.
    connect(&app.addons(), &AddonHost::logsChanged, this, [this](const QString& id) {
        if (id == m_model->source().id)
            rebuild();
    });
}

void AddonPage::setSource(const Addon& source, bool isExample)
{
    m_model->setSource(source, isExample);
}

void AddonPage::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    m_model->setShown(true);
}

void AddonPage::hideEvent(QHideEvent* event)
{
    QScrollArea::hideEvent(event);
    // Minimising the window also sends a hide event, but isVisible() stays true then, and the
    // model goes on treating the page as shown.
    if (!isVisible())
        m_model->setShown(false);
}

// Tells the model directly that the page counts as shown or hidden, without a show or hide event.
void AddonPage::setShownForReview(bool shown)
{
    m_model->setShown(shown);
}

void AddonPage::rebuild()
{
    // Read before the content is taken out, because the scroll bar loses its range with it.
    const int scroll = verticalScrollBar() ? verticalScrollBar()->value() : 0;
    // The old content may hold the button whose click asked for this.
    if (QWidget* old = takeWidget()) {
        // takeWidget() hands ownership to the caller, so the old content must be deleted here.
        // deleteLater() puts that off until control is back in the event loop, after the running
        // click handler has finished.
        old->hide();
        old->deleteLater();
    }
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(kPageWidthMargin, kPageWidthMargin, kPageWidthMargin, kPageWidthMargin);
    column->setSpacing(Space::s20);
    column->addWidget(header(m_content));
    column->addWidget(reviewCard(m_content));
    column->addWidget(permissionList(m_content));
    column->addWidget(codeSection(m_content));
    if (!m_app.addons().log(m_model->source().id).isEmpty())
        column->addWidget(logSection(m_content));
    // An example isn't installed yet, so there is nothing to change, export or delete; the header
    // offers "Install" instead.
    if (!m_model->isExample())
        column->addWidget(actionRow(m_content));
    column->addStretch(1);
    setWidget(m_content);
    // The new content has no final height until it is laid out, and a scroll bar cuts a value down
    // to its current range. Setting the position right away could therefore land at the top, so it
    // waits for the next turn of the event loop. If the new page is shorter, the position ends at
    // its bottom.
    QTimer::singleShot(0, this, [this, scroll] { verticalScrollBar()->setValue(scroll); });
}

QWidget* AddonPage::header(QWidget* parent)
{
    const Addon addon = m_model->addon();
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    auto* v = new QVBoxLayout();
    v->setSpacing(Space::s4);
    auto* name = pageText(addon.name, TextStyle::largeTitle, Token::text, w);
    name->setTextStyle(TextStyle::largeTitle, QFont::Bold);
    v->addWidget(name);
    v->addWidget(pageText(addon.description, TextStyle::body, Token::text2, w));
    v->addWidget(pageText(AddonTexts::byline(addon), TextStyle::caption, Token::text3, w));
    h->addLayout(v, 1);
    // The previous check box goes away with the old content. An example has no switch, so the
    // pointer must not keep the old address.
    m_switch = nullptr;
    if (m_model->isExample()) {
        auto* install = new QPushButton(QStringLiteral("Install"), w);
        Style::setRole(install, Style::Role::Primary);
        connect(install, &QPushButton::clicked, this, [this] {
            // The id of the installed add-on goes to the callback given to the constructor, so its
            // owner can select it. The callback may be empty.
            const QString id = m_model->installExample();
            if (m_select)
                m_select(id);
        });
        h->addWidget(install, 0, Qt::AlignTop);
    } else {
        m_switch = new QCheckBox(QStringLiteral("On"), w);
        // Set before the signal is connected, so that showing the stored flag doesn't run
        // switchToggled() on every rebuild.
        m_switch->setChecked(addon.enabled);
        connect(m_switch, &QCheckBox::toggled, this, &AddonPage::switchToggled);
        h->addWidget(m_switch, 0, Qt::AlignTop);
    }
    return w;
}

void AddonPage::switchToggled(bool on)
{
    // Turning off needs no question.
    if (!on) {
        m_model->turnOff();
        return;
    }
    // Turning on always asks first; meanwhile the switch shows the stored flag.
    {
        // The click has already flipped the box, so it is set back before the question. Without
        // the blocker, going from on to off would emit toggled(false) and run the turnOff() branch
        // above. After a "no" the box already shows the right state.
        const QSignalBlocker blocker(m_switch);
        m_switch->setChecked(m_model->addon().enabled);
    }
    const AddonTexts::TurnOnAlert alert = AddonTexts::turnOnAlert(m_model->addon());
    // An unset askTurnOn counts as a "no", so the add-on is not enabled without an answer.
    if (askTurnOn && askTurnOn(alert))
        m_model->confirmTurnOn();
}

// The tint and the badge come from the add-on's own risk() and appear in every review state, even
// before there is an AI text. The model's review state decides just the part below the heading.
QWidget* AddonPage::reviewCard(QWidget* parent)
{
    const Addon addon = m_model->addon();
    const Token hue = RiskBadge::hue(addon.risk());
    auto* card = new Card(parent);
    card->setTinted(hue);
    card->setContentsMargins(Space::s16, Space::s14, Space::s16, Space::s14);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Space::s8);
    auto* top = new QHBoxLayout();
    top->addWidget(pageSymbolLine(QStringLiteral("sparkles"), 16, Token::text,
                                  pageText(QStringLiteral("In plain words"), TextStyle::headline, Token::text, card, false),
                                  card));
    top->addStretch(1);
    top->addWidget(new RiskBadge(addon.risk(), false, card));
    v->addLayout(top);

    switch (m_model->reviewState()) {
    case AddonPageModel::ReviewState::Reviewing: {
        auto* row = new QHBoxLayout();
        row->setSpacing(Space::s8);
        row->addWidget(new Spinner(12, card));
        row->addWidget(pageText(QStringLiteral("AI is reading the code\u2026"), TextStyle::body, Token::text2, card));
        row->addStretch(1);
        v->addLayout(row);
        break;
    }
    case AddonPageModel::ReviewState::Current: {
        // This state requires that the add-on has a review, as it is read without a test. The
        // reference points into the local copy `addon`, so that copy must stay alive until the
        // texts are made.
        const AddonReview& r = *addon.review;
        v->addWidget(pageText(r.summary, TextStyle::body, Token::text, card));
        for (const QString& item : r.does)
            v->addWidget(pageText(QStringLiteral("\u2022 ") + item, TextStyle::body, Token::text, card));
        if (!r.touches.isEmpty())
            v->addWidget(pageText(QStringLiteral("Touches: ") + r.touches.join(QStringLiteral(", ")), TextStyle::body,
                                  Token::text2, card));
        v->addWidget(pageText(r.riskReason, TextStyle::body, hue, card));
        // Shown in red in addition to the risk reason, because a mismatch matters even when the
        // risk hue is a mild one.
        if (!r.matchesDescription) {
            auto* warning = pageText(QStringLiteral("Careful: the code does more than its description says."),
                                     TextStyle::body, Token::red, card);
            warning->setTextStyle(TextStyle::body, QFont::DemiBold);
            v->addWidget(pageSymbolLine(QStringLiteral("exclamationmark.triangle.fill"), 14, Token::red, warning, card));
        }
        break;
    }
    case AddonPageModel::ReviewState::Failed: {
        // Without an error text, the sentence ends after its fixed part.
        v->addWidget(pageText(QStringLiteral("The AI couldn't explain it: ") + m_model->reviewError().value_or(QString()),
                              TextStyle::body, Token::orange, card));
        auto* row = new QHBoxLayout();
        row->setSpacing(Space::s12);
        auto* again = new QPushButton(QStringLiteral("Try again"), card);
        Style::setRole(again, Style::Role::Secondary);
        connect(again, &QPushButton::clicked, this, [this] { m_model->explain(); });
        row->addWidget(again);
        // What fixes a failed review (no AI chosen, a refused key) is in the
        // AI settings; offer the way there.
        row->addWidget(aiSettingsLink(card, false));
        row->addStretch(1);
        v->addLayout(row);
        break;
    }
    // There is no review and none is running. The button makes the same explain() call as "Try
    // again".
    case AddonPageModel::ReviewState::None: {
        auto* explain = new QPushButton(QStringLiteral("Explain it"), card);
        Style::setRole(explain, Style::Role::Secondary);
        connect(explain, &QPushButton::clicked, this, [this] { m_model->explain(); });
        v->addWidget(explain, 0, Qt::AlignLeft);
        break;
    }
    }
    return card;
}

// Each icon is coloured by the risk of its own permission, while the review card uses the risk of
// the whole add-on. One page can therefore show several hues.
QWidget* AddonPage::permissionList(QWidget* parent)
{
    const Addon addon = m_model->addon();
    auto* w = new QWidget(parent);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Space::s10);
    v->addWidget(pageText(QStringLiteral("What it's allowed to do"), TextStyle::headline, Token::text, w));
    if (addon.permissions.isEmpty())
        v->addWidget(pageText(QStringLiteral("Nothing beyond reacting to scans."), TextStyle::body, Token::text2, w));
    for (AddonPermission p : addon.permissions) {
        auto* text = new QWidget(w);
        auto* tv = new QVBoxLayout(text);
        tv->setContentsMargins(0, 0, 0, 0);
        tv->setSpacing(Space::s2);
        auto* title = pageText(AddonPermissions::title(p), TextStyle::body, Token::text, text);
        title->setTextStyle(TextStyle::body, QFont::Medium);
        tv->addWidget(title);
        tv->addWidget(pageText(AddonPermissions::detail(p), TextStyle::caption, Token::text2, text));
        v->addWidget(pageSymbolLine(AddonTexts::permissionSymbol(p), 18, RiskBadge::hue(AddonPermissions::risk(p)), text, w));
    }
    return w;
}

// A disclosure heading over a monospaced box; `open` remembers its state
// across rebuilds.
QWidget* AddonPage::disclosure(const QString& title, const QString& text, TextStyle size, bool wrap, bool& open,
                               const QString& name, QWidget* parent)
{
    // The connection below keeps a reference to `open`, so callers must pass something that lives
    // as long as the page, as m_showCode and m_showLog do; a local variable would be gone by the
    // first click.
    auto* w = new QWidget(parent);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(Space::s6);
    QToolButton* toggle = pageDisclosure(title, open, w);
    // The object names are what the lookups further down search for: "code" names the box and
    // "codeToggle" its heading.
    toggle->setObjectName(name + QStringLiteral("Toggle"));
    v->addWidget(toggle, 0, Qt::AlignLeft);
    QPlainTextEdit* box = pageCodeBox(text, size, w, wrap);
    box->setObjectName(name);
    // A closed section still has its box, merely hidden, so opening it needs no rebuild and its
    // text can be read at any time.
    box->setVisible(open);
    v->addWidget(box);
    connect(toggle, &QToolButton::toggled, this, [&open, toggle, box](bool now) {
        open = now;
        box->setVisible(now);
        toggle->setIcon(Icons::icon(now ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), 12,
                                    Token::text2));
    });
    return w;
}

QWidget* AddonPage::codeSection(QWidget* parent)
{
    const Addon addon = m_model->addon();
    // Code is not wrapped, so its lines and indentation stay as written and long ones scroll
    // sideways. The log below wraps instead.
    return disclosure(AddonTexts::codeSectionTitle(addon.code), addon.code, TextStyle::caption, false, m_showCode,
                      QStringLiteral("code"), parent);
}

QWidget* AddonPage::logSection(QWidget* parent)
{
    return disclosure(QStringLiteral("Activity log"), AddonTexts::logShown(m_app.addons().log(m_model->source().id)),
                      TextStyle::caption2, true, m_showLog, QStringLiteral("activityLog"), parent);
}

QWidget* AddonPage::actionRow(QWidget* parent)
{
    const Addon addon = m_model->addon();
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(Space::s8);
    // Adds buttons from left to right in the order of the calls, so moving a call moves its
    // button.
    auto add = [&](const QString& text, auto slot) {
        auto* b = new QPushButton(text, w);
        Style::setRole(b, Style::Role::Secondary);
        connect(b, &QPushButton::clicked, this, slot);
        h->addWidget(b);
        return b;
    };
    add(QStringLiteral("Change it with AI\u2026"), [this] { changeWithAI(); });
    add(QStringLiteral("Edit in Claude Code\u2026"), [this] { editInFolder(); });
    // The path can be long. The Ignored policy lets the label become narrower than its text, so it
    // can't force the row wider than the page, and the tooltip gives the path in full.
    if (addon.devPath) {
        auto* notice = pageText(AddonTexts::liveReloadNotice(*addon.devPath), TextStyle::caption, Token::text2, w, false);
        notice->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        notice->setToolTip(*addon.devPath);
        h->addWidget(notice, 1);
    }
    add(QStringLiteral("Export\u2026"), [this] { exportAddon(); });
    // Something must take the spare width to keep "Delete" at the right edge. With a notice that
    // is the label, which has stretch 1, so this gets 0; without one it gets 1.
    h->addStretch(addon.devPath ? 0 : 1);
    auto* remove = new QPushButton(QStringLiteral("Delete"), w);
    Style::setRole(remove, Style::Role::Link, Token::red);
    connect(remove, &QPushButton::clicked, this, [this] { m_model->remove(); });
    h->addWidget(remove);
    return w;
}

// The mode 0666 is reduced by the umask: with the common 022 the exported file ends up as 0644,
// readable by others like an ordinary document.
void AddonPage::exportAddon()
{
    const Addon addon = m_model->addon();
    // The path is empty when the dialog is cancelled or no askExportPath is set, and then nothing
    // is written.
    const QString path = askExportPath ? askExportPath(AddonTexts::exportFileName(addon)) : QString();
    if (path.isEmpty())
        return;
    // The person picked this file; a failure to write is not reported. A
    // new file takes the name (the usual mode, through the umask), so a link
    // there is replaced rather than written through.
    platform::replacePrivateFile(path, AddonTexts::exportBytes(addon), nullptr, 0666);
}

void AddonPage::changeWithAI()
{
    // open() returns at once while the sheet stays up, so it is made on the heap and deletes
    // itself on closing. It belongs to the window, not to the content, so a rebuild doesn't take
    // it away.
    auto* sheet = new MakeAddonSheet(m_app.addons(), m_model->addon(), m_select, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

void AddonPage::editInFolder()
{
    QString ignored;
    // The sheet needs the folder's path, so without one the method stops here and the error text
    // is dropped.
    const std::optional<QString> folder = m_app.addons().editAsFolder(m_model->addon(), &ignored);
    if (!folder)
        return;
    auto* sheet = new EditInClaudeCodeSheet(*folder, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

QPushButton* AddonPage::button(const QString& text) const
{
    if (!m_content)
        return nullptr;
    for (QPushButton* b : m_content->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Matches a complete label, not a part of one: an item the add-on does must be given with its
// bullet. The code and the log are in text boxes, which are not searched.
bool AddonPage::showsText(const QString& text) const
{
    if (!m_content)
        return false;
    for (QLabel* l : m_content->findChildren<QLabel*>())
        if (l->text() == text)
            return true;
    return false;
}

QString AddonPage::codeTitle() const
{
    auto* t = m_content ? m_content->findChild<QToolButton*>(QStringLiteral("codeToggle")) : nullptr;
    return t ? t->text() : QString();
}

// Gives the log even while its section is closed. An empty result means there is no log section or
// no content yet.
QString AddonPage::logText() const
{
    auto* log = m_content ? m_content->findChild<QPlainTextEdit*>(QStringLiteral("activityLog")) : nullptr;
    return log ? log->toPlainText() : QString();
}

}  // namespace korvane
