/*
 * Turns the node tree an add-on rendered into widgets and keeps them in step with the host.
 * showEvent asks the host to render; when the host emits tabsChanged, refresh compares its tab
 * with the one shown and rebuilds the body only if they differ. buildAddonNode walks the tree
 * recursively, and clicks on buttons and links return to the host with the action and the tab key.
 * Item rows look their file up in AppState again on each click or hover, while their icon, title
 * and size stay as they were when the row was made.
 */
#include "views/addons/AddonTabView.h"

#include "model/addons/AddonHost.h"
#include "model/scan/FileNode.h"
#include "model/scan/Fmt.h"
#include "model/state/AppState.h"
#include "views/addons/AddonTexts.h"
#include "views/apps/AppRows.h"
#include "views/shell/SmallViews.h"
#include "views/style/Divider.h"
#include "views/style/Label.h"
#include "views/style/Paint.h"
#include "views/style/ProgressLine.h"
#include "views/style/Spinner.h"
#include "views/style/Style.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr int kItemIconPx = 18;

// A section's lightly tinted, rounded box.
class AddonSectionBox : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Paint::roundedRect(&p, QRectF(rect()), Radius::control, Theme::inkFrame());
    }
};

// Maps a text node's style to a font. A missing or unknown style falls through to callout, the
// same as plain body text.
QFont addonTextFont(const std::optional<QString>& style)
{
    const QString s = style.value_or(QString());
    if (s == QLatin1String("title"))
        return Theme::font(TextStyle::title3, QFont::Bold);
    if (s == QLatin1String("headline"))
        return Theme::font(TextStyle::headline);
    if (s == QLatin1String("caption"))
        return Theme::font(TextStyle::caption);
    return Theme::font(TextStyle::callout);
}

// Declared ahead because the two functions call each other: containers add their children, and
// each child may be a container again.
QWidget* buildAddonNode(AppState& app, const AddonNode& node, const QString& tabKey, QWidget* parent);

void addAddonChildren(QBoxLayout* layout, AppState& app, const AddonNode& node, const QString& tabKey, QWidget* parent)
{
    for (const AddonNode& child : node.children)
        layout->addWidget(buildAddonNode(app, child, tabKey, parent));
}

QWidget* buildAddonNode(AppState& app, const AddonNode& node, const QString& tabKey, QWidget* parent)
{
    // Guarded because the click handlers below hold it for as long as their button lives; once the
    // host is gone, a click does nothing.
    QPointer<AddonHost> host(&app.addons());
    switch (AddonTexts::nodeKind(node.type)) {
    case AddonTexts::NodeKind::Column: {
        auto* w = new QWidget(parent);
        auto* v = new QVBoxLayout(w);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(Space::s8);
        addAddonChildren(v, app, node, tabKey, w);
        return w;
    }
    case AddonTexts::NodeKind::Row: {
        auto* w = new QWidget(parent);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(Space::s8);
        addAddonChildren(h, app, node, tabKey, w);
        // Runs before the stretch is added, so each layout item visited here holds a widget. The
        // stretch then keeps the children together at the left.
        for (int i = 0; i < h->count(); ++i)
            h->setAlignment(h->itemAt(i)->widget(), Qt::AlignVCenter);
        h->addStretch(1);
        return w;
    }
    case AddonTexts::NodeKind::Section: {
        auto* w = new AddonSectionBox(parent);
        auto* v = new QVBoxLayout(w);
        v->setContentsMargins(Space::s10, Space::s10, Space::s10, Space::s10);
        v->setSpacing(Space::s8);
        if (node.text) {
            auto* heading = new Label(*node.text, TextStyle::headline, Token::text, w);
            // Text from an add-on is shown literally; by default a label would guess and could
            // render it as rich text. The other add-on texts in this view are set the same way.
            heading->setTextFormat(Qt::PlainText);
            heading->setWordWrap(true);
            v->addWidget(heading);
        }
        addAddonChildren(v, app, node, tabKey, w);
        return w;
    }
    case AddonTexts::NodeKind::Button: {
        auto* b = new QPushButton(node.text.value_or(QStringLiteral("Button")), parent);
        Style::setRole(b, Style::Role::Secondary);
        b->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        // Copied for the handler, since node is only borrowed while the tree is built. A button
        // without an action is still shown, but its click is ignored.
        const std::optional<QString> action = node.action;
        QObject::connect(b, &QPushButton::clicked, b, [host, action, tabKey] {
            if (host && action)
                host->click(*action, tabKey);
        });
        return b;
    }
    case AddonTexts::NodeKind::Progress: {
        auto* bar = new ProgressLine(parent);
        bar->setRange(0, 1000);
        // The fraction becomes thousandths of the bar: 0.25 gives 250, 1.7 is clamped to 1000, and
        // a missing value gives 0.
        bar->setValue(int(std::clamp(node.value.value_or(0.0), 0.0, 1.0) * 1000));
        return bar;
    }
    case AddonTexts::NodeKind::Divider:
        return hairline(parent);
    case AddonTexts::NodeKind::Item:
        return new AddonItemRow(app, node, tabKey, parent);
    // Leaves the switch for the label code below. Unknown node types arrive here too, because
    // nodeKind maps them to Text.
    case AddonTexts::NodeKind::Text:
        break;
    }
    // The caption style changes two things: the dimmer colour here and the smaller font from
    // addonTextFont.
    const bool caption = node.style && *node.style == QLatin1String("caption");
    auto* text = new Label(node.text.value_or(QString()), TextStyle::callout, caption ? Token::text2 : Token::text, parent);
    text->setFont(addonTextFont(node.style));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return text;
}

}  // namespace

