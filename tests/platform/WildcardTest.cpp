// A compiled pattern must give the system matcher's answer for every text,
// whichever of its two paths it takes.
#include "platform/Wildcard.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

using namespace korvane;

namespace {

struct WildcardCase {
    const char* pattern;
    const char* text;
    bool ignoreCase;
    bool expected;
};

// For `*ab` on `aab` the star first tries to take nothing, then has to take one `a` before the
// rest fits. The row with many stars has no `b` in its text, so a matcher that tries every split
// takes very long to say no.
const WildcardCase kWildcardCases[] = {
    {"zzzz*", "report.pdf", true, false},
    {"*.PNG", "Screenshot 2024.png", true, true},
    {"*.PNG", "Screenshot 2024.png", false, false},
    {"*", "", false, true},
    {"", "", false, true},
    {"", "a", false, false},
    {"?", "", false, false},
    {"a*b*c", "aXbYbZc", false, true},
    {"a*b*c", "aXbYbZ", false, false},
    {"*ab", "aab", false, true},
    {"*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false, false},
    {"*", ".hidden", false, true},               // no special leading dot
    {"/home/*/cache", "/home/me/x/cache", false, true},  // "*" crosses "/"
    {"?.txt", "é.txt", false, true},             // one character, two bytes
    {"*É*", "café", true, true},                  // locale folding of non-ASCII
    {"CAF?", "café", true, true},
    {"[abc]x", "bx", false, true},
    {"[!abc]x", "bx", false, false},
    {"\\*x", "*x", false, true},
    {"\\*x", "ax", false, false},
    {"Report-??.PDF", "report-07.pdf", true, true},
    {"Report-??.PDF", "report-7.pdf", true, false},
};

class WildcardAgreement : public ::testing::TestWithParam<WildcardCase> {
protected:
    // A program starts in the plain C locale, where the two bytes of `é` don't count as one
    // character. The setting holds for the whole process and is not put back afterwards.
    static void SetUpTestSuite() { std::setlocale(LC_ALL, "C.UTF-8"); }
};

}  // namespace

TEST_P(WildcardAgreement, CompiledPatternAgreesWithTheSystemMatcher)
{
    const WildcardCase c = GetParam();
    const platform::WildcardPattern compiled(QByteArray(c.pattern), c.ignoreCase);
    EXPECT_EQ(platform::wildcardMatchBytes(c.pattern, c.text, c.ignoreCase), c.expected);
    EXPECT_EQ(compiled.matches(c.text), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, WildcardAgreement, ::testing::ValuesIn(kWildcardCases),
                         [](const ::testing::TestParamInfo<WildcardCase>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // row's index is used instead of the pattern: the first row is Case0.
                             return "Case" + std::to_string(info.index);
                         });

TEST(WildcardPattern, SamePatternServesManyTexts)
{
    // The miss between two hits would show state left over from an earlier call.
    const platform::WildcardPattern pattern(QByteArrayLiteral("*.log"), true);
    EXPECT_TRUE(pattern.matches("a.LOG"));
    EXPECT_FALSE(pattern.matches("a.log.gz"));
    EXPECT_TRUE(pattern.matches("b.log"));
}
