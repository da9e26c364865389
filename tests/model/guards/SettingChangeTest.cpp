// How a changed setting's values read: on/off for a switch, whole numbers
// without decimals, anything else in the shortest form that reads back equal.
#include "model/guards/SettingChange.h"

#include <gtest/gtest.h>
#include <limits>

using namespace korvane;

TEST(SettingChange, ValueTexts)
{
    const struct {
        bool isBool;
        double value;
        const char* text;
    } cases[] = {
        {true, 1, "on"},     {true, 0, "off"},      {true, 2, "on"},        {false, 3.0, "3"},
        {false, -2, "-2"},   {false, 0.25, "0.25"}, {false, 0.1, "0.1"},    {false, 1.0 / 3.0, "0.3333333333333333"},
        {false, 1e20, "1e+20"}, {false, 30, "30"},
    };
    for (const auto& c : cases) {
        SettingChange change;
        change.isBool = c.isBool;
        change.oldValue = c.value;
        change.newValue = c.value;
        EXPECT_EQ(change.oldText(), c.text) << c.value;
        if (!c.isBool)
            EXPECT_EQ(change.newText().toDouble(), c.value);  // reads back equal
    }
}
