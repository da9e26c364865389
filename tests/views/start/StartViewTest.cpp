// The start screen in a window: which cards it places for the stored
// answers, the access probe and the last check-up, what their buttons
// change, a dropped folder (and only a folder) starting a scan, and the
// eject failure alert.
#include "app/RealServices.h"
#include "views/start/StartView.h"

#include "model/guards/CheckupSchedule.h"
#include "model/guards/CheckupSummary.h"
#include "model/scan/Volumes.h"
#include "model/state/AppState.h"
#include "platform/VolumeSource.h"
#include "views/start/DiskCard.h"
#include "model/state/StateSettings.h"
#include "platform/VolumeEjector.h"
#include "model/state/InAppNotifications.h"
#include "views/cloud/CloudCard.h"
#include "views/cloud/CloudDrivesRow.h"
#include "views/shell/CheckupInvite.h"
#include "views/start/CheckupResultCard.h"
#include "views/start/SetupCard.h"
#include "views/style/Icons.h"
#include "support/FakeEjector.h"
#include "support/FakeSystemctl.h"
#include "support/PrivateBus.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>
#include <gtest/gtest.h>

#include <cmath>

using namespace korvane;
using korvane::test::FakeEjector;
using korvane::test::usbVolume;

namespace {
QByteArray summaryJson(int64_t freeable, const QDateTime& date)
{
    return QStringLiteral(R"({"date":"%1","freeable":%2,"available":1,"total":2,"top":["Caches"]})")
        .arg(date.toUTC().toString(Qt::ISODate))
        .arg(freeable)
        .toUtf8();
}

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

struct StartViewTest : ::testing::Test {
    bool access = true;
    QList<CloudDrive> drives;
    std::shared_ptr<FakeEjector> ejector = std::make_shared<FakeEjector>();
    std::unique_ptr<AppState> app;

    void SetUp() override { platform::VolumeEjector::install(ejector); }
    void TearDown() override
    {
        if (app && app->phase() == Phase::Scanning)
            waitForResults();
        platform::VolumeEjector::install(nullptr);
    }
    void makeApp()
    {
        StateServices s = realServices();
        s.listVolumes = [] { return QList<VolumeInfo>{usbVolume()}; };
        s.fullDiskAccess = [this] { return access; };
        s.cloudDrives = [this] { return drives; };
        s.runEvictionLoop = false;
        s.arguments = {"korvane"};
        app = std::make_unique<AppState>(s);
    }
    // Runs the event loop until the scan has finished (a hang guard only:
    // a busy machine may take its time).
    bool waitForResults()
    {
        return test::waitFor([&] { return app->phase() == Phase::Results; }, 120000);
    }
    void drop(StartView& view, const QList<QUrl>& urls, bool* accepted = nullptr)
    {
        QMimeData data;
        data.setUrls(urls);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        event.setAccepted(false);
        // Straight to the widget: the application would route a drop only
        // during a real drag.
        static_cast<QObject&>(view).event(&event);
        if (accepted)
            *accepted = event.isAccepted();
        settle();
    }
};
}  // namespace

