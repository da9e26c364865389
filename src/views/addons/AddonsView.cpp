/*
 * Draws the window from one value, m_selection: a click, a posted request, an import or a finished
 * chat changes it and ends in showDetail, which picks the page. Sidebar rows carry the same tag
 * strings as the selection, so matching a row is a plain comparison. Changes in the host redraw
 * both sides. Requests posted while no view exists go into one process-wide record, which the next
 * view empties in its constructor. Refilling the sidebar moves the list's current item, so it runs
 * with m_syncing set to keep that from counting as a click.
 */
#include "views/addons/AddonsView.h"

#include "model/addons/AddonExamples.h"
#include "model/addons/AddonHost.h"
#include "model/state/AppState.h"
#include "model/state/InAppNotifications.h"
#include "views/addons/AddonPage.h"
#include "views/addons/AddonsWindowModel.h"
#include "views/addons/MakeAddonSheet.h"
#include "views/addons/RiskBadge.h"
#include "views/style/Dialogs.h"
#include "views/style/EmptyState.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Style.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariant>

#include <utility>

namespace korvane {

namespace {

// "Select this add-on" requests made while no Add-ons window exists: the
// newest one waits for the window that opens next.
struct SelectionRequests {
    // The optional tells whether a request came at all, the variant what it asked for. A request
    // without an "object" is stored as an invalid variant, which still counts as waiting and later
    // turns into no selection.
    std::optional<QVariant> waiting;
    // Raised by the constructor and lowered by the destructor; requests are stored only at 0,
    // since a living view handles them itself.
    int views = 0;
    bool listening = false;
};

SelectionRequests& selectionRequests()
{
    static SelectionRequests requests;
    return requests;
}

constexpr int kSidebarWidth = 250;
constexpr int kSidebarMinWidth = 220;

// The sidebar's region background.
class AddonsSidebar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Theme::color(Token::panel));
    }
};

// Builds what a list item shows. Headers and "None yet" return early with just a label; add-ons
// and examples get a symbol and a name, and the risk badge is for installed ones only.
QWidget* addonsRowWidget(const AddonsWindowModel::Row& row, QWidget* parent)
{
    using Kind = AddonsWindowModel::Row::Kind;
    auto* w = new QWidget(parent);
    // Clicks pass through to the list below, which then selects the item; otherwise this widget
    // would receive them.
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(Space::s8, Space::s4, Space::s8, Space::s4);
    h->setSpacing(Space::s8);
    if (row.kind == Kind::Header) {
        auto* l = new Label(row.text, TextStyle::caption, Token::text2, w);
        l->setTextStyle(TextStyle::caption, QFont::DemiBold);
        h->setContentsMargins(Space::s8, Space::s10, Space::s8, Space::s2);
        h->addWidget(l);
        return w;
    }
    if (row.kind == Kind::NoneYet) {
        h->addWidget(new Label(row.text, TextStyle::body, Token::text2, w));
        return w;
    }
    auto* icon = new QLabel(w);
    if (row.kind == Kind::Example)
        Icons::bind(icon, QStringLiteral("sparkles"), 16, Token::text2);
    else
        Icons::bind(icon, QStringLiteral("puzzlepiece.extension.fill"), 16, row.on ? Token::accent : Token::text2);
    icon->setFixedSize(16, 16);
    h->addWidget(icon, 0, Qt::AlignVCenter);
    auto* v = new QVBoxLayout();
    v->setSpacing(Space::s2);
    auto* name = new Label(row.text, TextStyle::body, Token::text, w);
    name->setTextFormat(Qt::PlainText);
    v->addWidget(name, 0, Qt::AlignLeft);
    if (row.kind == Kind::Installed)
        v->addWidget(new RiskBadge(row.risk, true, w), 0, Qt::AlignLeft);
    h->addLayout(v, 1);
    // The model sets `on` to false for examples, so this appears only for installed add-ons that
    // are enabled.
    if (row.on)
        h->addWidget(new Label(QStringLiteral("On"), TextStyle::caption, Token::text2, w));
    return w;
}

}  // namespace