AddonItemRow::AddonItemRow(AppState& app, const AddonNode& node, const QString& tabKey, QWidget* parent)
    : QFrame(parent), m_app(app)
{
    // Must be set before file() is called below, which looks up m_path.
    if (node.path)
        m_path = AddonTexts::itemPath(*node.path);
    FileNode* found = file();
    // The title is the node's own text, else the scanned file's name, else the path as the add-on
    // wrote it, else empty.
    m_title = node.text ? *node.text : found ? found->name() : node.path.value_or(QString());
    if (found)
        setCursor(Qt::PointingHandCursor);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Space::s6, Space::s4, Space::s6, Space::s4);
    row->setSpacing(Space::s8);
    if (found) {
        auto* icon = new QLabel(this);
        icon->setPixmap(FileIcon::pixmap(found, kItemIconPx, devicePixelRatioF()));
        icon->setFixedSize(kItemIconPx, kItemIconPx);
        row->addWidget(icon, 0, Qt::AlignTop);
    }
    auto* column = new QVBoxLayout();
    column->setSpacing(Space::s2);
    // One line, shortened in the middle when too long.
    auto* title = new ElidedLabel(m_title, TextStyle::callout, Token::text, this, Qt::ElideMiddle);
    title->setTextFormat(Qt::PlainText);
    title->setToolTip(m_title);
    column->addWidget(title);
    if (node.subtitle) {
        auto* sub = new Label(*node.subtitle, TextStyle::caption, Token::text2, this);
        sub->setTextFormat(Qt::PlainText);
        sub->setWordWrap(true);
        // Limits the wrapped subtitle to two lines plus 2 px of slack: with a line spacing of 14
        // the limit is 30 px, and further lines are cut off.
        sub->setMaximumHeight(sub->fontMetrics().lineSpacing() * 2 + 2);
        column->addWidget(sub);
    }
    if (!node.actions.isEmpty()) {
        auto* links = new QHBoxLayout();
        links->setSpacing(Space::s8);
        QPointer<AddonHost> host(&app.addons());
        for (const auto& [linkTitle, action] : node.actions) {
            QPushButton* link = captionLink(linkTitle, this);
            link->setObjectName(action);
            // The action is captured by an explicit copy because it is a structured binding of the
            // loop.
            connect(link, &QPushButton::clicked, this, [host, action = action, tabKey] {
                if (host)
                    host->click(action, tabKey);
            });
            links->addWidget(link);
        }
        links->addStretch(1);
        column->addLayout(links);
    }
    row->addLayout(column, 1);
    if (found) {
        auto* size = new Label(Fmt::bytes(found->size), TextStyle::caption, Token::text2, this);
        size->setFont(Theme::digits(TextStyle::caption));
        row->addWidget(size, 0, Qt::AlignTop);
    }
}