TEST_F(StartViewTest, PlacesTheCardsForTheState)
{
    using F = CheckupFrequency;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    struct Case {
        const char* what;
        bool access, skipped;
        std::optional<std::pair<int64_t, QDateTime>> summary;
        F frequency;
        bool dismissed;
        bool setup, result, invite;
    } cases[] = {
        {"first run without access", false, false, std::nullopt, F::Off, false, true, false, false},
        {"without access, skipped", false, true, std::nullopt, F::Monthly, false, false, false, false},
        {"access, check-ups off", true, false, std::nullopt, F::Off, false, false, false, true},
        {"access, weekly", true, false, std::nullopt, F::Weekly, false, false, false, false},
        {"access, declined", true, false, std::nullopt, F::Off, true, false, false, false},
        {"big recent result and invite", true, false, std::pair{int64_t(1'000'000'000), now.addDays(-3)}, F::Off,
         false, false, true, true},
        {"small result", true, false, std::pair{int64_t(999'999'999), now.addDays(-3)}, F::Weekly, false, false,
         false, false},
        {"old result", false, false, std::pair{int64_t(9e9), now.addDays(-41)}, F::Off, false, true, false, false},
    };
    for (const Case& c : cases) {
        access = c.access;
        StateSettings::saveJson("skippedSetup", c.skipped);
        StateSettings::saveJson("checkupInviteDismissed", c.dismissed);
        StateSettings::saveJson("checkupFrequency", rawValue(c.frequency));
        if (c.summary)
            test::writeFile(Checkup::summaryPath(), summaryJson(c.summary->first, c.summary->second));
        else
            QFile::remove(Checkup::summaryPath());
        makeApp();
        StartView view(*app);
        EXPECT_EQ(view.setupCard() != nullptr, c.setup) << c.what;
        EXPECT_EQ(view.resultCard() != nullptr, c.result) << c.what;
        EXPECT_EQ(view.invite() != nullptr, c.invite) << c.what;
        for (QWidget* card : {(QWidget*)view.setupCard(), (QWidget*)view.resultCard(), (QWidget*)view.invite()})
            if (card)
                EXPECT_LE(card->maximumWidth(), 620) << c.what;
    }
}

// Two disks mounted at places with one last name get cards named apart, a
// labelled one its label, and only the card of the disk that holds the
// home folder says so.
TEST_F(StartViewTest, CardsAreNamedApartAndTheHomeDiskIsMarked)
{
    // The home folder's parent stands in for the disk mounted on the way to it.
    const QString homeDisk = QFileInfo(test::home()).absolutePath();
    auto facts = [](const QString& mount, std::optional<QString> label, bool root = false) {
        platform::VolumeFacts f;
        f.mountPoint = mount;
        f.name = std::move(label);
        f.total = 1'000'000'000;
        f.available = 400'000'000;
        f.isRoot = root;
        f.isInternal = true;
        return f;
    };
    const QList<VolumeInfo> listed = Volumes::fromFacts({facts("/", std::nullopt, true), facts("/mnt/a/mnt", {}),
                                                         facts("/mnt/b/mnt", {}), facts("/srv/x", "Photos"),
                                                         facts(homeDisk, {})});
    StateServices s = realServices();
    s.listVolumes = [listed] { return listed; };
    s.fullDiskAccess = [] { return true; };
    s.runEvictionLoop = false;
    s.arguments = {"korvane"};
    app = std::make_unique<AppState>(s);
    StartView view(*app);
    view.resize(1240, 800);
    QStringList names, marked;
    for (DiskCard* card : view.cards()) {
        names << card->volume().name;
        if (auto* mark = card->findChild<QLabel*>(QStringLiteral("holdsHome"))) {
            EXPECT_EQ(mark->text(), "Holds your home folder");
            marked << card->volume().path();
        }
    }
    EXPECT_TRUE(names.contains("a/mnt") && names.contains("b/mnt") && names.contains("Photos"))
        << names.join(", ").toStdString();
    EXPECT_EQ(names.removeDuplicates(), 0) << names.join(", ").toStdString();
    EXPECT_EQ(marked, QStringList{homeDisk});
}

// The symbols drawn ahead at start are ones the first screen really draws,
// at the sizes it draws them, and the screen looks the same with them.
TEST_F(StartViewTest, SymbolsDrawnAheadAreTheFirstScreensOwn)
{
    StateSettings::saveJson("checkupFrequency", rawValue(CheckupFrequency::Off));  // the invite shows
    makeApp();
    auto firstLook = [&](bool ahead) {
        Icons::clearCache();
        if (ahead)
            Icons::drawAhead(StartView::symbolsShownFirst());
        StartView view(*app);
        view.resize(1240, 800);
        view.show();
        settle();
        return std::pair{view.grab().toImage(), Icons::drawnShapes()};
    };
    const auto [plain, drawn] = firstLook(false);
    for (const Icons::Sized& s : StartView::symbolsShownFirst()) {
        const QString key = s.name + QLatin1Char('|') + QString::number(int(std::ceil(s.px * qApp->devicePixelRatio())));
        EXPECT_TRUE(drawn.contains(key)) << key.toStdString() << " is not drawn by the start screen";
    }
    const auto [withAhead, unused] = firstLook(true);
    EXPECT_EQ(withAhead, plain);
}

TEST_F(StartViewTest, CardButtonsChangeWhatShows)
{
    access = false;
    test::writeFile(Checkup::summaryPath(), summaryJson(int64_t(3e9), QDateTime::currentDateTimeUtc()));
    makeApp();
    StartView view(*app);
    ASSERT_TRUE(view.setupCard());
    ASSERT_TRUE(view.resultCard());
    EXPECT_FALSE(view.invite());

    // "Not now" on the setup card: remembered, gone.
    view.setupCard()->skipButton()->click();
    EXPECT_FALSE(view.setupCard());
    EXPECT_EQ(StateSettings::loadSetting<bool>("skippedSetup"), true);

    // "Not now" on the result card: the file and the card are gone.
    view.resultCard()->dismissButton()->click();
    EXPECT_FALSE(view.resultCard());
    EXPECT_FALSE(QFile::exists(Checkup::summaryPath()));
    settle();

    // Access granted (the probe on activation): the invitation appears.
    access = true;
    app->refreshVolumes();
    ASSERT_TRUE(view.invite());
    // "Turn on" where no systemd user manager runs: it says so, stores
    // nothing and stays.
    {
        test::FakeSystemctl systemctl;
        systemctl.setManagerRunning(false);
        view.invite()->enableButton()->click();
        ASSERT_TRUE(test::waitFor([&] { return view.invite() && !view.invite()->problemText().isEmpty(); }));
    }
    ASSERT_TRUE(view.invite());
    EXPECT_EQ(checkupFrequency(), CheckupFrequency::Off);
    // "No thanks": remembered, gone.
    view.invite()->dismissButton()->click();
    EXPECT_FALSE(view.invite());
    EXPECT_EQ(StateSettings::loadSetting<bool>("checkupInviteDismissed"), true);
    settle();

    // A new summary is read when the screen appears again, not before.
    test::writeFile(Checkup::summaryPath(), summaryJson(int64_t(3e9), QDateTime::currentDateTimeUtc()));
    view.refreshCards();
    EXPECT_FALSE(view.resultCard());
    app->phase.set(Phase::Results);
    app->phase.set(Phase::Start);
    EXPECT_TRUE(view.resultCard());
}

TEST_F(StartViewTest, DroppingAFolderScansItAndOnlyAFolder)
{
    makeApp();
    StartView view(*app);
    const QString folder = test::makeTempDir("dropped");
    const QString other = test::makeTempDir("second");
    test::writeFileOfSize(folder + "/inside.bin", 4096);
    const QString file = folder + "/inside.bin";

    bool accepted = true;
    drop(view, {}, &accepted);
    EXPECT_FALSE(accepted);  // an empty drop is refused

    drop(view, {QUrl::fromLocalFile(file)}, &accepted);
    EXPECT_TRUE(accepted);  // taken, but a file does nothing
    drop(view, {QUrl::fromLocalFile(folder + "/missing")});
    drop(view, {QUrl("https://example.com/folder")});
    EXPECT_EQ(app->phase(), Phase::Start);
    EXPECT_FALSE(app->lastScan());

    // Two folders: only the first is scanned. The scan of so small a folder
    // may already be over when the drop's events have run, so this waits
    // for its results rather than catching it while it scans.
    drop(view, {QUrl::fromLocalFile(folder), QUrl::fromLocalFile(other)});
    ASSERT_TRUE(app->lastScan());
    EXPECT_EQ(app->lastScan()->path, folder);
    EXPECT_NE(app->phase(), Phase::Start);
    ASSERT_TRUE(waitForResults());
    ASSERT_TRUE(app->root());
    EXPECT_EQ(app->root()->path(), folder);
}

TEST_F(StartViewTest, DragTintFollowsTheDrag)
{
    makeApp();
    StartView view(*app);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(test::home())});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &enter);
    EXPECT_TRUE(view.dropTargeted());
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(&view, &leave);
    EXPECT_FALSE(view.dropTargeted());
}

