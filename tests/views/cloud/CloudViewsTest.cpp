// The cloud drive views offscreen: the start screen's cards at three widths,
// their texts and Scan, the guide link with and without drives, the guide
// popover opened by "korvane.cloudGuide" (expanded and scrolled, or with
// nothing expanded), connected guides and then empty sections leaving the
// list, "Look Again" rereading the drives, and the results banner.
#include "app/RealServices.h"
#include "model/cloud/CloudState.h"
#include "model/state/AppState.h"
#include "model/state/InAppNotifications.h"
#include "views/FeatureViews.h"
#include "views/cloud/CloudBanner.h"
#include "views/cloud/CloudCard.h"
#include "views/cloud/CloudDrivesRow.h"
#include "views/cloud/CloudGuideList.h"
#include "views/cloud/CloudViews.h"
#include "views/style/Popover.h"
#include "support/TestEnv.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

// The limit only keeps a broken test from hanging on a busy machine.
bool waitFor(const std::function<bool()>& done, int maxMs = 30000)
{
    // The limit counts turns, not clock time: 30000 allows 3000 turns, and each one sleeps 10 ms
    // on top of the events it handles, so a failing wait takes longer than maxMs.
    for (int waited = 0; waited < maxMs && !done(); waited += 10) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
    // Asked once more so that a condition met during the last turn still counts. The condition can
    // therefore run again after it was true, and must not change anything.
    return done();
}

// Builds a drive record without creating its folder. The path doubles as the id, so two accounts
// of one service stay apart: "Dropbox" with "Work" gives the name "Dropbox (Work)" and a path
// ending in "DropboxWork".
CloudDrive drive(const QString& service, const QString& account = {})
{
    const QString path = test::home() + "/" + service + account;
    return CloudDrive{path, service, account.isEmpty() ? service : service + " (" + account + ")",
                      QUrl::fromLocalFile(path)};
}

// Searches the whole subtree, hidden labels included, so an empty result means that no such label
// was built. The widget must not be null.
QStringList labelTexts(QWidget* w, const QString& objectName)
{
    QStringList out;
    for (QLabel* l : w->findChildren<QLabel*>(objectName))
        out.append(l->text());
    return out;
}

// Gives null when the service has no row. The tests click the result unchecked, so they must name
// a service that is listed at that moment.
QAbstractButton* header(CloudGuideList* list, const QString& service)
{
    QWidget* row = list->row(service);
    return row ? row->findChild<QAbstractButton*>() : nullptr;
}

// Catches what the views ask the desktop to open.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    // setUrlHandler() calls this by its name, "open", through Qt's meta-object system. That is why
    // the class needs Q_OBJECT, the slot section and the .moc include at the end.
    void open(const QUrl& url) { urls.append(url); }
};

// Tests put their drives in `drives`, call makeApp(), then build views on *app. The views are
// locals of the test body, so they are gone before the fixture destroys the app they refer to.
struct CloudViewsTest : ::testing::Test {
    // Declared before `app` so that it outlives it: the service installed by makeApp() reads this
    // list through `this`.
    QList<CloudDrive> drives;
    std::unique_ptr<AppState> app;
    void makeApp()
    {
        StateServices s = realServices();
        s.listVolumes = [] { return QList<VolumeInfo>{}; };
        // Returns the list as it stands at each call. A test can change `drives` later, but the
        // app sees the change only when it rereads them, for example through refreshVolumes().
        s.cloudDrives = [this] { return drives; };
        s.runEvictionLoop = false;
        s.arguments = {"korvane"};
        app = std::make_unique<AppState>(s);
    }
};

}  // namespace

