/*
 * Drives add-on approval requests through a real AppState and MainWindow, and records each answer
 * that comes back. A request enters the add-on host's queue, the window shows a sheet for the one
 * in front, and the sheet's button, Escape or the closing of the window calls the request's decide
 * function. The fixture's answers list is where those calls land, so its order and length show
 * that each request was answered once and in turn. The add-on views must be installed before the
 * window is built, and the window must go before the state it refers to.
 */
#include "app/RealServices.h"
#include "model/addons/AddonHost.h"
#include "model/state/AppState.h"
#include "model/trash/TrashItem.h"
#include "views/FeatureViews.h"
#include "views/addons/AddonApprovalSheet.h"
#include "views/addons/AddonsViews.h"
#include "views/shell/MainWindow.h"
#include "views/style/Icons.h"

#include <QLabel>

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace korvane;
using Kind = MainWindow::SheetKind;

namespace {

struct ApprovalSheetFixture : ::testing::Test {
    std::unique_ptr<AppState> app;
    std::unique_ptr<MainWindow> window;
    QList<std::pair<QString, bool>> answers;

    void SetUp() override
    {
        StateServices s = realServices();
        // Volumes and Trash are replaced by empty results and the eviction loop is off, so the
        // test does not depend on the disks or the Trash of the machine it runs on.
        s.listVolumes = [] { return QList<VolumeInfo>{}; };
        s.scanTrash = [] { return std::optional<QList<TrashItem>>(QList<TrashItem>{}); };
        s.runEvictionLoop = false;
        s.arguments = {"korvane"};
        s.appIsActive = [] { return true; };
        app = std::make_unique<AppState>(s);
        installAddonsViews(FeatureViews::installed());
        window = std::make_unique<MainWindow>(*app);
        window->show();
    }
    void TearDown() override
    {
        // The window was built on *app, so it goes first. Resetting it here also matters for
        // answers: that member is declared last and would be destroyed before the window, while a
        // pending decide may still append to it.
        window.reset();
        app.reset();
        // The registry of installed views outlives the fixture, so it is emptied for the next
        // test.
        FeatureViews::installed() = {};
    }
    AddonApproval request(const QString& name, bool command)
    {
        AddonApproval a;
        a.addonName = QStringLiteral("Tidy");
        a.title = name;
        a.detail = QStringLiteral("~/notes.txt\n\nNew contents (first lines):\nhello");
        a.isCommand = command;
        // The name is captured by value because the request outlives this call; the recorded pair
        // then tells which request was answered.
        a.decide = [this, name](bool allowed) { answers.append({name, allowed}); };
        return a;
    }
    // Null when no sheet of this kind is open. Call it anew after each answer, since the sheet on
    // screen may be another one.
    AddonApprovalSheet* shown() { return qobject_cast<AddonApprovalSheet*>(window->sheet(Kind::AddonApproval)); }
};

TEST_F(ApprovalSheetFixture, EachWayOfClosingAnswersOnceAndTheNextRequestFollows)
{
    app->addons().enqueueApproval(request(QStringLiteral("one"), false));
    app->addons().enqueueApproval(request(QStringLiteral("two"), true));
    app->addons().enqueueApproval(request(QStringLiteral("three"), false));
    ASSERT_NE(shown(), nullptr);
    EXPECT_EQ(shown()->commandWarning(), nullptr);
    // "“Tidy” wants to:" carries the kind's symbol.
    EXPECT_EQ(shown()->symbol(), QStringLiteral("doc.text"));
    EXPECT_EQ(Icons::boundSymbol(shown()->findChild<QLabel*>(QStringLiteral("approvalSymbol"))),
              QStringLiteral("doc.text"));

    // Return answers neither button.
    QTest::keyClick(shown(), Qt::Key_Return);
    EXPECT_TRUE(answers.isEmpty());
    ASSERT_NE(shown(), nullptr);

    // Escape refuses the first, once; the second (a command) shows its warning.
    QTest::keyClick(shown(), Qt::Key_Escape);
    ASSERT_NE(shown(), nullptr);
    EXPECT_NE(shown()->commandWarning(), nullptr);
    EXPECT_EQ(shown()->symbol(), QStringLiteral("terminal"));
    shown()->allowButton()->click();
    ASSERT_NE(shown(), nullptr);
    shown()->refuseButton()->click();
    EXPECT_EQ(shown(), nullptr);
    EXPECT_FALSE(app->addons().approval().has_value());
    // Three requests and exactly three answers: a second call of decide by any sheet would make
    // the list longer.
    EXPECT_EQ(answers, (QList<std::pair<QString, bool>>{
                           {QStringLiteral("one"), false}, {QStringLiteral("two"), true}, {QStringLiteral("three"), false}}));
}

TEST_F(ApprovalSheetFixture, ClosingTheMainWindowRefusesTheRequestOnScreenOnce)
{
    app->addons().enqueueApproval(request(QStringLiteral("one"), true));
    app->addons().enqueueApproval(request(QStringLiteral("two"), false));
    ASSERT_NE(shown(), nullptr);
    window->close();
    EXPECT_EQ(shown(), nullptr);
    // Only the request on screen is refused. The second has no answer yet, which the next steps
    // rely on.
    EXPECT_EQ(answers, (QList<std::pair<QString, bool>>{{QStringLiteral("one"), false}}));
    // The next waits for the window; shown again, it can be allowed.
    window->show();
    ASSERT_NE(shown(), nullptr);
    shown()->allowButton()->click();
    EXPECT_EQ(answers, (QList<std::pair<QString, bool>>{{QStringLiteral("one"), false}, {QStringLiteral("two"), true}}));
}

}  // namespace
