/*
 * Builds a sheet of tinted sections from one state struct. The constructor fills that state from
 * the node, the guard stores and any pending proposal, starts the background checks and draws
 * once. Later picks, setting changes and answers from the checks alter the state and call
 * rebuild(), which reads the guards again and lays out new content. Widgets therefore hold nothing
 * that must survive, and a pointer to a picker or button is good only until the next rebuild.
 * Changes to the guards arrive through guardsVersion and lead to the same redraw.
 */
#include "views/guards/PreventSheet.h"

#include "model/guards/AppSettingFix.h"
#include "model/guards/CheckupSchedule.h"
#include "model/guards/FolderGuards.h"
#include "model/guards/GodotFix.h"
#include "model/guards/GuardsState.h"
#include "model/guards/SizeGuards.h"
#include "model/scan/FileNode.h"
#include "model/scan/ScanTree.h"
#include "model/state/AppState.h"
#include "model/state/FutureWatch.h"
#include "views/shell/SmallViews.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Paint.h"
#include "views/style/Style.h"
#include "views/style/Theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <shared_mutex>

namespace korvane {

namespace M = PreventSheetModel;

namespace {
constexpr int kPreventWidth = 500;
constexpr int kPreventIconPx = 32;
constexpr int kPreventSymbolPx = 15;

// The last answer to "can the hourly watch be scheduled here", so a sheet
// opened again starts with the true texts rather than waiting for systemctl.
std::optional<bool> g_preventCanSchedule;

// One section: a lightly tinted box.
class PreventBox : public QWidget {
public:
    explicit PreventBox(QWidget* parent) : QWidget(parent)
    {
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(Space::s12, Space::s12, Space::s12, Space::s12);
        col->setSpacing(Space::s8);
    }
    // The cast relies on the constructor having installed a QVBoxLayout; giving the box another
    // kind of layout would break it.
    QVBoxLayout* column() const { return static_cast<QVBoxLayout*>(layout()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Paint::roundedRect(&p, rect(), Radius::group, Theme::tint(Token::accent, TintLevel::Weak));
    }
};

// A symbol beside a text, on one line.
QWidget* preventSymbolLine(const QString& symbol, Token symbolToken, Label* text, QWidget* parent)
{
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Space::s6);
    auto* icon = new QLabel(line);
    Icons::bind(icon, symbol, kPreventSymbolPx, symbolToken);
    row->addWidget(icon);
    // The text may arrive without a parent, as the heading's label does. From here the line owns
    // it and deletes it. The stretch of 1 below gives it the width left over by the icon, which a
    // wrapped text needs to break its lines sensibly.
    text->setParent(line);
    row->addWidget(text, 1);
    return line;
}

QWidget* preventHeading(const QString& text, const QString& symbol, QWidget* parent)
{
    return preventSymbolLine(symbol, Token::text2, new Label(text, TextStyle::headline, Token::text), parent);
}

Label* preventWrapped(const QString& text, TextStyle style, Token token, QWidget* parent)
{
    auto* l = new Label(text, style, token, parent);
    l->setWordWrap(true);
    return l;
}

// A setting's or file's exact text: monospaced and selectable, to copy.
Label* preventTechnical(const QString& text, QWidget* parent)
{
    auto* l = new Label(text, TextStyle::footnote, Token::text2, parent);
    QFont mono = l->font();
    mono.setFamily(QStringLiteral("monospace"));
    // The hint lets Qt choose another fixed-width font where no family is called "monospace".
    mono.setStyleHint(QFont::Monospace);
    l->setFont(mono);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

QWidget* preventStatus(const QString& text, QWidget* parent)
{
    return preventSymbolLine(QStringLiteral("checkmark.circle.fill"), Token::green,
                             new Label(text, TextStyle::callout, Token::green), parent);
}

// A box's own action ("Keep it under …", "Set it to …") is filled: it is
// what the person chose in that box. The rest ("Update", "Stop limiting",
// "Undo") and the footer's "Done", which only closes, are plain.
QPushButton* preventButton(const QString& text, QWidget* parent, bool prominent = false)
{
    auto* b = new QPushButton(text, parent);
    // The text doubles as the object name that button() searches for, so rewording a button also
    // changes the name that finds it.
    b->setObjectName(text);
    Style::setRole(b, prominent ? Style::Role::Primary : Style::Role::Secondary);
    return b;
}
}  // namespace

PreventSheet::PreventSheet(AppState& app, FileNode* node, QWidget* parent, ScheduleCheck check)
    : Sheet(parent, kPreventWidth), m_app(app), m_node(node)
{
    // These are copies, but m_node itself is used again for the icon and for adding guards, so the
    // node must stay valid while the sheet is open.
    m_state.path = node->path();
    m_state.name = node->name();
    m_state.size = node->size;
    m_state.isDirectory = node->isDirectory();
    // If the file already has a guard, the picker starts at that guard's limit; otherwise the
    // state's starting limit stays.
    for (const SizeGuard& g : SizeGuards::all()) {
        if (g.path == m_state.path) {
            m_state.limit = g.limit;
            break;
        }
    }
    // A proposal may carry a setting, a number of days or both. Each part is tested and used
    // separately; the days matter only for a folder, below.
    const std::optional<FixProposal> proposal = app.guards().preventProposal();
    if (proposal && proposal->setting) {
        m_state.setting = proposal->setting;
        m_state.settingApp = AppSettingFix::appName(proposal->setting->domain);
    }
    // Return still closes, but "Done" is not filled: the filled buttons are
    // the boxes' own actions, so it never reads as the one that applies them.
    QPushButton* done = setPrimary(QStringLiteral("Done"));
    Style::setRole(done, Style::Role::Secondary);
    connect(done, &QPushButton::clicked, this, &PreventSheet::closeAsked);

    if (m_state.isDirectory) {
        // An existing guard wins over a proposal, and a proposed age counts only if it is one of
        // the offered choices. With a guard at 30 days and a proposal of 7, the picker starts at
        // 30.
        if (const auto guard = FolderGuards::guardFor(m_state.path))
            m_state.days = int(guard->days);
        else if (proposal && proposal->days && FolderGuards::dayChoices().contains(*proposal->days))
            m_state.days = *proposal->days;
        // The worker gets its own copy of the path, so it reads neither the sheet nor its state
        // from another thread.
        const QString path = m_state.path;
        whenFinished(this, QtConcurrent::run([path] { return FolderGuards::allowed(path); }), [this](bool ok) {
            m_state.folderOK = ok;
            rebuild();
            // Items are counted only in a folder that may be guarded. Otherwise no count will
            // follow to announce the end of the checks, so checked() is emitted here.
            if (ok)
                recount();
            else
                Q_EMIT checked();
        });
    }
    if (M::looksForGodot(m_state.path)) {
        m_state.lookingForProject = true;
        const QString path = m_state.path;
        FileNode* root = app.root();
        TreeHandle tree = app.tree();  // keeps the nodes readable while the search runs
        whenFinished(this, QtConcurrent::run([path, root, tree]() -> std::optional<AppFix::GodotProject> {
                         // Without a tree there is no mutex to lock, so the search gets no root
                         // node and has only the path to go by.
                         if (!tree)
                             return AppFix::godotProject(path, nullptr);
                         // Held for the whole search: it keeps out code that locks the tree
                         // exclusively to change it, while other readers carry on.
                         std::shared_lock lock(tree->mutex());
                         return AppFix::godotProject(path, root);
                     }),
                     [this](const std::optional<AppFix::GodotProject>& project) {
                         // Cleared even when no project was found, or the "looking" line would
                         // stay for good.
                         m_state.lookingForProject = false;
                         if (project) {
                             m_state.godotName = project->name;
                             m_state.godotFile = project->projectFile;
                             m_state.godotOff = AppFix::godotLoggingIsOff(*project);
                         }
                         rebuild();
                         // For a folder, checked() comes from the folder check or its count. A
                         // file has neither, so this search announces the end itself.
                         if (!m_state.isDirectory)
                             Q_EMIT checked();
                     });
    }
    // Whether an hourly watch can run here decides what the texts promise.
    // systemctl blocks: asked off the main thread.
    const bool realCheck = !check;
    // Only the real check may read or write the remembered answer. A check passed in by the caller
    // starts without one and leaves nothing behind for the next sheet.
    if (realCheck) {
        m_state.canSchedule = g_preventCanSchedule;
        check = &Checkup::cannotSchedule;
    }
    // The check returns a reason why not, so an empty result means that scheduling works; hence
    // the negation.
    whenFinished(this, QtConcurrent::run([check = std::move(check)] { return !check().has_value(); }),
                 [this, realCheck](bool can) {
                     if (realCheck)
                         g_preventCanSchedule = can;
                     // With no remembered answer the stored value is empty, which differs from
                     // both true and false, so the first answer always redraws. If the remembered
                     // answer was true and the new one is true, the redraw is skipped, but the
                     // signal below is still sent.
                     if (m_state.canSchedule != can) {
                         m_state.canSchedule = can;
                         rebuild();
                     }
                     Q_EMIT scheduleChecked();
                 });
    rebuild();
    // The signal says which value changed, so comparing addresses limits the redraw to guard
    // changes. Having the sheet as context ends the connection when the sheet is destroyed.
    connect(&app, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        if (which == &m_app.guards().guardsVersion)
            rebuild();
    });
}

PreventSheet::~PreventSheet()
{
    // A proposal serves one presentation only.
    m_app.guards().preventProposal.set(std::nullopt);
}

// Searches the current content only, and gives null if there is none or no button has that text.
// Look the button up again after a rebuild instead of keeping the pointer.
QPushButton* PreventSheet::button(const QString& text) const
{
    return content() ? content()->findChild<QPushButton*>(text) : nullptr;
}

void PreventSheet::closeAsked()
{
    // A limit or age picked and not applied is said once; "Done" again
    // closes without it.
    const QString pending = M::unappliedChoice(m_state);
    // The note's own text records that the warning was given. Pick an age and press "Done": the
    // note appears and the sheet stays. Press it again: the texts match and the sheet closes. If
    // another pick changes the text in between, the next press warns again.
    if (!pending.isEmpty() && m_state.unapplied != pending) {
        m_state.unapplied = pending;
        rebuild();
        return;
    }
    accept();
}

void PreventSheet::recount()
{
    const QString path = m_state.path;
    const int days = m_state.days;
    // Each count takes a new number, and only the answer with the newest one is used. If 7 days is
    // picked as count 2 and then 30 days as count 3, a late answer for 7 carries 2, differs from
    // m_counting and is dropped without emitting checked().
    const int ticket = ++m_counting;
    whenFinished(this, QtConcurrent::run([path, days] { return FolderGuards::stale(path, days).size(); }),
                 [this, ticket](qsizetype count) {
                     // The last count stays on screen until the newest answers.
                     if (ticket != m_counting)
                         return;
                     m_state.staleCount = int(count);
                     rebuild();
                     Q_EMIT checked();
                 });
}

// The guard fields must be refreshed before any section is built, because the choice of sections,
// their buttons and their texts depend on the state. The limit and age picked by the user are not
// overwritten here.
void PreventSheet::rebuild()
{
    // Reset before the search, so that a guard removed since the last draw no longer counts.
    // guardLimit is not reset and means something only while this is true.
    m_state.sizeGuarded = false;
    for (const SizeGuard& g : SizeGuards::all()) {
        if (g.path == m_state.path) {
            m_state.sizeGuarded = true;
            m_state.guardLimit = g.limit;
            break;
        }
    }
    const std::optional<FolderGuard> folderGuard = FolderGuards::guardFor(m_state.path);
    m_state.folderGuarded = folderGuard.has_value();
    m_state.guardDays = folderGuard ? int(folderGuard->days) : 0;
    // A note about a choice that has since been applied or changed goes.
    if (m_state.unapplied && *m_state.unapplied != M::unappliedChoice(m_state))
        m_state.unapplied.reset();
    QVBoxLayout* col = renewContent(Space::s14);
    QWidget* host = content();

    addHeader(col, host);
    // A section that is not shown clears its picker pointer, so limitPicker() and daysPicker()
    // don't hand out a combo box from earlier content.
    if (M::showsSize(m_state))
        addSizeSection(col, host);
    else
        m_limitPicker = nullptr;
    if (M::showsAge(m_state))
        addAgeSection(col, host);
    else
        m_daysPicker = nullptr;
    if (m_state.setting)
        addSettingSection(col, host);
    // The search line and the Godot section exclude each other: until the search has answered,
    // only the line can show.
    if (m_state.lookingForProject) {
        auto* row = new QHBoxLayout;
        row->addWidget(new Label(M::lookingText(), TextStyle::callout, Token::text2, host));
        row->addStretch(1);
        col->addLayout(row);
    } else if (M::showsGodot(m_state)) {
        addGodotSection(col, host);
    }
    if (M::showsFolderHint(m_state)) {
        // The "What is this?" button's own symbol leads the line: a symbol
        // character inside the text comes from a fallback font whose taller
        // lines space the whole paragraph apart.
        col->addWidget(preventSymbolLine(QStringLiteral("info.circle"), Token::text2,
                                         preventWrapped(M::folderHint(), TextStyle::callout, Token::text2, nullptr),
                                         host));
    }
    // The error survives redraws with other causes. The next setting or Godot action overwrites
    // it, and a successful one overwrites it with nothing, which removes this line.
    if (m_state.error)
        col->addWidget(preventWrapped(*m_state.error, TextStyle::callout, Token::orange, host));
    if (m_state.unapplied) {
        auto* note = preventWrapped(*m_state.unapplied, TextStyle::callout, Token::orange, host);
        note->setObjectName(QStringLiteral("preventUnapplied"));
        col->addWidget(note);
    }
}

// The item's icon, the sheet's title and the item's name.
void PreventSheet::addHeader(QVBoxLayout* col, QWidget* host)
{
    auto* header = new QHBoxLayout;
    header->setSpacing(Space::s10);
    // The item's own icon, as its row shows it.
    auto* icon = new FileIcon(m_node, host);
    icon->setObjectName(QStringLiteral("preventIcon"));
    icon->setFixedSize(kPreventIconPx, kPreventIconPx);
    header->addWidget(icon, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(Space::s2);
    auto* title = new Label(M::title(), TextStyle::headline, Token::text, host);
    title->setTextStyle(TextStyle::headline, QFont::Bold);
    titles->addWidget(title);
    auto* subtitle = new Label(QString(), TextStyle::callout, Token::text2, host);
    // The label is created empty because its own font is needed to measure the text. No layout has
    // run yet, so the room is worked out: 500 - 100 = 400 pixels, with the 100 kept back for what
    // stands beside the text. Cutting the middle keeps both the start and the end of a long name
    // readable.
    subtitle->setText(subtitle->fontMetrics().elidedText(M::subtitle(m_state), Qt::ElideMiddle, kPreventWidth - 100));
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    col->addLayout(header);
}

// A size limit for a file.
void PreventSheet::addSizeSection(QVBoxLayout* col, QWidget* host)
{
    auto* box = new PreventBox(host);
    QVBoxLayout* b = box->column();
    b->addWidget(preventHeading(M::sizeHeading(), QStringLiteral("arrow.down.right.and.arrow.up.left"), box));
    b->addWidget(preventWrapped(M::sizeExplanation(m_state), TextStyle::callout, Token::text2, box));
    auto* row = new QHBoxLayout;
    row->addWidget(new Label(QStringLiteral("Limit"), TextStyle::callout, Token::text, box));
    m_limitPicker = new QComboBox(box);
    for (const auto& choice : M::limitChoices(m_state.limit)) {
        m_limitPicker->addItem(choice.label, QVariant::fromValue<qint64>(choice.bytes));
        // The matching item is selected right after it is added, when its index is count() - 1:
        // the third item added gets index 2.
        if (choice.bytes == m_state.limit)
            m_limitPicker->setCurrentIndex(m_limitPicker->count() - 1);
    }
    // activated fires only when the user chooses, not for the setCurrentIndex() above. With
    // currentIndexChanged, a programmatic selection could pass for a pick and set off another
    // rebuild.
    connect(m_limitPicker, &QComboBox::activated, this, [this](int i) {
        // Read the value before rebuild(), which replaces this picker.
        m_state.limit = m_limitPicker->itemData(i).toLongLong();
        m_state.limitPicked = true;
        rebuild();
    });
    row->addWidget(m_limitPicker);
    row->addStretch(1);
    if (m_state.sizeGuarded) {
        auto* stop = preventButton(QStringLiteral("Stop limiting"), box);
        connect(stop, &QPushButton::clicked, this, [this] {
            SizeGuards::remove(m_state.path);
            // Removing the guard changes only the store. Raising the version is what tells this
            // sheet and other listeners to redraw, and the buttons then switch back to the
            // unguarded form.
            m_app.guards().guardsVersion.set(m_app.guards().guardsVersion() + 1);
        });
        row->addWidget(stop);
        auto* update = preventButton(QStringLiteral("Update"), box);
        // "Update" leaves the sheet open, whereas the first-time button below closes it.
        connect(update, &QPushButton::clicked, this,
                [this] { m_app.guards().addGuard(m_node, m_state.limit); });
        row->addWidget(update);
    } else {
        auto* keep = preventButton(M::keepButton(m_state), box, true);
        connect(keep, &QPushButton::clicked, this, [this] {
            m_app.guards().addGuard(m_node, m_state.limit);
            // Closes directly rather than through closeAsked(), since the picked limit has just
            // been applied and needs no warning.
            accept();
        });
        row->addWidget(keep);
    }
    b->addLayout(row);
    if (m_state.sizeGuarded)
        b->addWidget(preventStatus(M::sizeStatus(m_state), box));
    col->addWidget(box);
}

// An age limit for a folder the cleaner may clear.
void PreventSheet::addAgeSection(QVBoxLayout* col, QWidget* host)
{
    auto* box = new PreventBox(host);
    QVBoxLayout* b = box->column();
    b->addWidget(preventHeading(M::ageHeading(), QStringLiteral("clock.arrow.circlepath"), box));
    b->addWidget(preventWrapped(M::ageExplanation(m_state), TextStyle::callout, Token::text2, box));
    auto* row = new QHBoxLayout;
    row->addWidget(new Label(QStringLiteral("Older than"), TextStyle::callout, Token::text, box));
    m_daysPicker = new QComboBox(box);
    for (int days : M::dayChoices(m_state.days)) {
        m_daysPicker->addItem(M::daysLabel(days), days);
        if (days == m_state.days)
            m_daysPicker->setCurrentIndex(m_daysPicker->count() - 1);
    }
    connect(m_daysPicker, &QComboBox::activated, this, [this](int i) {
        m_state.days = m_daysPicker->itemData(i).toInt();
        m_state.daysPicked = true;
        // The new age is drawn first, then counted. Unlike a new size limit, a new age changes
        // which items are old enough, so the disk has to be read again.
        rebuild();
        recount();
    });
    row->addWidget(m_daysPicker);
    row->addStretch(1);
    if (m_state.folderGuarded) {
        auto* stop = preventButton(QStringLiteral("Stop clearing"), box);
        connect(stop, &QPushButton::clicked, this, [this] {
            FolderGuards::remove(m_state.path);
            m_app.guards().guardsVersion.set(m_app.guards().guardsVersion() + 1);
        });
        row->addWidget(stop);
        auto* update = preventButton(QStringLiteral("Update"), box);
        connect(update, &QPushButton::clicked, this,
                [this] { m_app.guards().addFolderGuard(m_node, m_state.days); });
        row->addWidget(update);
    } else {
        auto* clear = preventButton(M::clearButton(m_state), box, true);
        connect(clear, &QPushButton::clicked, this, [this] {
            m_app.guards().addFolderGuard(m_node, m_state.days);
            accept();
        });
        row->addWidget(clear);
    }
    b->addLayout(row);
    // An empty line adds no label, which would otherwise leave a gap in the box.
    if (const QString count = M::countLine(m_state); !count.isEmpty())
        b->addWidget(preventWrapped(count, TextStyle::footnote, Token::text2, box));
    if (m_state.folderGuarded)
        b->addWidget(preventStatus(M::ageStatus(m_state), box));
    col->addWidget(box);
}

// The application's own setting that stops the growth.
void PreventSheet::addSettingSection(QVBoxLayout* col, QWidget* host)
{
    // Needs m_state.setting to hold a value: the handlers below dereference it untested. rebuild()
    // checks it before calling, and nothing empties it after the constructor.
    auto* box = new PreventBox(host);
    QVBoxLayout* b = box->column();
    b->addWidget(preventHeading(M::settingHeading(m_state), QStringLiteral("gearshape"), box));
    b->addWidget(preventWrapped(M::settingExplanation(m_state), TextStyle::callout, Token::text2, box));
    b->addWidget(preventTechnical(M::settingTechnical(m_state), box));
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    if (m_state.settingDone) {
        row->addWidget(preventStatus(M::settingStatus(m_state), box));
        auto* undo = preventButton(QStringLiteral("Undo"), box);
        connect(undo, &QPushButton::clicked, this, [this] {
            // An empty result means success. On failure settingDone keeps its value, so the same
            // button stays for another try and rebuild() shows the error below the sections.
            m_state.error = AppSettingFix::undo(*m_state.setting);
            if (!m_state.error)
                m_state.settingDone = false;
            rebuild();
        });
        row->addWidget(undo);
    } else {
        auto* set = preventButton(M::settingButton(m_state), box, true);
        connect(set, &QPushButton::clicked, this, [this] {
            m_state.error = AppSettingFix::apply(*m_state.setting);
            if (!m_state.error)
                m_state.settingDone = true;
            rebuild();
        });
        row->addWidget(set);
    }
    b->addLayout(row);
    b->addWidget(preventWrapped(M::settingFooter(m_state), TextStyle::footnote, Token::text2, box));
    col->addWidget(box);
}

// Godot's log files, turned off in the project found above the item.
void PreventSheet::addGodotSection(QVBoxLayout* col, QWidget* host)
{
    auto* box = new PreventBox(host);
    QVBoxLayout* b = box->column();
    b->addWidget(preventHeading(M::godotHeading(), QStringLiteral("gamecontroller"), box));
    b->addWidget(preventWrapped(M::godotExplanation(m_state), TextStyle::callout, Token::text2, box));
    b->addWidget(preventTechnical(M::godotFileText(m_state), box));
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // godotName is filled only once the search has found a project, so this section must not be
    // built earlier. The handlers capture the project by value because they run long after this
    // function has returned.
    const AppFix::GodotProject project{*m_state.godotName, m_state.godotFile};
    if (m_state.godotOff) {
        row->addWidget(preventStatus(M::godotStatus(), box));
        auto* undo = preventButton(QStringLiteral("Undo"), box);
        connect(undo, &QPushButton::clicked, this, [this, project] {
            m_state.error = AppFix::undoGodotLogging(project);
            // Whether logging is off is asked again after the action instead of being inferred
            // from the error, so the button shown next follows the project's actual state even
            // when the action failed. Turning it off below works the same way.
            m_state.godotOff = AppFix::godotLoggingIsOff(project);
            rebuild();
        });
        row->addWidget(undo);
    } else {
        auto* off = preventButton(QStringLiteral("Turn off log files"), box, true);
        connect(off, &QPushButton::clicked, this, [this, project] {
            m_state.error = AppFix::turnOffGodotLogging(project);
            m_state.godotOff = AppFix::godotLoggingIsOff(project);
            rebuild();
        });
        row->addWidget(off);
    }
    b->addLayout(row);
    b->addWidget(preventWrapped(M::godotFooter(), TextStyle::footnote, Token::text2, box));
    col->addWidget(box);
}

}  // namespace korvane
