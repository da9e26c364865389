/*
 * Builds one list entry out of real child widgets and ties it to the shared application state. The
 * constructor lays out the tick, icon and text column from a copy of the item, adding the reason
 * and cloud lines only when there is something to say. Ticking writes the item's id into the
 * shared selection, and sync() carries the state back to the checkbox. Hover runs both ways:
 * entering or leaving the row sets the shared hovered node, and a change of that node from
 * elsewhere switches the row's tint.
 */
#include "views/insights/BigRow.h"

#include "model/insights/InsightsState.h"
#include "model/scan/FileNode.h"
#include "model/scan/Fmt.h"
#include "model/state/AppState.h"
#include "views/insights/InsightsWidgets.h"
#include "views/results/ResultsActions.h"
#include "views/results/VerdictButton.h"
#include "views/shell/SmallViews.h"
#include "views/style/Label.h"
#include "views/style/Paint.h"
#include "views/style/Popover.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace {
// 365 days in seconds; an age beyond this is drawn in orange.
constexpr qint64 kBigRowYear = 31'536'000;

// The column takes ownership of the new line, so callers only fill it.
QHBoxLayout* bigRowLine(QVBoxLayout* column, int spacing)
{
    auto* line = new QHBoxLayout;
    line->setSpacing(spacing);
    column->addLayout(line);
    return line;
}
}  // namespace

// item.node must not be null: its name, size and path are read without a check. The row copies the
// item but not the node, so the node has to outlive the row.
BigRow::BigRow(AppState& app, const BigItem& item, QWidget* parent) : QWidget(parent), m_app(app), m_item(item)
{
    FileNode* node = item.node;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Space::s8, Space::s8, Space::s8, Space::s8);
    row->setSpacing(Space::s8);
    m_tick = new QCheckBox(this);
    // The checkbox has no text of its own, so a screen reader needs the file name from here.
    m_tick->setAccessibleName(node->name());
    row->addWidget(m_tick, 0, Qt::AlignTop);
    auto* icon = new FileIcon(node, this);
    icon->setFixedSize(22, 22);
    row->addWidget(icon, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(Space::s2);
    row->addLayout(column, 1);

    QHBoxLayout* top = bigRowLine(column, Space::s6);
    auto* name = new Label(QString(), TextStyle::callout, Token::text, this);
    name->setTextStyle(TextStyle::callout, QFont::Medium);
    // Measured with the label's font, so the medium weight has to be set first. Cutting the middle
    // at 260 pixels keeps the start and the file extension readable; the tooltip holds the full
    // name.
    name->setText(QFontMetrics(name->font()).elidedText(node->name(), Qt::ElideMiddle, 260));
    name->setToolTip(node->name());
    top->addWidget(name);
    top->addWidget(new VerdictButton(app, node, ResultsActions::defaults(app), this));
    top->addStretch(1);
    auto* size = new Label(Fmt::bytes(node->size), TextStyle::callout, Token::text2, this);
    size->setFont(Theme::digits(TextStyle::callout));
    top->addWidget(size);

    QHBoxLayout* second = bigRowLine(column, Space::s6);
    second->addWidget(new Label(BigItem::label(item.kind), TextStyle::caption, Token::text2, this));
    second->addWidget(new Label(QStringLiteral("·"), TextStyle::caption, Token::text2, this));
    // Judged once, when the row is built; a row that stays alive past the cutoff keeps its colour.
    const bool old = item.lastUsed < QDateTime::currentDateTime().addSecs(-kBigRowYear);
    second->addWidget(new Label(item.ageText(), TextStyle::caption, old ? Token::orange : Token::text2, this));
    second->addStretch(1);

    if (item.leftoverReason) {
        QHBoxLayout* line = bigRowLine(column, Space::s4);
        line->addWidget(InsightsWidgets::symbol(QStringLiteral("sparkles"), 12, Token::accent, this), 0, Qt::AlignTop);
        auto* reason = new Label(*item.leftoverReason, TextStyle::caption, Token::accent, this);
        reason->setWordWrap(true);
        // Room for two wrapped lines plus 2 pixels of slack, so a long reason cannot stretch the
        // row.
        reason->setMaximumHeight(QFontMetrics(reason->font()).lineSpacing() * 2 + 2);
        reason->setToolTip(QStringLiteral("AI thinks this is a leftover test, experiment or copy"));
        line->addWidget(reason, 1);
    }
    if (const auto status = item.cloudStatus()) {
        QHBoxLayout* line = bigRowLine(column, Space::s4);
        const bool notUploaded = item.uploaded == false;
        line->addWidget(InsightsWidgets::symbol(notUploaded ? QStringLiteral("icloud.slash") : QStringLiteral("icloud.and.arrow.up"),
                                                12, notUploaded ? Token::orange : Token::text2, this));
        line->addWidget(new Label(*status, TextStyle::caption, notUploaded ? Token::orange : Token::text2, this), 1);
    }

    QHBoxLayout* links = bigRowLine(column, Space::s12);
    // Hands the button back so that each call can be wired up on the spot.
    auto addLink = [this, links](const QString& text, const QString& help) {
        QPushButton* b = InsightsWidgets::link(text, TextStyle::caption, this);
        b->setToolTip(help);
        links->addWidget(b);
        return b;
    };
    connect(addLink(QStringLiteral("What is this?"), QString()), &QPushButton::clicked, this, &BigRow::explain);
    connect(addLink(QStringLiteral("Show"), QString()), &QPushButton::clicked, this, [this] { m_app.reveal(m_item.node); });
    connect(addLink(QStringLiteral("Show in Folder"), QString()), &QPushButton::clicked, this,
            [this] { ResultsActions::defaults(m_app)->showInFileManager(m_item.node); });
    connect(addLink(QStringLiteral("Always keep"),
                    QStringLiteral("Takes it off this list for good. Korvane won't suggest it again. Undo in Settings › Rules.")),
            &QPushButton::clicked, this, [this] { m_app.insights().keep(m_item.node, m_item.node->name()); });
    links->addStretch(1);

    // Changes a local copy of the selection and stores it whole through set(), keeping the ids
    // ticked in other rows.
    connect(m_tick, &QCheckBox::toggled, this, [this](bool on) {
        QSet<QUuid> ids = m_app.insights().bigSelected();
        if (on)
            ids.insert(m_item.id);
        else
            ids.remove(m_item.id);
        m_app.insights().bigSelected.set(ids);
    });
    // changed fires for any state value, so others are ignored, and the row repaints only when its
    // own tint flips rather than on each hover move.
    connect(&m_app, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        if (which == &m_app.hovered) {
            const bool tinted = hoverTintShown(m_app.hovered(), m_item.node);
            if (tinted != m_tinted) {
                m_tinted = tinted;
                update();
            }
        }
    });
    // Takes over the initial tick and lock, since the item may already be selected or in use.
    sync();
}

