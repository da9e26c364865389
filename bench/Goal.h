#pragma once
// One way for the C++ benches to print a figure beside its goal (the bench
// scripts use bench/goal.sh the same way): "1.07× (goal ≤ 1.15×) met".
#include <cstdio>
#include <string>

namespace korvane::bench {

enum class Goal { AtMost, AtLeast, Under };

inline bool goalMet(double value, Goal goal, double limit)
{
    switch (goal) {
    case Goal::AtMost: return value <= limit;
    case Goal::AtLeast: return value >= limit;
    case Goal::Under: return value < limit;
    }
    return false;
}

// "VALUEunit (goal ≤ LIMITunit) met" or "… not met"; unit follows the
// numbers ("×", " s", " ms", " MB").
inline std::string goalText(double value, Goal goal, double limit, const char* unit = "×")
{
    const char* sign = goal == Goal::AtMost ? "≤" : goal == Goal::AtLeast ? "≥" : "<";
    char text[160];
    std::snprintf(text, sizeof text, "%.2f%s (goal %s %g%s) %s", value, unit, sign, limit, unit,
                  goalMet(value, goal, limit) ? "met" : "not met");
    return text;
}

}  // namespace korvane::bench
