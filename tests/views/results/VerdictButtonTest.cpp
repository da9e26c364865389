// The verdict mark of an item row: hidden (no room taken) while the advisor
// has no verdict for the node, the verdict's symbol otherwise, following the
// advisor's flags as they change; a click opens the node's verdict popover
// once, however often it is clicked.
#include "model/advisor/AdvisorState.h"
#include "ResultsTestSupport.h"
#include "views/results/VerdictButton.h"
#include "views/results/VerdictPopover.h"
#include "views/style/Popover.h"

#include <QHBoxLayout>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

TEST(VerdictButton, ShowsTheAdvisorsVerdictOnlyAndOpensItsPopoverOnce)
{
    ResultsFixture f;
    FileNode* report = f.find(QStringLiteral("Documents/report.pdf"));
    QWidget host;
    auto* row = new QHBoxLayout(&host);
    auto* button = new VerdictButton(*f.state, report, f.actions, &host);
    row->addWidget(button);
    host.show();
    EXPECT_FALSE(button->isVisibleTo(&host));
    EXPECT_TRUE(button->symbol().isEmpty());
    EXPECT_EQ(button->toolTip(), QStringLiteral("Why? Click to see the reasoning"));

    const struct {
        Verdict verdict;
        const char* symbol;
    } cases[] = {{Verdict::Safe, "checkmark.circle.fill"},
                 {Verdict::Caution, "exclamationmark.circle.fill"},
                 {Verdict::Keep, "hand.raised.fill"}};
    for (const auto& c : cases) {
        f.state->advisor().flagged.set({{report, c.verdict}});
        EXPECT_TRUE(button->isVisibleTo(&host)) << c.symbol;
        EXPECT_EQ(button->symbol(), QString::fromLatin1(c.symbol));
    }
    // Another node's verdict is not this one's.
    f.state->advisor().flagged.set({{f.find(QStringLiteral("Documents/notes.txt")), Verdict::Safe}});
    EXPECT_FALSE(button->isVisibleTo(&host));

    f.state->advisor().flagged.set({{report, Verdict::Caution}});
    button->click();
    Popover* popover = button->popover();
    ASSERT_NE(popover, nullptr);
    EXPECT_NE(qobject_cast<VerdictPopover*>(popover->content()), nullptr);
    button->click();
    EXPECT_EQ(button->popover(), popover);
    EXPECT_EQ(host.findChildren<Popover*>().size(), 1);
    popover->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(button->popover(), nullptr);
}