TEST_F(StartViewTest, EachEjectFailureShowsItsAlertUntilSeen)
{
    makeApp();
    StartView view(*app);
    EXPECT_FALSE(view.ejectAlert());

    app->eject(usbVolume());
    ASSERT_EQ(ejector->pending.size(), 1);
    ejector->pending.takeFirst()(platform::VolumeEjector::Failure{true, {}});
    QMessageBox* alert = view.ejectAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->windowTitle(), "Couldn't eject the disk");
    EXPECT_EQ(alert->informativeText(),
              QStringLiteral("\u201CUSB\u201D is still in use. Close the apps or files that are using it, then try again."));
    alert->button(QMessageBox::Ok)->click();
    EXPECT_FALSE(view.ejectAlert());
    EXPECT_FALSE(app->ejectError());
    settle();

    // The second failure in a row gets its own alert and sentence.
    app->eject(usbVolume());
    ASSERT_EQ(ejector->pending.size(), 1);
    ejector->pending.takeFirst()(platform::VolumeEjector::Failure{false, "You're not allowed to eject this disk."});
    ASSERT_TRUE(view.ejectAlert());
    EXPECT_EQ(view.ejectAlert()->informativeText(), "You're not allowed to eject this disk.");
    view.ejectAlert()->reject();  // Esc
    EXPECT_FALSE(view.ejectAlert());
    EXPECT_FALSE(app->ejectError());
}

