#pragma once
// The one tick-all control of the lists that tick items: a borderless button
// with an empty, partly filled or ticked square and "Select all (N)" or
// "Select none". It shows nothing while there is nothing to tick. Pressing
// it ticks everything unless everything is ticked, then unticks everything.
#include "views/style/Theme.h"

#include <QPushButton>
#include <functional>

namespace korvane {

struct SelectAllLook {
    bool shown = false;
    QString symbol;  // "square", "minus.square.fill" or "checkmark.square.fill"
    Token token = Token::text2;
    QString text;
    QString help;
    bool pressTicks = true;  // the value a press hands to `set`
};
SelectAllLook selectAllLook(int total, int selected);

class SelectAllToggle : public QPushButton {
    Q_OBJECT
public:
    // `set` receives true (tick all) or false (untick all) on a press.
    SelectAllToggle(int total, int selected, std::function<void(bool)> set, QWidget* parent = nullptr);
    void setCounts(int total, int selected);
    const SelectAllLook& look() const { return m_look; }

private:
    SelectAllLook m_look;
    std::function<void(bool)> m_set;
};

}  // namespace korvane
