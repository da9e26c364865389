// The scanning screen's words: title, the line under the bar, elapsed
// seconds and the path shown with "~".
#include "views/start/ScanningTexts.h"

#include <gtest/gtest.h>

using namespace korvane;

// The flag alone picks the sentence: once it is true, the name passed in no longer appears in the
// title.
TEST(ScanningTexts, TitleFollowsTheWrapUp)
{
    EXPECT_EQ(ScanningTexts::title(false, "Home"), QStringLiteral("Looking through Home\u2026"));
    EXPECT_EQ(ScanningTexts::title(true, "Home"), QStringLiteral("Writing your overview\u2026"));
}

TEST(ScanningTexts, ProgressLine)
{
    // The value must be missing when there is no fraction yet and also during the wrap-up, which
    // overrides the 0.5 passed with it. At 0.99 the value stays although the text gives up the
    // percentage.
    struct Case {
        bool wrapUp;
        std::optional<double> fraction;
        bool determinate;
        QString text;
    } cases[] = {
        {false, std::nullopt, false, "First time here, so no time estimate yet"},
        {true, 0.5, false, "The scan is done. Your results open in a few seconds."},
        {false, 0.0, true, "0%"},
        {false, 0.42, true, "42%"},
        {false, 0.985, true, "98%"},  // truncated, never rounded up
        {false, 0.99, true, QStringLiteral("Almost done\u2026")},
    };
    for (const Case& c : cases) {
        const auto line = ScanningTexts::progress(c.wrapUp, c.fraction);
        EXPECT_EQ(line.value.has_value(), c.determinate) << c.text.toStdString();
        EXPECT_EQ(line.text, c.text);
    }
}

TEST(ScanningTexts, ElapsedIsWholeSecondsWithoutMinutes)
{
    // A fixed start keeps the clock out of the test. Part seconds are cut off, so 185,900 ms reads
    // 185s and 999 ms reads 0s.
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    EXPECT_EQ(ScanningTexts::elapsed(start, start.addMSecs(185'900)), "185s");
    EXPECT_EQ(ScanningTexts::elapsed(start, start.addMSecs(999)), "0s");
    EXPECT_EQ(ScanningTexts::elapsed(start, start.addSecs(75)), "75s");
}

TEST(ScanningTexts, HomeRelativePath)
{
    const QString home = "/home/ada";
    // The home folder itself becomes a bare tilde; below it, only the prefix is replaced and the
    // rest of the path stays.
    EXPECT_EQ(ScanningTexts::currentPath("/home/ada", home), "~");
    EXPECT_EQ(ScanningTexts::currentPath("/home/ada/Documents/Old", home), "~/Documents/Old");
    EXPECT_EQ(ScanningTexts::currentPath("/home/ada2/x", home), "/home/ada2/x");  // a name that merely starts alike
    EXPECT_EQ(ScanningTexts::currentPath("/etc", home), "/etc");
}
