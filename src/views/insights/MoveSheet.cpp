/*
 * Builds a confirmation sheet whose wording depends on whether the destination is cloud storage or
 * not, and starts the move when confirmed. The constructor adds up the item sizes, keeps the title
 * and sentence for the accessors, and stacks heading, explanation and link choice in the sheet's
 * body. The static text functions need no widget, so the same wording can be had without opening a
 * sheet. The constructor itself moves nothing; the primary button's click hands items, destination
 * and choice to the insights state.
 */
#include "views/insights/MoveSheet.h"

#include "model/insights/InsightsState.h"
#include "model/scan/FileNode.h"
#include "model/scan/Fmt.h"
#include "model/state/AppState.h"
#include "views/insights/InsightsWidgets.h"
#include "views/style/Label.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

// Only a count of 1 takes the singular; 0 and 2 both read "items".
QString MoveSheet::title(const Destination& dest, int count, int64_t size)
{
    return QStringLiteral("Move ") + QString::number(count) + (count == 1 ? QStringLiteral(" item") : QStringLiteral(" items"))
        + QStringLiteral(" (") + Fmt::bytes(size) + QStringLiteral(") to ") + dest.name + QLatin1Char('?');
}

QString MoveSheet::whatHappens(const Destination& dest)
{
    if (dest.kind == Destination::Kind::Cloud)
        return QStringLiteral("They go into “Korvane Archive” in ") + dest.name
            + QStringLiteral(". Once uploaded, Korvane keeps them online-only so they stop taking space here.");
    return QStringLiteral("They go into “Korvane Archive” on ") + dest.name
        + QStringLiteral(". The originals are removed only after the copy is complete.");
}

QString MoveSheet::linkDetail(const Destination& dest)
{
    if (dest.kind == Destination::Kind::Cloud)
        return QStringLiteral("Apps and projects still find the files at their old path. Opening one downloads it again.");
    return QStringLiteral("Apps and projects still find the files at their old path, as long as ") + dest.name
        + QStringLiteral(" is connected.");
}

MoveSheet::MoveSheet(AppState& app, const Destination& dest, const QList<BigItem>& items, QWidget* parent)
    : Sheet(parent, 460)
{
    // Summed in 64 bits because byte totals soon pass what an int holds. Each item's node is
    // dereferenced, so none may be null.
    int64_t size = 0;
    for (const BigItem& b : items)
        size += b.node->size;
    m_title = title(dest, int(items.size()), size);
    m_sentence = whatHappens(dest);

    auto* head = new QHBoxLayout;
    head->setSpacing(Space::s8);
    head->addWidget(InsightsWidgets::symbol(dest.kind == Destination::Kind::Cloud ? QStringLiteral("icloud")
                                                                                  : QStringLiteral("externaldrive"),
                                            20, Token::text, this));
    auto* titleLabel = new Label(QString(), TextStyle::title3, Token::text, this);
    titleLabel->setTextStyle(TextStyle::title3, QFont::Bold);
    titleLabel->setText(m_title);
    titleLabel->setWordWrap(true);
    head->addWidget(titleLabel, 1);
    body()->addLayout(head);

    auto* sentence = new Label(m_sentence, TextStyle::body, Token::text2, this);
    sentence->setWordWrap(true);
    body()->addWidget(sentence);

    auto* choice = new QHBoxLayout;
    choice->setSpacing(Space::s8);
    m_link = new QCheckBox(this);
    m_link->setChecked(true);
    // The checkbox has no text of its own, since its words sit in separate labels, so a screen
    // reader needs this name.
    m_link->setAccessibleName(QStringLiteral("Leave a link in the old place"));
    // Top alignment keeps the box level with the first line when the second one wraps.
    choice->addWidget(m_link, 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(Space::s2);
    auto* first = new Label(QStringLiteral("Leave a link in the old place"), TextStyle::body, Token::text, this);
    first->setBuddy(m_link);
    lines->addWidget(first);
    auto* second = new Label(linkDetail(dest), TextStyle::caption, Token::text2, this);
    second->setWordWrap(true);
    lines->addWidget(second);
    choice->addLayout(lines, 1);
    body()->addLayout(choice);

    addCancel(QStringLiteral("Cancel"));
    QPushButton* move = setPrimary(QStringLiteral("Move"));
    AppState* state = &app;
    // The click comes after the constructor has returned, so destination and items are captured by
    // value. The nodes the items point to are not copied and must still exist by then, as must the
    // application state.
    connect(move, &QPushButton::clicked, this, [this, state, dest, items] {
        state->insights().move(items, dest, m_link->isChecked());
        accept();
    });
}

}  // namespace korvane