TEST_F(CloudViewsTest, FiveDrivesAtThreeWidths)
{
    // Filled before makeApp(), as no refreshVolumes() follows in this test.
    drives = {drive("Google Drive", "ada@gmail.com"), drive("Dropbox"), drive("Dropbox", "Work"), drive("OneDrive"),
              drive("Nextcloud")};
    makeApp();
    CloudDrivesRow row(*app);
    // With cards 240 wide, five need 1200 and four need 960 before any gaps. So 1400 holds five,
    // 1120 holds four, and 900 falls short of four but holds three.
    struct Case {
        int width;
        int perRow;
        QList<int> rowSizes;
    } cases[] = {
        {1400, 5, {5}},     // one row of five fits
        {1120, 4, {4, 1}},  // rows of 4
        {900, 3, {3, 2}},   // too narrow for 4, wide enough for 3 cards of 240
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        row.resize(c.width, 600);
        row.show();
        // Lets the layout run for the new width. Without it the loop below could read the cards'
        // places from the previous case.
        QCoreApplication::processEvents();
        EXPECT_EQ(row.cardsPerRow(), c.perRow);
        ASSERT_EQ(row.cards().size(), 5);
        // Cards in list order, cut into rows by their vertical place.
        QList<int> sizes;
        // No laid-out card sits at -1, so the first card opens a row and sizes.last() has an entry
        // to count in. At width 900 the fourth card has a new y, which gives {3, 2}.
        int lastY = -1;
        for (CloudCard* card : row.cards()) {
            EXPECT_EQ(card->width(), 240);
            if (card->y() != lastY) {
                sizes.append(0);
                lastY = card->y();
            }
            ++sizes.last();
        }
        EXPECT_EQ(sizes, c.rowSizes);
    }
    // The arrangement itself, without a window.
    const auto rows = CloudDrivesRow::rows(drives, 3);
    // Five drives cut by 3 make rows of 3 and 2, so the second row starts with index 3, OneDrive.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].size(), 3);
    EXPECT_EQ(rows[1].first(), drives[3]);
}

TEST_F(CloudViewsTest, CardTextsAndScan)
{
    drives = {drive("OneDrive"), drive("Dropbox", "Work")};
    makeApp();
    CloudDrivesRow row(*app);
    ASSERT_EQ(row.cards().size(), 2);
    EXPECT_EQ(labelTexts(row.cards()[0], "account"), QStringList{"Cloud drive"});
    // drive() passes the account on only inside the name and the path, so "Work" has to be taken
    // from there. The drive without an account gets the general text instead.
    EXPECT_EQ(labelTexts(row.cards()[1], "account"), QStringList{"Work"});
    EXPECT_EQ(row.cards()[1]->toolTip(),
              "Shows what fills Dropbox (Work), sized by what files take in the cloud. Files that are only in the "
              "cloud count too.");

    // The scan needs a folder that exists, which the paths from drive() don't promise. Id and root
    // move together, and the refresh hands the changed drive to the app before the click.
    const QString folder = test::makeTempDir("Dropbox (Work)");
    drives[1].id = folder;
    drives[1].root = QUrl::fromLocalFile(folder);
    app->refreshVolumes();
    ASSERT_EQ(row.cards().size(), 2);
    row.cards()[1]->scanButton()->click();
    // No events are processed after the click, so the scan's configuration must be recorded within
    // the click itself. The results come later and are waited for at the end.
    ASSERT_TRUE(app->lastScan());
    EXPECT_EQ(app->lastScan()->title, "Dropbox (Work)");
    EXPECT_FALSE(app->lastScan()->volume);
    ASSERT_TRUE(app->lastScan()->cloud);
    EXPECT_EQ(*app->lastScan()->cloud, drives[1]);
    EXPECT_EQ(app->cloud().cloudDrive(), drives[1]);
    EXPECT_TRUE(waitFor([&] { return app->phase() == Phase::Results; }, 120000));
}