void BigRow::sync()
{
    const bool busy = m_app.inUse(m_item.node->path());
    m_tick->setEnabled(!busy);
    m_tick->setToolTip(busy ? QStringLiteral("A running task is working on this") : QString());
    // Without the blocker, setChecked() would emit toggled and the handler above would write the
    // selection back into the state it was just read from.
    const QSignalBlocker quiet(m_tick);
    m_tick->setChecked(m_app.insights().bigSelected().contains(m_item.id));
}

// Collects the Label children only: the name comes back as shortened for display, and the links,
// being push buttons, are missing.
QStringList BigRow::texts() const
{
    QStringList out;
    for (const Label* l : findChildren<Label*>())
        out.append(l->text());
    return out;
}

// Draws just the tint; the child widgets paint themselves on top of it.
void BigRow::paintEvent(QPaintEvent*)
{
    if (!m_tinted)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Paint::roundedRect(&p, rect(), 8, Theme::tint(Token::accent, TintLevel::Weak));
}

void BigRow::enterEvent(QEnterEvent*)
{
    m_app.hovered.set(m_item.node);
}

void BigRow::leaveEvent(QEvent*)
{
    // Another view may have set its own hovered node by now, and clearing it unconditionally would
    // wipe that out.
    if (m_app.hovered() == m_item.node)
        m_app.hovered.set(nullptr);
}

void BigRow::explain()
{
    // Each click makes a new popover. It deletes itself once closed, and as a child of the row it
    // goes away with the row at the latest.
    auto* popover = new Popover(this);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setPopoverWidth(360);
    popover->setMaximumContentHeight(QWIDGETSIZE_MAX);  // as tall as the screen allows, then it scrolls
    popover->setContent(ResultsActions::defaults(m_app)->makeExplainView(m_item.node, popover));
    connect(popover, &Popover::closed, popover, &QObject::deleteLater);
    popover->showFor(this, Qt::LeftEdge);
}

}  // namespace korvane
