// The automation command table: which row a text selects, what a few rows do
// to the state, and the "korvane-state.txt" line.
#include "model/automation/AutomationCommands.h"
#include "model/automation/AutomationFiles.h"
#include "model/jobs/Job.h"
#include "model/state/AppState.h"
#include "model/state/StateTestSupport.h"
#include "model/trash/TrashState.h"
#include "support/TestEnv.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::automation;

namespace {

// Each topic has a file of its own. The text for an unreadable file equals no expected line, so a
// command that wrote nothing fails the comparison.
QString readStateFile(const QString& topic)
{
    QFile f(stateFilePath(topic));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

}  // namespace

// A row ending in a blank is a prefix and hands on the rest as its argument; other rows have to
// equal the whole text. The first fitting row wins. "compare zoomed.mov" isn't equal to "compare
// zoom", so it falls to "compare " with "zoomed.mov", while "tour next " fits neither "tour" nor
// "tour next" and finds no row.
TEST(AutomationCommands, MatchingComparesTheWholeTextInTableOrder)
{
    const struct {
        const char* text;
        const char* row;  // nullptr: no row
        const char* argument;
    } cases[] = {
        {"compare zoom", "compare zoom", ""},          // before the prefix "compare "
        {"compare chart", "compare chart", ""},
        {"compare zoomed.mov", "compare ", "zoomed.mov"},
        {"tour", "tour", ""},
        {"tour next", "tour next", ""},
        {"tour next ", nullptr, ""},
        {"dump-state\n", nullptr, ""},                 // a line end is part of the text
        {"Dump-state", nullptr, ""},
        {"scan  /x", "scan ", " /x"},                  // the second blank is the argument's
        {"scan ", "scan ", ""},
        {"scan", nullptr, ""},
        {"cloud-guide", "cloud-guide", ""},
        {"cloud-guide ", "cloud-guide ", ""},
        {"cloud-guide Dropbox", "cloud-guide ", "Dropbox"},
        {"gphotos", "gphotos", ""},
        {"gphotos-scan", "gphotos-scan", ""},
        {"gphotos-rpc abc [1]", "gphotos-rpc ", "abc [1]"},
        {"scan-cloud ~/Drive", "scan-cloud ", "~/Drive"}, // not "scan ": no blank after "scan"
        {"fake-result 12 x", "fake-result ", "12 x"},
        {"", nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts with a text no case expects, so a matched row has to set the argument even when
        // it is empty.
        QString argument = QStringLiteral("unset");
        const int row = matchRow(QString::fromUtf8(c.text), &argument);
        if (!c.row) {
            EXPECT_EQ(row, -1);
            continue;
        }
        ASSERT_GE(row, 0);
        EXPECT_EQ(rowText(row), QString::fromUtf8(c.row));
        EXPECT_EQ(argument, QString::fromUtf8(c.argument));
    }
    // The table holds every row once: 85 rows, the last "remove-test-addons".
    EXPECT_EQ(rowText(84), QStringLiteral("remove-test-addons"));
    // An index past the end gives an empty text. With the check above this pins the table's length
    // and last row, so adding a row means changing both.
    EXPECT_TRUE(rowText(85).isEmpty());
}

TEST(AutomationCommands, PiecesAndFakeResults)
{
    // Empty parts are dropped: "/a||/b" gives two pieces and a lone "|" gives none.
    EXPECT_EQ(pieces(QStringLiteral("/a||/b"), QLatin1Char('|')), (QStringList{"/a", "/b"}));
    EXPECT_EQ(pieces(QStringLiteral("|"), QLatin1Char('|')), QStringList());
    EXPECT_EQ(pieces(QStringLiteral("/a|/b|/c"), QLatin1Char('|')).size(), 3);

    // The first word is the number of bytes, or 0 if it isn't a number; a further word of whatever
    // kind adds a location. "  77   a  b" gives 77 with a location, and in "lots 5" the 5 counts
    // only as that further word.
    const struct {
        const char* argument;
        int64_t freed;
        bool withLocation;
    } cases[] = {
        {"1234", 1234, false},
        {"1234 more", 1234, true},
        {"  77   a  b", 77, true},
        {"lots", 0, false},
        {"lots 5", 0, true},
        {"", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        const CleanResult r = fakeResult(QString::fromUtf8(c.argument));
        EXPECT_EQ(r.freed, c.freed);
        EXPECT_TRUE(r.changedDisk);
        EXPECT_FALSE(r.permanentlyDeleted);
        // The location is one fixed path, whatever the extra words say.
        EXPECT_EQ(r.trashed, c.withLocation ? QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/nonexistent"))}
                                            : QList<QUrl>());
    }
}

TEST(AutomationCommands, StateLineBeforeAnyScanAndWithJobs)
{
    test::StateFakes fakes;
    AppState state(test::fakeServices(fakes));
    perform(state, QStringLiteral("dump-state"));
    // The whole line is compared, so a field added, renamed or moved has to be changed here too. A
    // root of -1 stands for no scan, which keeps it apart from a scanned size of 0.
    EXPECT_EQ(readStateFile(QStringLiteral("state")),
              QStringLiteral("root=-1 shrink=0 jobs=[] pending=none history=0 big=false leftovers=0 "
                             "checking=false dups=false/0 advisor=done insights=none"));

    Job merging;
    merging.area = Job::Area::duplicates();
    merging.title = QStringLiteral("Merge");
    merging.total = 10;
    merging.done = 10;
    Job shrinking;
    shrinking.area = Job::Area::shrink(MediaKind::Photo);
    shrinking.title = QStringLiteral("Shrink");
    // With a total of 1 the line shows the label and an ellipsis; the merge job, with a total of
    // 10, shows its count as 10/10.
    shrinking.total = 1;
    state.addJob(merging);
    state.addJob(shrinking);
    EXPECT_TRUE(stateLine(state).contains(QStringLiteral("jobs=[\"Merging 10/10\", \"Shrinking…\"] ")))
        << stateLine(state).toStdString();
}

TEST(AutomationCommands, RowsActOnTheStateAndMissingAreasSayWhy)
{
    test::StateFakes fakes;
    AppState state(test::fakeServices(fakes));
    // The row is "fake-result " and its argument "2048 x", so the result reaches the trash state
    // without any cleaning having run.
    perform(state, QStringLiteral("fake-result 2048 x"));
    ASSERT_TRUE(state.trash().cleanResult().has_value());
    EXPECT_EQ(state.trash().cleanResult()->freed, 2048);
    perform(state, QStringLiteral("close-result"));
    EXPECT_FALSE(state.trash().cleanResult().has_value());

    perform(state, QStringLiteral("chart treemap"));
    EXPECT_EQ(state.chartStyle(), ChartStyle::Treemap);
    // An empty argument selects the circular chart. The treemap was set just before, so the change
    // can be seen.
    perform(state, QStringLiteral("chart "));
    EXPECT_EQ(state.chartStyle(), ChartStyle::Circular);
    // The line end belongs to the argument, and "treemap\n" isn't taken for "treemap": the chart
    // stays circular.
    perform(state, QStringLiteral("chart treemap\n"));  // matches "chart " with another argument
    EXPECT_EQ(state.chartStyle(), ChartStyle::Circular);

    perform(state, QStringLiteral("tab big"));
    EXPECT_EQ(state.panelTab(), PanelTab::BigOld);
    // "tab clean" is compared as a whole text, so the line end leaves it without a row, unlike the
    // chart command above.
    perform(state, QStringLiteral("tab clean\n"));  // no row: nothing changes
    EXPECT_EQ(state.panelTab(), PanelTab::BigOld);

    // Without a scan no node is found, and nothing happens.
    perform(state, QStringLiteral("hover ~/nothing"));
    EXPECT_EQ(state.hovered(), nullptr);
    // Nothing has been trashed in this state, so both commands find no first entry; the test only
    // asks that they return.
    perform(state, QStringLiteral("put-back-first"));
    perform(state, QStringLiteral("restore-first"));

    // Without the online photo library a row on it says so in its own file.
    perform(state, QStringLiteral("dump-gphotos"));
    // The error goes to the "gphotos" file, the one a successful dump would fill, so whoever waits
    // for that file gets an answer either way.
    EXPECT_TRUE(readStateFile(QStringLiteral("gphotos")).startsWith(QStringLiteral("ERROR: ")));
}