TEST_F(CloudViewsTest, TheGuideLinkShowsWithAndWithoutDrives)
{
    makeApp();
    CloudDrivesRow row(*app);
    row.resize(900, 300);
    // isVisible() is true only when the parents are shown as well, so the row has to be on show
    // before the link is checked.
    row.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(row.cards().isEmpty());
    EXPECT_TRUE(row.guideLink()->isVisible());
    EXPECT_EQ(row.guideLink()->text(), "Google Drive, iCloud, BeeStation or Google Photos full? Connect cloud storage…");
    drives = {drive("Dropbox")};
    app->refreshVolumes();
    // Read straight after the refresh with no events between: the row must rebuild its cards and
    // shorten the link's text during the call.
    EXPECT_EQ(row.cards().size(), 1);
    EXPECT_EQ(row.guideLink()->text(), "Connect cloud storage…");
    row.guideLink()->click();
    ASSERT_TRUE(row.guidePopover());
    EXPECT_TRUE(row.guidePopover()->isVisible());
    EXPECT_EQ(row.guidePopover()->width(), 460);
    EXPECT_FALSE(row.guideList()->listedServices().contains("Dropbox"));  // connected: not listed
}

TEST_F(CloudViewsTest, TheNotificationOpensTheNamedGuideLater)
{
    makeApp();
    CloudDrivesRow row(*app);
    row.resize(900, 300);
    row.show();
    QCoreApplication::processEvents();

    InAppNotifications::instance().post(InAppEvent::CloudGuide, {{"object", QStringLiteral("Synology BeeStation")}});
    QCoreApplication::processEvents();
    EXPECT_FALSE(row.guidePopover());  // not at once: 0.6 s later
    ASSERT_TRUE(waitFor([&] { return row.guidePopover() && row.guidePopover()->isVisible(); }));
    CloudGuideList* list = row.guideList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->open(), "Synology BeeStation");
    QWidget* bee = list->row("Synology BeeStation");
    ASSERT_TRUE(bee);
    EXPECT_EQ(labelTexts(bee, "step").size(), 7);
    EXPECT_EQ(labelTexts(list->row("Google Drive"), "step").size(), 0);  // one guide open at a time
    // Scrolled so the guide's row is at the top of the list.
    QScrollBar* bar = list->scrollArea()->verticalScrollBar();
    // With nothing to scroll, the bar would stay at 0 and the position check below would prove
    // nothing.
    ASSERT_GT(bar->maximum(), 0);
    // A row near the end can't reach the top, because the bar stops at its maximum. A row at y 500
    // with a maximum of 320 is expected to leave the bar at 320.
    const int top = std::min(bee->mapTo(list->scrollArea()->widget(), QPoint()).y(), bar->maximum());
    EXPECT_TRUE(waitFor([&] { return bar->value() == top; }));
    EXPECT_LE(list->scrollArea()->height(), CloudGuideList::kMaxScrollHeight);

    // Closed and opened again: the same guide is still open.
    row.guidePopover()->close();
    QCoreApplication::processEvents();
    row.guideLink()->click();
    // Asked for again instead of using `list`, which belonged to the popover that was closed.
    ASSERT_TRUE(row.guideList());
    EXPECT_EQ(row.guideList()->open(), "Synology BeeStation");
    row.guidePopover()->close();
    QCoreApplication::processEvents();

    // Something other than a text names no guide.
    InAppNotifications::instance().post(InAppEvent::CloudGuide, {{"object", 7}});
    ASSERT_TRUE(waitFor([&] { return row.guidePopover() && row.guidePopover()->isVisible(); }));
    // The guide remembered from before must be dropped too, or the BeeStation guide would still be
    // open here.
    EXPECT_EQ(row.guideList()->open(), std::nullopt);
    for (const QString& service : row.guideList()->listedServices())
        EXPECT_TRUE(labelTexts(row.guideList()->row(service), "step").isEmpty()) << service.toStdString();
}

