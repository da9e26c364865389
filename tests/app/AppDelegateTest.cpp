// The application delegate: a report run shows nothing on the desktop,
// not even when another part asks to bring the window forward (also with
// the automation flag); any other run does.
#include "app/AppDelegate.h"
#include "model/automation/TestMode.h"
#include "model/state/InAppNotifications.h"
#include "support/TestEnv.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace korvane;

TEST(AppDelegate, ReportRunKeepsEveryWindowHidden)
{
    struct Case {
        QStringList arguments;
        bool shows;
    } cases[] = {
        {{"korvane"}, true},
        {{"korvane", "--scan", "/tmp", "--print-report"}, false},
        {{"korvane", "--print-report", "--test-window"}, false},
        {{"korvane", "--print-reports"}, true},  // only the exact word counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QWidget window;
        AppDelegate delegate(window);
        delegate.didFinishLaunching(c.arguments);
        EXPECT_EQ(delegate.showsWindows(), c.shows);

        QStringList posted;
        QObject receiver;
        QObject::connect(&InAppNotifications::instance(), &InAppNotifications::posted, &receiver,
                         [&posted](InAppEvent event, const QVariantMap& info) {
                             posted << rawValue(event) + '=' + info.value("action").toString();
                         });
        delegate.notificationClicked(QStringLiteral("open-results"));
        EXPECT_EQ(window.isVisible(), c.shows);
        EXPECT_EQ(posted, QStringList{"korVaneNotificationAction=open-results"});
        // None of these starts the automation mode (the report run wins).
        EXPECT_FALSE(TestMode::started());
    }
}
