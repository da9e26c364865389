/*
 * Checks a text box that grows with its content up to a fixed height and can hand Ctrl+Return to a
 * submit action. The height rule is tried first on plain numbers and later through the size hint
 * of a real widget. Between the two, key presses sent to the inner editor show who handles Return
 * and when the placeholder gives way.
 */
#include "views/shell/MultilineInput.h"

#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace korvane;

TEST(MultilineInput, FittedHeightStaysBetweenMinimumAnd220)
{
    struct Case {
        int content, min, expected;
    };
    // The minimum is applied first and the 220 cap last, so the cap wins: content 40 with minimum
    // 60 gives 60, but content 100 with minimum 300 gives 220.
    const Case cases[] = {{40, 60, 60}, {100, 60, 100}, {400, 60, 220}, {100, 300, 220}};
    for (const Case& c : cases)
        EXPECT_EQ(MultilineInput::fittedHeight(c.content, c.min), c.expected) << c.content << " " << c.min;
}

TEST(MultilineInput, ReturnKeysAndPlaceholder)
{
    struct Case {
        const char* what;
        Qt::KeyboardModifiers mods;
        bool withSubmit;
        int submits;
        bool lineBreak;
    };
    const Case cases[] = {
        {"ctrl+return submits", Qt::ControlModifier, true, 1, false},
        {"ctrl+shift+return submits", Qt::ControlModifier | Qt::ShiftModifier, true, 1, false},
        {"return alone breaks the line", Qt::NoModifier, true, 0, true},
        {"ctrl+return without action is the editor's", Qt::ControlModifier, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MultilineInput input(QStringLiteral("Describe it"), 60);
        int submits = 0;
        if (c.withSubmit)
            input.setOnSubmit([&] { ++submits; });
        input.show();
        EXPECT_TRUE(input.placeholderShown());
        QTest::keyClicks(input.editor(), QStringLiteral(" "));
        EXPECT_FALSE(input.placeholderShown());  // a blank counts
        QTest::keyClick(input.editor(), Qt::Key_Return, c.mods);
        EXPECT_EQ(submits, c.submits);
        // Without a submit action the text is left unchecked, as the outcome is the editor's own.
        if (c.lineBreak) {
            EXPECT_EQ(input.text(), QStringLiteral(" \n"));
        } else if (c.withSubmit) {
            EXPECT_EQ(input.text(), QStringLiteral(" "));
        }
        input.setText(QString());
        EXPECT_TRUE(input.placeholderShown());
    }
}

TEST(MultilineInput, GrowsWithTextUpTo220)
{
    MultilineInput input(QString(), 60);
    input.resize(300, 60);
    input.show();
    EXPECT_EQ(input.sizeHint().height(), 60);
    input.setText(QStringLiteral("a\nb\nc\nd\ne"));
    const int five = input.sizeHint().height();
    EXPECT_GT(five, 60);
    // Forty line breaks make 41 empty lines, well past the cap.
    input.setText(QString(40, QLatin1Char('\n')));
    EXPECT_EQ(input.sizeHint().height(), MultilineInput::kMaxHeight);
}