TEST_F(CloudViewsTest, PressingAGuideOpensItAndClosesTheOther)
{
    makeApp();
    CloudGuideList list(*app, {}, std::nullopt);
    list.resize(428, 800);
    list.show();
    std::optional<QString> told;
    QObject::connect(&list, &CloudGuideList::openChanged, [&](const std::optional<QString>& o) { told = o; });
    header(&list, "Dropbox")->click();
    // The press may take effect only after events have run, so the open guide is waited for, not
    // read at once.
    ASSERT_TRUE(waitFor([&] { return list.open() == "Dropbox"; }));
    EXPECT_EQ(told, "Dropbox");
    EXPECT_EQ(labelTexts(list.row("Dropbox"), "step"),
              (QStringList{"Install the free Dropbox app and sign in.",
                           "Click Look Again below. Dropbox shows up next to your disks."}));
    header(&list, "OneDrive")->click();
    ASSERT_TRUE(waitFor([&] { return list.open() == "OneDrive"; }));
    EXPECT_TRUE(labelTexts(list.row("Dropbox"), "step").isEmpty());
    header(&list, "OneDrive")->click();
    ASSERT_TRUE(waitFor([&] { return !list.open(); }));
    // `told` held a service name after the earlier presses, so an empty value here shows that
    // closing a guide is announced as well.
    EXPECT_EQ(told, std::nullopt);

    // Google Photos: its own window first, then its web page.
    header(&list, "Google Photos")->click();
    ASSERT_TRUE(waitFor([&] { return list.open() == "Google Photos"; }));
    QStringList buttons;
    for (QPushButton* b : list.row("Google Photos")->findChildren<QPushButton*>())
        buttons.append(b->text());
    // The order matters beyond the texts: the clicks below take the first and the last of these
    // buttons. The row's header isn't among them, so it is no QPushButton.
    EXPECT_EQ(buttons, (QStringList{"Scan in Korvane (Beta)", "Open Google Photos"}));
    bool photosOpened = false;
    // The notification centre is shared by the whole process, so `list` is given as context to end
    // the connection with it. The |= keeps a hit even if another event is posted afterwards.
    QObject::connect(&InAppNotifications::instance(), &InAppNotifications::posted, &list,
                     [&](InAppEvent e) { photosOpened |= e == InAppEvent::OpenGooglePhotos; });
    list.row("Google Photos")->findChildren<QPushButton*>().first()->click();
    EXPECT_TRUE(photosOpened);
    OpenedUrls opened;
    // Takes https links away from the desktop, so no browser opens. The handler must be removed
    // before `opened` goes out of scope.
    QDesktopServices::setUrlHandler("https", &opened, "open");
    list.row("Google Photos")->findChildren<QPushButton*>().last()->click();
    QDesktopServices::unsetUrlHandler("https");
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls.first().host(), "photos.google.com");
}

TEST_F(CloudViewsTest, ConnectedGuidesThenEmptySectionsLeaveTheList)
{
    makeApp();
    CloudDrivesRow row(*app);
    row.resize(900, 300);
    row.show();
    row.showGuide();
    CloudGuideList* list = row.guideList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->sectionTitles(), (QStringList{"CLOUD DRIVES", "YOUR OWN CLOUD AT HOME", "PHOTO SERVICES"}));
    EXPECT_EQ(list->listedServices().size(), 7);

    // Connected while the list is open: "Look Again" rereads the drives.
    drives = {drive("Google Drive", "ada@gmail.com")};
    list->lookAgainButton()->click();
    EXPECT_EQ(list->listedServices(), (QStringList{"iCloud Drive", "Dropbox", "OneDrive", "Synology BeeStation",
                                                   "Other network drives", "Google Photos"}));
    drives = {drive("Google Drive"), drive("iCloud Drive"), drive("Dropbox", "Work"), drive("OneDrive")};
    list->lookAgainButton()->click();
    // These four services were the whole first section, so its title goes with them.
    EXPECT_EQ(list->sectionTitles(), (QStringList{"YOUR OWN CLOUD AT HOME", "PHOTO SERVICES"}));
    // The same reread also feeds the row behind the popover, one card for each drive.
    EXPECT_EQ(row.cards().size(), 4);
}