TEST_F(StartViewTest, CloudRowScansADriveAndTheGuideScrollsToIt)
{
    makeApp();
    {
        StartView empty(*app);
        EXPECT_TRUE(empty.cloudRow()->cards().isEmpty());
        // No drive connected: the link to the connection guides shows all the same.
        EXPECT_TRUE(empty.cloudRow()->isVisibleTo(&empty));
        EXPECT_TRUE(empty.cloudRow()->guideLink()->isVisibleTo(&empty));
    }

    const QString folder = test::makeTempDir("Dropbox");
    test::writeFileOfSize(folder + "/doc.bin", 4096);
    drives = {CloudDrive{folder, "Dropbox", "Dropbox", QUrl::fromLocalFile(folder)}};
    app->refreshVolumes();
    StartView view(*app);
    EXPECT_EQ(view.cloudRow()->objectName(), "cloud");
    EXPECT_TRUE(view.cloudRow()->isVisibleTo(&view));

    // "korvane.cloudGuide" brings the row into view in a short window.
    view.resize(960, 300);
    view.show();
    QCoreApplication::processEvents();
    QScrollBar* bar = view.findChild<QScrollArea*>()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0);
    const int visible = view.findChild<QScrollArea*>()->viewport()->height();
    const int bottom = view.cloudRow()->geometry().bottom();
    ASSERT_GT(bottom, visible);  // out of view at first
    InAppNotifications::instance().post(*inAppEventFromRaw("korvane.cloudGuide"));
    EXPECT_TRUE(test::waitFor([&] { return bar->value() + visible > bottom; }, 20000));
    EXPECT_EQ(bar->value() + visible, bottom + 1);  // its bottom edge at the bottom of the view

    ASSERT_EQ(view.cloudRow()->cards().size(), 1);
    view.cloudRow()->cards().first()->scanButton()->click();
    ASSERT_TRUE(app->lastScan());
    EXPECT_EQ(app->lastScan()->path, folder);
    EXPECT_EQ(app->lastScan()->title, "Dropbox");
    ASSERT_TRUE(app->lastScan()->cloud);
    EXPECT_EQ(app->lastScan()->cloud->service, "Dropbox");
}