// The order at the end matters: the list and the pages' stack exist before the signals are
// connected, and a waiting request is taken before the first drawing, so the window opens directly
// on it.
AddonsView::AddonsView(AppState& app, QWidget* parent) : QWidget(parent), m_app(app)
{
    setMinimumSize(820, 560);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);

    auto* side = new AddonsSidebar(this);
    side->setMinimumWidth(kSidebarMinWidth);
    side->setFixedWidth(kSidebarWidth);
    auto* sv = new QVBoxLayout(side);
    sv->setContentsMargins(Space::s8, Space::s8, Space::s8, Space::s12);
    sv->setSpacing(Space::s8);
    m_list = new QListWidget(side);
    m_list->setFrameShape(QFrame::NoFrame);
    // Lets the panel colour painted by the sidebar show through the list.
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAccessibleName(QStringLiteral("Add-ons"));
    // The selected row is tinted, so its symbols and badge keep their colours.
    auto tintSelection = [this] {
        QPalette pal = m_list->palette();
        pal.setColor(QPalette::Highlight, Theme::hover());
        pal.setColor(QPalette::HighlightedText, Theme::color(Token::text));
        m_list->setPalette(pal);
    };
    // The palette holds fixed colours, so it is set once now and again each time the colour scheme
    // changes.
    tintSelection();
    connect(Theme::instance(), &Theme::schemeChanged, m_list, tintSelection);
    sv->addWidget(m_list, 1);
    m_make = new QPushButton(QStringLiteral("Make an Add-on with AI"), side);
    Style::setRole(m_make, Style::Role::Primary);
    Style::setSize(m_make, Style::Size::Large);
    m_make->setAutoDefault(false);
    Icons::bind(m_make, QStringLiteral("wand.and.stars"), 16, Token::onFill);
    connect(m_make, &QPushButton::clicked, this, [this] { startMaking(); });
    sv->addWidget(m_make);
    auto* import = new QPushButton(QStringLiteral("Import a .korvane-addon file\u2026"), side);
    Style::setRole(import, Style::Role::Link);
    import->setFont(Theme::font(TextStyle::caption));
    import->setCursor(Qt::PointingHandCursor);
    connect(import, &QPushButton::clicked, this, &AddonsView::importFile);
    sv->addWidget(import, 0, Qt::AlignHCenter);
    h->addWidget(side);

    m_detail = new QStackedWidget(this);
    m_empty = new EmptyState(QStringLiteral("puzzlepiece.extension"), QStringLiteral("Add-ons"),
                             QStringLiteral("Add-ons change what Korvane can do: new cleanup ideas, their own tabs, "
                                            "chart colors, menu items and more. Describe what you want and the AI "
                                            "writes it. You can always read the code, and the AI explains it in plain "
                                            "words with a risk level."),
                             m_detail);
    auto* emptyMake = new QPushButton(QStringLiteral("Make an Add-on with AI"), m_empty);
    Style::setRole(emptyMake, Style::Role::Primary);
    connect(emptyMake, &QPushButton::clicked, this, [this] { startMaking(); });
    m_empty->setAction(emptyMake);
    m_detail->addWidget(m_empty);
    h->addWidget(m_detail, 1);

    pickImportFile = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Import"), QString(),
                                            QStringLiteral("Korvane add-on (*.korvane-addon);;JSON (*.json)"));
    };

    // Only real moves of the current row get through: m_syncing drops those made by
    // rebuildSidebar, and a null item means that nothing is current.
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (m_syncing || !item)
            return;
        // The list already shows it; only the page follows.
        const QString tag = item->data(Qt::UserRole).toString();
        if (tag.isEmpty())
            return;
        m_selection = tag;
        showDetail();
    });
    // The selection is kept even when its add-on has gone. No row matches the tag then and the
    // empty state shows; if the id is listed again, its page comes back.
    connect(&app.addons(), &AddonHost::addonsChanged, this, [this] {
        rebuildSidebar();
        showDetail();
    });
    connect(&InAppNotifications::instance(), &InAppNotifications::posted, this,
            [this](InAppEvent event, const QVariantMap& info) {
                if (event == InAppEvent::SelectAddon)
                    select(AddonsWindowModel::selectionFrom(info.value(QStringLiteral("object"))));
            });
    SelectionRequests& requests = selectionRequests();
    ++requests.views;
    // The exchange clears the record as it reads it, so one request opens one window and a later
    // window starts without a selection.
    if (const std::optional<QVariant> waiting = std::exchange(requests.waiting, std::nullopt))
        m_selection = AddonsWindowModel::selectionFrom(*waiting);
    rebuildSidebar();
    showDetail();
}

AddonsView::~AddonsView()
{
    --selectionRequests().views;
}

// Connects once per process however often it is called; a second connection would only store the
// same request again. The connection hangs on the notifications object and not on a view, so it
// keeps working between windows.
void AddonsView::keepSelectionRequests()
{
    SelectionRequests& requests = selectionRequests();
    if (requests.listening)
        return;
    requests.listening = true;
    QObject::connect(&InAppNotifications::instance(), &InAppNotifications::posted, &InAppNotifications::instance(),
                     [](InAppEvent event, const QVariantMap& info) {
                         SelectionRequests& r = selectionRequests();
                         if (event == InAppEvent::SelectAddon && r.views == 0)
                             r.waiting = info.value(QStringLiteral("object"));
                     });
}