// The footer shows whole, closed and with a long guide open: the promise on
// all its lines and "Look Again" inside the popover.
TEST_F(CloudViewsTest, TheGuidesFooterShowsWholeWithAGuideOpen)
{
    makeApp();
    CloudDrivesRow row(*app);
    row.resize(900, 300);
    row.show();
    row.showGuide();
    CloudGuideList* list = row.guideList();
    ASSERT_TRUE(list);
    auto* popover = qobject_cast<Popover*>(list->window());
    ASSERT_TRUE(popover);
    auto footerWhole = [&] {
        // One layout pass can post another, as wrapped labels settle their height after their
        // width, so several rounds run before anything is measured.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        QPushButton* look = list->lookAgainButton();
        const QRect inPopover(look->mapTo(popover, QPoint(0, 0)), look->size());
        EXPECT_TRUE(popover->rect().contains(inPopover))
            << inPopover.y() << "+" << inPopover.height() << " in " << popover->height();
        const QRect inList(look->mapTo(list, QPoint(0, 0)), look->size());
        EXPECT_LE(inList.bottom(), list->height());
        // Keeps 16 px free under the button: in a popover 400 high its bottom edge may be at 384
        // at most.
        EXPECT_LE(inPopover.bottom(), popover->height() - 16);
        for (QLabel* l : list->findChildren<QLabel*>()) {
            if (l->wordWrap() && l->text().startsWith(QStringLiteral("Korvane never asks"))) {
                // A wrapped label that is squeezed keeps its width and loses lines, so its height
                // is compared with what its text needs at that width.
                EXPECT_GE(l->height(), l->heightForWidth(l->width())) << l->width();
            }
        }
    };
    footerWhole();
    header(list, "iCloud Drive")->click();
    ASSERT_TRUE(waitFor([&] { return list->open() == "iCloud Drive"; }));
    footerWhole();
}

TEST_F(CloudViewsTest, BannerLinesAndBin)
{
    FeatureViews views;
    installCloudViews(views);
    // installCloudViews() fills in this factory, and the cases below make their banners through
    // it, not through the class itself.
    ASSERT_TRUE(views.cloudBanner);
    makeApp();
    struct Case {
        const char* service;
        QStringList lines;
        bool bin;
    } cases[] = {
        {"Dropbox", {"Dropbox: sizes are what files take in the cloud. What you remove here is removed there too."}, false},
        {"Google Drive",
         {"Google Drive: sizes are what files take in the cloud. What you remove here is removed there too.",
          "Google Photos and Gmail use the same storage, but aren't in this folder."},
         true},
        {"iCloud Drive",
         {"iCloud Drive: sizes are what files take in the cloud. What you remove here is removed there too.",
          "Photos, backups and messages use the same iCloud storage, but aren't in this folder."},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.service);
        QWidget parent;
        // The account makes the name "Dropbox (x)", while the expected lines start with
        // "Dropbox:", so the banner must speak of the service. `parent` owns the banner and
        // deletes it at the end of each case.
        QWidget* made = views.cloudBanner(*app, drive(c.service, "x"), &parent);
        auto* banner = qobject_cast<CloudBanner*>(made);
        ASSERT_TRUE(banner);
        EXPECT_EQ(labelTexts(banner, "line"), c.lines);
        // Stops the test on a mismatch, because the lines after the `continue` use the button
        // without checking it for null.
        ASSERT_EQ(banner->binButton() != nullptr, c.bin);
        if (!c.bin)
            continue;
        EXPECT_EQ(banner->binButton()->text(), "Open its bin");
        EXPECT_EQ(banner->binButton()->toolTip(),
                  "Google Drive's bin keeps deleted files for 30 days, and they count against your storage until "
                  "it's emptied.");
        OpenedUrls opened;
        QDesktopServices::setUrlHandler("https", &opened, "open");
        banner->binButton()->click();
        QDesktopServices::unsetUrlHandler("https");
        ASSERT_EQ(opened.urls.size(), 1);
        EXPECT_EQ(opened.urls.first().host(), "drive.google.com");
    }
}

#include "CloudViewsTest.moc"
