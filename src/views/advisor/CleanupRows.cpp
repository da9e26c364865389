/*
 * Builds the tinted row for a folder that grew fast and opens the explanation popover for a node.
 * The two openers share one builder and differ only in the anchor: a rectangle in global
 * coordinates or a widget. The row stores its growth entry, not a node pointer, and looks the node
 * up by path when it is built and again on each click. A click whose folder has left the scan
 * therefore does nothing, rather than reaching a node that is gone.
 */
#include "views/advisor/CleanupRows.h"

#include "model/advisor/AdvisorState.h"
#include "model/cleanup/Cleaner.h"
#include "model/guards/GuardsState.h"
#include "model/cleanup/PendingClean.h"
#include "model/scan/FileNode.h"
#include "model/scan/Fmt.h"
#include "model/state/AppState.h"
#include "model/trash/TrashState.h"
#include "views/AISettingsLink.h"
#include "views/advisor/CleanupPanelModel.h"
#include "views/FeatureViews.h"
#include "views/advisor/ExplainView.h"
#include "views/shell/SmallViews.h"
#include "views/style/Card.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Popover.h"
#include "views/style/Style.h"

#include <QCheckBox>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace {
QPushButton* rowLink(const QString& text, QWidget* parent, Token hue = Token::accent)
{
    auto* b = new QPushButton(text, parent);
    Style::setRole(b, Style::Role::Link, hue);
    Style::setSize(b, Style::Size::Small);
    b->setFont(Theme::font(TextStyle::caption));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// The growth row's and the AI note's frame: a card tinted in `hue` filling
// `self`, the hue's symbol at its left and, beside it, the column returned.
QVBoxLayout* tintedRowCard(QFrame* self, Token hue, const QString& symbolName, int vertical, QWidget** cardOut)
{
    // The card fills `self` because the outer layout has no margins. The inset comes from the
    // card's own contents margins, so the row layout inside it has none either.
    auto* card = new Card(self);
    card->setTinted(hue);
    card->setContentsMargins(10, vertical, 10, vertical);
    auto* outer = new QVBoxLayout(self);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* symbol = new QLabel(card);
    Icons::bind(symbol, symbolName, 16, hue);
    row->addWidget(symbol, 0, Qt::AlignTop);
    auto* col = new QVBoxLayout;
    col->setSpacing(3);
    row->addLayout(col, 1);
    *cardOut = card;
    return col;
}
}  // namespace

namespace {
// Builds the popover without showing it; the openers below place it. It deletes itself on close,
// so a caller must not keep the pointer past that.
Popover* explanationPopover(AppState& app, FileNode* node, QWidget* window)
{
    auto* popover = new Popover(window);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setPopoverWidth(ExplainView::kWidth);
    popover->setMaximumContentHeight(QWIDGETSIZE_MAX);  // as tall as the screen allows, then it scrolls
    auto* view = new ExplainView(app, node, nullptr);
    QObject::connect(view, &ExplainView::dismissRequested, popover, &QWidget::close);
    popover->setContent(view);
    return popover;
}
}  // namespace

void openExplanationAt(AppState& app, FileNode* node, const QRect& anchorGlobal, QWidget* window)
{
    // Tested before anything is built, so a null node or window leaves no popover behind.
    if (!node || !window)
        return;
    explanationPopover(app, node, window)->showAt(anchorGlobal, Qt::LeftEdge);
}

void openExplanation(AppState& app, FileNode* node, QWidget* anchor)
{
    if (!node || !anchor)
        return;
    // The popover gets the anchor's top-level window, so the anchor has to be non-null before this
    // line.
    explanationPopover(app, node, anchor->window())->showFor(anchor, Qt::LeftEdge);
}

// ---- GrowthRow ----

GrowthRow::GrowthRow(AppState& app, const Growth& growth, QWidget* parent)
    : QFrame(parent), m_app(app), m_growth(growth)
{
    QWidget* card = nullptr;
    QVBoxLayout* col = tintedRowCard(this, Token::red, QStringLiteral("chart.line.uptrend.xyaxis"), 8, &card);

    auto* first = new QHBoxLayout;
    first->setSpacing(6);
    auto* name = new Label(CleanupPanelModel::growthName(growth), TextStyle::callout, Token::text, card);
    name->setTextStyle(TextStyle::callout, QFont::Medium);
    name->setTextFormat(Qt::PlainText);
    // Ignoring the text's own width lets the layout squeeze a long name instead of widening the
    // row. The amount has no stretch and keeps the width it needs; the tooltip still gives the
    // whole path.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    name->setToolTip(Fmt::tilde(growth.path));
    first->addWidget(name, 1);
    auto* amount = new Label(CleanupPanelModel::growthAmount(growth), TextStyle::callout, Token::red, card);
    amount->setFont(Theme::digits(TextStyle::callout));
    first->addWidget(amount, 0, Qt::AlignRight);
    col->addLayout(first);
    // One line: a long place is cut in its middle, never broken at a "/".
    auto* detail = new FittedLabel(TextStyle::caption, Token::text2, card);
    detail->setObjectName(QStringLiteral("growthDetail"));
    detail->setTextFormat(Qt::PlainText);
    detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    detail->setToolTip(CleanupPanelModel::growthDetail(growth));
    // Captures the growth by copy: the label calls this after the constructor has returned, when
    // the reference passed in may no longer be valid.
    detail->setFit([growth](const QFontMetrics& metrics, int width) {
        return CleanupPanelModel::growthDetailFitted(growth, metrics, width);
    });
    col->addWidget(detail);

    // Decided once, at construction. Without the folder the three button pointers stay null, and
    // the row does not add links later if a scan brings the folder back.
    if (folder()) {
        auto* links = new QWidget(card);
        auto* h = new QHBoxLayout(links);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(10);
        m_explain = rowLink(QStringLiteral("What is this?"), links);
        // Anchored to the whole strip of links, so the popover opens beside the row's left end and
        // not beside the button that was clicked.
        connect(m_explain, &QPushButton::clicked, this, [this, links] {
            if (FileNode* node = folder())
                openExplanation(m_app, node, links);
        });
        h->addWidget(m_explain);
        m_show = rowLink(QStringLiteral("Show"), links);
        connect(m_show, &QPushButton::clicked, this, [this] {
            if (FileNode* node = folder())
                m_app.reveal(node);
        });
        h->addWidget(m_show);
        if (FeatureViews::installed().preventSheet) {
            m_stop = rowLink(QStringLiteral("Stop it growing\u2026"), links);
            connect(m_stop, &QPushButton::clicked, this, [this] {
                // The popup test below compares against the whole of Qt::Popup because that value
                // contains the Qt::Window bit. A dialog (3) masked with Popup (9) gives 1, which
                // is non-zero but not a popup. A row that is its own window is left open.
                FileNode* node = folder();
                if (!node)
                    return;
                m_app.guards().preventNode.set(node);
                // The sheet opens on the main window: a tray around this row steps aside.
                if (QWidget* w = window(); w != this && (w->windowFlags() & Qt::Popup) == Qt::Popup)
                    w->close();
            });
            h->addWidget(m_stop);
        }
        h->addStretch(1);
        col->addWidget(links);
    }
}

// Null when the scan holds no node at the growth's path, so callers test the result before using
// it.
FileNode* GrowthRow::folder() const
{
    // Looked up each time: the scan may have changed since the row was made.
    return m_app.node(m_growth.path);
}

}  // namespace korvane