// For changes that do not come from the list: the sidebar has to be redrawn to mark the new row,
// unlike after a click. Null clears the selection.
void AddonsView::select(const std::optional<QString>& selection)
{
    m_selection = selection;
    rebuildSidebar();
    showDetail();
}

// The stack holds add-on pages and the empty state; the cast gives null for the latter.
AddonPage* AddonsView::page() const
{
    return qobject_cast<AddonPage*>(m_detail->currentWidget());
}

// Replaces all rows and marks the one whose tag equals m_selection. A tag that is no longer listed
// leaves no row current, and m_selection itself is not changed.
void AddonsView::rebuildSidebar()
{
    m_syncing = true;
    m_list->clear();
    const QList<AddonsWindowModel::Row> rows =
        AddonsWindowModel::sidebar(m_app.addons().addons(), AddonExamples::all());
    for (const AddonsWindowModel::Row& row : rows) {
        auto* item = new QListWidgetItem(m_list);
        item->setData(Qt::UserRole, row.tag);
        // The item has no text of its own, as the name is drawn by a widget, so assistive tools
        // get it from this role.
        item->setData(Qt::AccessibleTextRole, row.text);
        if (!row.selectable())
            item->setFlags(Qt::NoItemFlags);
        QWidget* w = addonsRowWidget(row, m_list);
        // Without this hint the row would not get the height of its widget, because the list
        // measures the item and not the widget set on it.
        item->setSizeHint(w->sizeHint());
        m_list->setItemWidget(item, w);
        if (m_selection && row.tag == *m_selection)
            m_list->setCurrentItem(item);
    }
    if (!m_list->currentItem())
        m_list->clearSelection();
    m_syncing = false;
}

// Asks the model which page the selection means and shows it. With nothing to show it returns
// early, so a page built before stays in the stack for the next selection.
void AddonsView::showDetail()
{
    using Kind = AddonsWindowModel::Detail::Kind;
    const AddonsWindowModel::Detail d =
        AddonsWindowModel::detail(m_selection, m_app.addons().addons(), AddonExamples::all());
    if (d.kind == Kind::Empty) {
        m_detail->setCurrentWidget(m_empty);
        return;
    }
    // One page per kind, kept while the selection moves within it.
    AddonPage*& slot = d.kind == Kind::Example ? m_examplePage : m_installedPage;
    // Both names are references to the members, so setting them below updates m_installedPage or
    // m_examplePage itself.
    AddonPage*& other = d.kind == Kind::Example ? m_installedPage : m_examplePage;
    // The callback given to a page calls select, so the page removed here may be the one whose
    // code is still running. deleteLater lets that call return first.
    if (other) {
        m_detail->removeWidget(other);
        other->deleteLater();
        other = nullptr;
    }
    if (!slot) {
        slot = new AddonPage(m_app, [this](const QString& id) { select(id); }, m_detail);
        m_detail->addWidget(slot);
    }
    // Runs on each pass, also when the page was already there, so after a change in the host the
    // page receives the add-on's current data. The model fills d.addon for both kinds that reach
    // this line.
    slot->setSource(*d.addon, d.kind == Kind::Example);
    m_detail->setCurrentWidget(slot);
}

// Passing no add-on makes this a chat for a new one. The sheet deletes itself on closing, so the
// returned pointer is good only while it is open; open() returns at once and does not wait for the
// person.
MakeAddonSheet* AddonsView::startMaking()
{
    auto* sheet = new MakeAddonSheet(m_app.addons(), std::nullopt, [this](const QString& id) { select(id); }, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

void AddonsView::importFile()
{
    // Calling an empty std::function would throw, so a missing picker is treated like a cancelled
    // panel.
    const QString path = pickImportFile ? pickImportFile() : QString();
    if (!path.isEmpty())
        importPath(path);
}

// On failure the selection stays as it was and the alert carries the sentence from the importer;
// on success the imported add-on becomes the selection.
void AddonsView::importPath(const QString& path)
{
    QString error;
    const std::optional<QString> id = AddonsWindowModel::importFile(m_app.addons(), path, &error);
    if (!id) {
        m_importAlert = Dialogs::makeInform(this, QStringLiteral("Couldn't import"), error);
        m_importAlert->setAttribute(Qt::WA_DeleteOnClose);
        // The alert frees itself when closed; clearing the pointer then keeps importAlert() from
        // returning a deleted object.
        connect(m_importAlert, &QObject::destroyed, this, [this] { m_importAlert = nullptr; });
        m_importAlert->open();
        return;
    }
    select(*id);
}

}  // namespace korvane