FileNode* AddonItemRow::file() const
{
    // Null when the row has no path or the current scan has no such file; callers test for it, so
    // such a row shows no icon or size and ignores clicks and hovering.
    return m_path.isEmpty() ? nullptr : m_app.node(m_path);
}

void AddonItemRow::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    // Only a left release inside the row counts, so pressing and then dragging off the row cancels
    // the click. Link buttons take their own mouse events and do not reveal the file.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    if (FileNode* f = file())
        m_app.reveal(f);
}

void AddonItemRow::enterEvent(QEnterEvent* event)
{
    QFrame::enterEvent(event);
    if (FileNode* f = file())
        m_app.hovered.set(f);
}

void AddonItemRow::leaveEvent(QEvent* event)
{
    QFrame::leaveEvent(event);
    // Only this row's own hover is undone; another view may have moved it on.
    FileNode* f = file();
    if (f && m_app.hovered() == f)
        m_app.hovered.set(nullptr);
}

AddonTabView::AddonTabView(AppState& app, const QString& key, QWidget* parent) : QFrame(parent), m_app(app), m_key(key)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget(scroll);
    page->setAutoFillBackground(false);
    m_column = new QVBoxLayout(page);
    m_column->setContentsMargins(Space::s12, Space::s12, Space::s12, Space::s12);
    m_column->setSpacing(Space::s12);
    scroll->setWidget(page);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    // Connected before the first refresh, and both need m_column, so the layout is built above.
    connect(&app.addons(), &AddonHost::tabsChanged, this, &AddonTabView::refresh);
    refresh();
}

void AddonTabView::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    // Rendered again every time it comes on screen.
    m_app.addons().renderTab(m_key);
}

void AddonTabView::refresh()
{
    // Works on a copy of the host's tab, which is then kept in m_shown for the next comparison. It
    // stays empty when the host has no tab with this key.
    std::optional<AddonTab> tab;
    for (const AddonTab& t : m_app.addons().tabs())
        if (t.key == m_key)
            tab = t;
    // m_built forces the first build: with no tab yet, tab and m_shown are both empty and compare
    // equal, which would leave the view without a body.
    if (m_built && tab == m_shown)
        return;
    m_built = true;
    m_shown = tab;
    QWidget* page = m_column->parentWidget();
    for (QWidget* old : {m_body, m_footer}) {
        if (old) {
            // Hidden at once because deleteLater waits for the event loop, and until then the old
            // widgets would show beside the new ones. Deleting directly could destroy a button
            // whose click is still being handled.
            old->hide();
            old->deleteLater();
        }
    }
    m_footer = nullptr;
    // Content takes precedence over an error. With neither, or with no tab at all, the spinner is
    // shown.
    if (tab && tab->content) {
        m_body = buildAddonNode(m_app, *tab->content, m_key, page);
    } else if (tab && tab->error) {
        auto* error = new Label(*tab->error, TextStyle::callout, Token::text2, page);
        error->setTextFormat(Qt::PlainText);
        error->setWordWrap(true);
        m_body = error;
    } else {
        auto* holder = new QWidget(page);
        auto* h = new QHBoxLayout(holder);
        h->addStretch(1);
        h->addWidget(new Spinner(16, holder));
        h->addStretch(1);
        m_body = holder;
    }
    // Inserted at the top, with the footer at 1, because old widgets awaiting deletion and the
    // stretch may still be in the layout.
    m_column->insertWidget(0, m_body);
    if (tab) {
        auto* footer = new Label(QStringLiteral("From the add-on \u201c") + tab->addonName + QStringLiteral("\u201d"),
                                 TextStyle::caption2, Token::text3, page);
        footer->setTextFormat(Qt::PlainText);
        m_column->insertWidget(1, footer);
        m_footer = footer;
    }
    // Adds the stretch only on the first build, when the layout holds just the new widgets.
    // Afterwards the stretch itself raises the count, for example to at least 3 with a footer, so
    // no second one is added.
    if (m_column->count() == (m_footer ? 2 : 1))
        m_column->addStretch(1);
}

}  // namespace korvane
