/*
 * Turns a total and a selected count into the wording, symbol and press value of a button, which
 * keeps the last result so that a press does what its text says.
 */
#include "views/shell/SelectAllToggle.h"

#include "views/style/Icons.h"
#include "views/style/Style.h"

namespace korvane {

SelectAllLook selectAllLook(int total, int selected)
{
    SelectAllLook look;
    // With nothing to tick the defaults go back, whose shown flag is false.
    if (total < 1)
        return look;
    // A count above the total is also full: 5 selected of 3 gives "Select none".
    const bool all = selected >= total;
    look.shown = true;
    look.symbol = selected <= 0 ? QStringLiteral("square")
                  : all         ? QStringLiteral("checkmark.square.fill")
                                : QStringLiteral("minus.square.fill");
    look.token = selected <= 0 ? Token::text2 : Token::accent;
    look.text = all ? QStringLiteral("Select none") : QStringLiteral("Select all (%1)").arg(total);
    look.help = all ? QStringLiteral("Untick everything shown") : QStringLiteral("Tick everything shown");
    look.pressTicks = !all;
    return look;
}

SelectAllToggle::SelectAllToggle(int total, int selected, std::function<void(bool)> set, QWidget* parent)
    : QPushButton(parent), m_set(std::move(set))
{
    Style::setRole(this, Style::Role::Borderless);
    connect(this, &QPushButton::clicked, this, [this] {
        // A press leaves the look unchanged; new counts have to arrive through setCounts().
        if (m_look.shown && m_set)
            m_set(m_look.pressTicks);
    });
    setCounts(total, selected);
}

void SelectAllToggle::setCounts(int total, int selected)
{
    m_look = selectAllLook(total, selected);
    setVisible(m_look.shown);
    if (!m_look.shown)
        return;
    setText(m_look.text);
    setToolTip(m_look.help);
    Icons::bind(this, m_look.symbol, 14, m_look.token);
}

}  // namespace korvane
