// The "Google Photos" window over a model with a scripted service and no
// web page: what shows before and after a report, the tab it picks by
// itself, the footers' sums and buttons, the alerts (through an injected
// confirmation) and the tab notification.
#include "model/photos/GooglePhotos.h"
#include "model/photos/PhotoRequests.h"
#include "model/scan/Fmt.h"
#include "model/state/InAppNotifications.h"
#include "support/LocalHttpServer.h"
#include "support/ScriptedPhotoChannel.h"
#include "views/photos/GooglePhotosRules.h"
#include "views/photos/GooglePhotosView.h"
#include "views/photos/GooglePhotosWeb.h"
#include "views/style/Segmented.h"

#include <QCoreApplication>
#include <QDialog>
#include <QJsonArray>
#include <QPushButton>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using test::ScriptedPhotoChannel;
using Phase = GooglePhotos::Phase;
namespace Rules = GooglePhotosRules;

// Space and size are separate optionals because the window treats them differently: the header
// adds up space only, while the footers fall back to size when space is unknown. Giving a duration
// makes the header count the item as a video.
GPhotoItem viewItem(const QString& id, std::optional<int64_t> space, std::optional<int64_t> size = std::nullopt,
                    std::optional<double> duration = std::nullopt)
{
    GPhotoItem g;
    g.id = id;
    g.fileName = id + QStringLiteral(".jpg");
    g.width = 4000;
    g.height = 3000;
    g.spaceTaken = space;
    g.size = size;
    g.duration = duration;
    return g;
}

PhotoItem viewPhoto(const QString& id)
{
    PhotoItem p;
    p.id = id;
    p.name = id + QStringLiteral(".jpg");
    p.size = 1000;
    return p;
}

// One group of the report, in the order given. The tab labels count its extras, one fewer than its
// pictures, so three ids add 2 to a label.
PhotoGroup viewGroup(const QStringList& ids)
{
    QList<PhotoItem> items;
    for (const QString& id : ids)
        items << viewPhoto(id);
    return PhotoGroup(items);
}

// A model over a scripted channel, the view over it without a web page,
// and every alert answered by `answer` and recorded.
struct PhotosWindow {
    // Shared with the model: the model sends its requests through this channel while the test
    // keeps its own handle to count calls, read their contents and hold back or release answers.
    std::shared_ptr<ScriptedPhotoChannel> channel = std::make_shared<ScriptedPhotoChannel>();
    QStringList movedOnComputer;
    std::unique_ptr<GooglePhotos> photos;
    // Declared after the model it is built over, so it is destroyed first. Swapping the two
    // members would let the model go while the view still stands on it.
    std::unique_ptr<GooglePhotosView> view;
    QList<QUrl> shown;
    int retries = 0;
    // Read when an alert is asked, not when the window opens, so a test can cancel one click and
    // confirm the next on the same view.
    bool answer = true;
    QString unavailable;  // why there is no web page
    struct Asked {
        QString title, text, confirm;
        bool destructive;
    };
    QList<Asked> asked;

    // The callbacks set up here and in open() capture this, so a PhotosWindow must stay where it
    // was built: moving it would leave them pointing at the old place.
    PhotosWindow()
    {
        GooglePhotos::Services s;
        s.channel = channel;
        // Stands in for the computer's trash: it notes the path and reports success without
        // touching a file, so the paths in these tests need not exist.
        s.moveToTrash = [this](const QString& path) {
            movedOnComputer << path;
            platform::TrashMove moved;
            moved.ok = true;
            return moved;
        };
        photos = std::make_unique<GooglePhotos>(s);
        // Starts at the signed-in state with no scan behind it, so a test need not go through
        // loading and signing in first.
        photos->state.set(GooglePhotos::State::of(Phase::Ready));
    }
    // Builds a new view from the fields as they are now, so the reason in unavailable must be set
    // before the call, and a report made earlier counts as already there. A second call destroys
    // the previous view, and references to it must not be used afterwards.
    GooglePhotosView& open()
    {
        GooglePhotosView::Web web;
        web.show = [this](const QUrl& url) { shown << url; };
        web.retry = [this] { ++retries; };
        web.unavailable = unavailable;
        view = std::make_unique<GooglePhotosView>(*photos, web);
        // Alerts come here instead of opening a dialog, which would wait for a person. Each is
        // recorded before the answer is given, so cancelled alerts can be checked too.
        view->setConfirm([this](QWidget*, const QString& title, const QString& text, const QString& confirm,
                                bool destructive) {
            asked << Asked{title, text, confirm, destructive};
            return answer;
        });
        view->resize(1000, 760);
        view->show();
        return *view;
    }
    // A finished scan: items, report and copies set as the model sets them.
    void report(const QList<PhotoGroup>& copies, const QList<PhotoGroup>& similar)
    {
        PhotoReport r;
        r.similar = similar;
        // The order matters. With the report set first, there is a moment when it is present but
        // the copies are still missing; a view choosing its tab right then would pass over
        // Duplicates. Phase Done comes last, once both are in place.
        photos->report.set(r);
        photos->duplicates.set(copies);
        photos->state.set(GooglePhotos::State::of(Phase::Done));
    }
    // For changes that come after the call that caused them. It passes on whether the condition
    // came true, so callers assert on the result before checking anything that depends on it.
    bool settle(const std::function<bool()>& done) { return test::spinUntil(done); }
    // Visibility is taken relative to the view, so a widget counts as showing when neither it nor
    // a parent below the view is hidden, whatever the state of the window itself. A null widget
    // counts as not showing.
    bool shows(QWidget* w) const { return w && w->isVisibleTo(view.get()); }
    // Gives one list of ids per trash request, in the order sent, and skips the channel's other
    // calls. The ids are the third element of the request's array. Comparing whole lists lets a
    // test check how many requests went out, what they named and in which order.
    QList<QStringList> trashCalls() const
    {
        QList<QStringList> out;
        for (const auto& c : channel->calls)
            if (c.id == PhotoRequests::kTrash) {
                QStringList ids;
                for (const QJsonValue& v : c.request.toArray()[2].toArray())
                    ids << v.toString();
                out << ids;
            }
        return out;
    }
};

TEST(GooglePhotosWindow, BeforeAReportOnlyTheHeaderSummaryAndPageShow)
{
    PhotosWindow w;
    GooglePhotosView& view = w.open();
    EXPECT_EQ(view.tab(), GooglePhotosTab::Page);
    EXPECT_FALSE(w.shows(view.tabBar()));
    EXPECT_FALSE(w.shows(view.summaryRow()));  // ready, nothing listed yet
    EXPECT_TRUE(view.pageShown());
    for (QWidget* footer : {view.trashFooter(), view.matchFooter(), view.backBar()})
        EXPECT_FALSE(w.shows(footer));

    // Whatever the tab, the page stays in front without a report.
    view.setTab(GooglePhotosTab::Big);
    EXPECT_TRUE(view.pageShown());
    EXPECT_EQ(view.currentList(), nullptr);
    // This host would bring up the back bar on the Page tab. The tab is still Big here, so the bar
    // has to stay hidden even though the page itself is in front.
    w.photos->pageHost.set(QStringLiteral("one.google.com"));
    for (QWidget* footer : {view.trashFooter(), view.matchFooter(), view.backBar()})
        EXPECT_FALSE(w.shows(footer));

    // Items alone bring the summary; the quota adds its part.
    w.photos->items.set({viewItem("a", 1000), viewItem("b", std::nullopt, 5000), viewItem("v", 3000, {}, 12.5)});
    EXPECT_TRUE(w.shows(view.summaryRow()));
    // The sum is a's 1000 plus v's 3000. Item b is counted as a photo but adds nothing, because
    // its space is unknown and the header does not use its size of 5000 instead. The trash footer
    // does, so the two sums can differ for the same items.
    EXPECT_EQ(view.summaryText(), QStringLiteral("2 photos · 1 videos · ") + Fmt::bytes(4000)
                                      + QStringLiteral(" of your storage"));
    w.photos->quota.set(GooglePhotos::Quota{2'000'000'000, 15'000'000'000, 0});
    EXPECT_TRUE(view.summaryText().endsWith(QStringLiteral("· Google storage ") + Fmt::bytes(2'000'000'000)
                                            + QStringLiteral(" of ") + Fmt::bytes(15'000'000'000)
                                            + QStringLiteral(" used")));
}

TEST(GooglePhotosWindow, ANewReportPicksCopiesThenLookAlikesThenBig)
{
    const QList<PhotoGroup> copies{viewGroup({"c1", "c2", "c3"})};
    const QList<PhotoGroup> similar{viewGroup({"s1", "s2"}), viewGroup({"s3", "s4"})};
    struct Case {
        QList<PhotoGroup> copies, similar;
        GooglePhotosTab tab;
    } cases[] = {
        {copies, similar, GooglePhotosTab::Duplicates},
        {{}, similar, GooglePhotosTab::Similar},
        {{}, {}, GooglePhotosTab::Big},
    };
    // Each case gets its own window, so the tab chosen in one case cannot be mistaken for the
    // choice in the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.tab));
        PhotosWindow w;
        // The window has to be open before the report arrives: the tab is picked on a change of
        // report, and one that is already there at opening leaves the Page tab in place.
        GooglePhotosView& view = w.open();
        // The model sets the report before the copies: the choice sees both.
        w.report(c.copies, c.similar);
        ASSERT_TRUE(w.settle([&] { return !view.pageShown(); }));
        EXPECT_EQ(view.tab(), c.tab);
        EXPECT_TRUE(w.shows(view.tabBar()));
        // The tab's enum value doubles as its segment's index, so reordering the enum or the bar
        // on its own would break this match.
        EXPECT_EQ(view.tabBar()->currentIndex(), int(c.tab));
        EXPECT_TRUE(w.shows(view.trashFooter()));
        EXPECT_NE(view.currentList(), nullptr);
    }
}

TEST(GooglePhotosWindow, ANewScanHidesTheListsAndTheNextReportChoosesAgain)
{
    PhotosWindow w;
    GooglePhotosView& view = w.open();
    w.report({}, {viewGroup({"s1", "s2"})});
    ASSERT_TRUE(w.settle([&] { return view.tab() == GooglePhotosTab::Similar && !view.pageShown(); }));
    // Picks a tab by hand that no automatic choice lands on, so the later move to Duplicates must
    // come from the second report and not from what was left over.
    view.setTab(GooglePhotosTab::Screenshots);

    // A scan clears the report while it runs.
    w.photos->report.set(std::nullopt);
    w.photos->duplicates.set({});
    w.photos->state.set(GooglePhotos::State::scanning(QStringLiteral("Reading your library… 120")));
    ASSERT_TRUE(w.settle([&] { return view.pageShown(); }));
    EXPECT_FALSE(w.shows(view.tabBar()));
    EXPECT_FALSE(w.shows(view.trashFooter()));
    EXPECT_EQ(view.statusText(), QStringLiteral("Reading your library… 120"));
    EXPECT_EQ(view.stateButton()->text(), QStringLiteral("Stop"));

    w.report({viewGroup({"c1", "c2"})}, {});
    ASSERT_TRUE(w.settle([&] { return view.tab() == GooglePhotosTab::Duplicates && !view.pageShown(); }));
    EXPECT_EQ(view.tabBar()->segmentText(0), QStringLiteral("Copies (1)"));
}

TEST(GooglePhotosWindow, AWindowOpenedOverAReportStartsOnThePageAndPageRequestsComeBackToIt)
{
    PhotosWindow w;
    w.report({viewGroup({"c1", "c2"})}, {});
    GooglePhotosView& view = w.open();
    // Gives a choice that was put off to the event loop its chance to run. Without this, the next
    // check could pass simply because the pick had not happened yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(view.tab(), GooglePhotosTab::Page);  // no pick on first appearance
    EXPECT_TRUE(view.pageShown());
    EXPECT_TRUE(w.shows(view.tabBar()));

    view.setTab(GooglePhotosTab::Storage);
    EXPECT_FALSE(view.pageShown());
    EXPECT_FALSE(w.shows(view.trashFooter()));
    // A request is a number raised by one rather than a flag, so asking again is a change each
    // time and nothing has to be reset in between.
    w.photos->pageRequest.set(w.photos->pageRequest() + 1);
    EXPECT_EQ(view.tab(), GooglePhotosTab::Page);
    EXPECT_TRUE(view.pageShown());

    // "View Trash" asks the session for the service's trash page.
    view.setTab(GooglePhotosTab::Big);
    view.viewTrashButton()->click();
    ASSERT_EQ(w.shown.size(), 1);
    EXPECT_EQ(w.shown[0].path(), QStringLiteral("/trash"));
}

TEST(GooglePhotosWindow, TabLabelsCountExtrasAndTheComputerMatches)
{
    PhotosWindow w;
    PhotoReport r;
    r.similar = {viewGroup({"s1", "s2", "s3"}), viewGroup({"s4", "s5"})};
    r.failed = {viewPhoto("f1")};
    r.screenshots = {viewPhoto("x1"), viewPhoto("x2")};
    w.photos->report.set(r);
    w.photos->duplicates.set({viewGroup({"c1", "c2", "c3", "c4"})});
    GooglePhotosView& view = w.open();
    QStringList labels;
    for (int i = 0; i < view.tabBar()->count(); ++i)
        labels << view.tabBar()->segmentText(i);
    // Copies has one group of four, giving 3 extras. Similar has groups of three and two, giving 2
    // + 1 = 3. Blurry or dark and Screenshots count every picture, since no keeper is set aside.
    // The computer tab has no number until a match list exists.
    EXPECT_EQ(labels, (QStringList{"Copies (3)", "Similar (3)", "Blurry or dark (1)", "Screenshots (2)",
                                   "Big photos & videos", "On this computer", "Storage", "Google Photos"}));
    // Both files match the same online item g1, yet the label says 2: it counts files on the
    // computer, not online items.
    w.photos->macMatches.set(QList<MacMatch>{{"/p/a.jpg", 10, "g1"}, {"/p/b.jpg", 20, "g1"}});
    EXPECT_EQ(view.tabBar()->segmentText(5), QStringLiteral("On this computer (2)"));
    // An empty list is a result, shown as (0), and differs from having no list, which shows no
    // number.
    w.photos->macMatches.set(QList<MacMatch>{});
    EXPECT_EQ(view.tabBar()->segmentText(5), QStringLiteral("On this computer (0)"));
}

TEST(GooglePhotosWindow, TrashFooterSumsSpaceElseSizeAndIgnoresUnknownIds)
{
    PhotosWindow w;
    // Each item covers one rule of the sum: a has both figures and its space wins over 9999, b has
    // only a size, and c has neither and adds nothing.
    w.photos->items.set({viewItem("a", 1000, 9999), viewItem("b", std::nullopt, 5000),
                         viewItem("c", std::nullopt, std::nullopt)});
    w.report({}, {});
    GooglePhotosView& view = w.open();
    view.setTab(GooglePhotosTab::Failed);
    ASSERT_TRUE(w.shows(view.trashFooter()));
    EXPECT_EQ(view.trashFooterText(), QStringLiteral("Nothing ticked"));
    EXPECT_FALSE(view.trashButton()->isEnabled());

    w.photos->selected.set({"a", "b", "c", "gone"});
    // All four ticks are counted, but the bytes are 1000 + 5000 = 6000: c has no figures and
    // "gone" is not among the items. The count therefore follows the ticks and the sum follows the
    // listed items.
    EXPECT_EQ(view.trashFooterText(), QStringLiteral("4 ticked · ") + Fmt::bytes(6000));
    EXPECT_TRUE(view.trashButton()->isEnabled());
    EXPECT_EQ(view.trashButton()->text(), QStringLiteral("Move to Google Photos Trash"));

    // Disabled while a move runs (reading "Moving…") and during a scan.
    w.photos->trashing.set(true);
    EXPECT_FALSE(view.trashButton()->isEnabled());
    EXPECT_EQ(view.trashButton()->text(), QStringLiteral("Moving…"));
    w.photos->trashing.set(false);
    w.photos->state.set(GooglePhotos::State::scanning(QStringLiteral("Starting…")));
    EXPECT_FALSE(view.trashButton()->isEnabled());
    w.photos->state.set(GooglePhotos::State::of(Phase::Done));
    EXPECT_TRUE(view.trashButton()->isEnabled());

    // The alert names the count; Cancel does nothing, confirming moves the ticked ids.
    w.answer = false;
    view.trashButton()->click();
    ASSERT_EQ(w.asked.size(), 1);
    EXPECT_EQ(w.asked[0].title, QStringLiteral("Move 4 to Google Photos' trash?"));
    EXPECT_EQ(w.asked[0].confirm, QStringLiteral("Move to Trash"));
    EXPECT_TRUE(w.asked[0].destructive);
    EXPECT_TRUE(w.trashCalls().isEmpty());
    w.answer = true;
    view.trashButton()->click();
    ASSERT_TRUE(w.settle([&] { return !w.photos->trashing(); }));
    ASSERT_EQ(w.trashCalls().size(), 1);
    // The ticks are kept as a set, which has no order, so this fixed order cannot come from them;
    // it matches the order in which the items are listed.
    EXPECT_EQ(w.trashCalls()[0], (QStringList{"a", "b", "c"}));  // "gone" isn't listed any more
}

TEST(GooglePhotosWindow, EmptyTrashShowsOnlyForAKnownNonEmptyServiceTrash)
{
    PhotosWindow w;
    w.report({}, {});
    GooglePhotosView& view = w.open();
    view.setTab(GooglePhotosTab::Big);
    ASSERT_TRUE(w.shows(view.trashFooter()));
    struct Case {
        std::optional<GooglePhotos::Bin> bin;
        bool shown;
    } cases[] = {{std::nullopt, false}, {GooglePhotos::Bin{0, 0}, false}, {GooglePhotos::Bin{3, 4'500'000}, true}};
    // No value means the service's trash is not known yet, and a known count of zero means there
    // is nothing to empty; both hide the button. The last case leaves three items in place for the
    // checks that follow.
    for (const Case& c : cases) {
        w.photos->bin.set(c.bin);
        EXPECT_EQ(w.shows(view.emptyTrashButton()), c.shown);
    }
    EXPECT_EQ(view.emptyTrashButton()->text(), QStringLiteral("Empty Trash (") + Fmt::bytes(4'500'000)
                                                   + QStringLiteral(")…"));
    EXPECT_TRUE(view.emptyTrashButton()->isEnabled());

    view.emptyTrashButton()->click();
    ASSERT_EQ(w.asked.size(), 1);
    EXPECT_EQ(w.asked[0].title, QStringLiteral("Empty Google Photos' trash?"));
    EXPECT_EQ(w.asked[0].text, QStringLiteral("3 items (") + Fmt::bytes(4'500'000)
                                   + QStringLiteral(") are deleted for good, from every device. This can't be undone."));
    // Checked straight after the click, with no wait: the request goes out during the click and
    // its answer has not been handled yet, which is what lets the "Emptying…" label and the
    // disabled button be seen below.
    EXPECT_EQ(w.channel->count(PhotoRequests::kEmptyBin), 1);
    ASSERT_TRUE(w.photos->emptyingBin());
    EXPECT_EQ(view.emptyTrashButton()->text(), QStringLiteral("Emptying…"));
    EXPECT_FALSE(view.emptyTrashButton()->isEnabled());
    ASSERT_TRUE(w.settle([&] { return !w.photos->emptyingBin(); }));

    // The storage saver's alert comes through the pieces' hook.
    view.hooks().confirmSaver();
    ASSERT_EQ(w.asked.size(), 2);
    EXPECT_EQ(w.asked[1].title, QStringLiteral("Turn on Storage saver?"));
    EXPECT_EQ(w.asked[1].confirm, QStringLiteral("Turn On"));
    EXPECT_FALSE(w.asked[1].destructive);
    EXPECT_EQ(w.channel->count(PhotoRequests::kSaverSet), 1);
    // Lets the setting's answer come in before the window is taken down.
    ASSERT_TRUE(w.settle([&] { return !w.photos->savingSetting(); }));
}

TEST(GooglePhotosWindow, MatchFooterCountsAnOnlineItemOnceOrSumsTheComputerFiles)
{
    PhotosWindow w;
    w.photos->items.set({viewItem("g1", 7000), viewItem("g2", std::nullopt, 300)});
    w.report({}, {});
    GooglePhotosView& view = w.open();
    view.setTab(GooglePhotosTab::Mac);
    EXPECT_FALSE(w.shows(view.matchFooter()));  // no match list yet
    w.photos->macMatches.set(QList<MacMatch>{});
    EXPECT_FALSE(w.shows(view.matchFooter()));  // an empty one
    // Each match is a path, the file's own size and the id of its online item. Two files share g1,
    // g2 has no known space, and g3 is missing from the items, so counting files, counting online
    // items and summing bytes all give different results.
    w.photos->macMatches.set(QList<MacMatch>{
        {"/home/ada/Pictures/a.jpg", 100, "g1"},
        {"/home/ada/Pictures/a copy.jpg", 200, "g1"},
        {"/home/ada/Pictures/b.jpg", 40, "g2"},
        {"/home/ada/Pictures/c.jpg", 5, "g3"},
    });
    ASSERT_TRUE(w.shows(view.matchFooter()));
    EXPECT_EQ(view.matchFooterText(), QStringLiteral("Nothing ticked"));
    EXPECT_FALSE(view.matchButton()->isEnabled());

    w.photos->matchTicked.set({"/home/ada/Pictures/a.jpg", "/home/ada/Pictures/a copy.jpg",
                               "/home/ada/Pictures/b.jpg", "/home/ada/Pictures/c.jpg"});
    w.photos->matchSide.set(MatchSide::Google);
    // On this side the bytes are those of the online items: g1's 7000 once although two files
    // point to it, plus g2's size of 300, and nothing for g3. The number of ticks still counts the
    // four files.
    EXPECT_EQ(view.matchFooterText(), QStringLiteral("4 ticked · ") + Fmt::bytes(7300));  // g1 once, g3 unknown
    EXPECT_EQ(view.matchButton()->text(), QStringLiteral("Move to Google Photos Trash"));
    EXPECT_TRUE(view.matchButton()->isEnabled());
    view.matchButton()->click();
    ASSERT_EQ(w.asked.size(), 1);
    EXPECT_EQ(w.asked[0].title, QStringLiteral("Move 4 to Google Photos' trash?"));
    EXPECT_EQ(w.asked[0].text, QStringLiteral("The files on this computer stay. You can restore the Google copies "
                                              "from Google Photos' trash until it's emptied."));
    ASSERT_TRUE(w.settle([&] { return !w.photos->trashing(); }));
    ASSERT_EQ(w.trashCalls().size(), 1);
    EXPECT_EQ(w.trashCalls()[0], (QStringList{"g1", "g2"}));  // g1 sent once; g3 isn't listed

    // The computer's side: the files' own sizes, in list order.
    w.photos->macMatches.set(QList<MacMatch>{{"/p/x.jpg", 100, "g9"}, {"/p/y.jpg", 250, "g9"}, {"/p/z.jpg", 7, "g8"}});
    // Ticked in the opposite order to the list, so the x, y order expected at the end has to come
    // from the match list. The sum is 100 + 250 = 350, with z's 7 left out because it is not
    // ticked.
    w.photos->matchTicked.set({"/p/y.jpg", "/p/x.jpg"});
    w.photos->matchSide.set(MatchSide::Mac);
    EXPECT_EQ(view.matchFooterText(), QStringLiteral("2 ticked · ") + Fmt::bytes(350));
    EXPECT_EQ(view.matchButton()->text(), QStringLiteral("Move to Trash on This Computer"));
    view.matchButton()->click();
    ASSERT_EQ(w.asked.size(), 2);
    EXPECT_EQ(w.asked[1].title, QStringLiteral("Move 2 to the Trash on this computer?"));
    EXPECT_EQ(w.asked[1].text,
              QStringLiteral("The copies in Google Photos stay. Put Back restores the files on this computer."));
    // Checked without waiting, because files on the computer are moved within the click, unlike
    // the request to the service above.
    EXPECT_EQ(w.movedOnComputer, (QStringList{"/p/x.jpg", "/p/y.jpg"}));
}

TEST(GooglePhotosWindow, TheTabNotificationTakesOnlyKnownWords)
{
    PhotosWindow w;
    w.report({}, {});
    GooglePhotosView& view = w.open();
    auto post = [](const QVariant& object) {
        InAppNotifications::instance().post(InAppEvent::GooglePhotosTab, {{QStringLiteral("object"), object}});
    };
    struct Case {
        const char* word;
        GooglePhotosTab tab;
    } cases[] = {
        {"duplicates", GooglePhotosTab::Duplicates}, {"similar", GooglePhotosTab::Similar},
        {"failed", GooglePhotosTab::Failed},         {"screenshots", GooglePhotosTab::Screenshots},
        {"big", GooglePhotosTab::Big},               {"mac", GooglePhotosTab::Mac},
        {"storage", GooglePhotosTab::Storage},       {"page", GooglePhotosTab::Page},
        {"videos", GooglePhotosTab::Big},
    };
    for (const Case& c : cases) {
        post(QString::fromLatin1(c.word));
        EXPECT_EQ(view.tab(), c.tab) << c.word;
    }
    for (const QVariant& junk : {QVariant(QStringLiteral("junk")), QVariant(QStringLiteral("Big")), QVariant(3),
                                 QVariant(QStringList{"big"}), QVariant()}) {
        post(junk);
        EXPECT_EQ(view.tab(), GooglePhotosTab::Big) << junk.typeName();
    }
    // The automation's raw name reaches the same event.
    EXPECT_EQ(inAppEventFromRaw(QStringLiteral("korvane.gphotosTab")), InAppEvent::GooglePhotosTab);
}

TEST(GooglePhotosWindow, BackBarOnlyOnThePageTabAwayFromThePhotoSite)
{
    PhotosWindow w;
    w.report({}, {});
    GooglePhotosView& view = w.open();
    ASSERT_EQ(view.tab(), GooglePhotosTab::Page);
    struct Case {
        std::optional<QString> host;
        bool shown;
    } cases[] = {
        {std::nullopt, false},
        {QStringLiteral("photos.google.com"), false},
        {QStringLiteral("one.google.com"), true},
        {QStringLiteral("mail.google.com"), true},
    };
    for (const Case& c : cases) {
        w.photos->pageHost.set(c.host);
        EXPECT_EQ(w.shows(view.backBar()), c.shown) << c.host.value_or("none").toStdString();
    }
    // The host is still mail.google.com from the last case, so only the change of tab can be what
    // hides the bar.
    view.setTab(GooglePhotosTab::Storage);
    EXPECT_FALSE(w.shows(view.backBar()));
}

TEST(GooglePhotosWindow, StatusLineAndStateButtonFollowTheModel)
{
    PhotosWindow w;
    GooglePhotosView& view = w.open();
    struct Case {
        GooglePhotos::State state;
        std::optional<QString> account;
        std::optional<QString> note;
        QString status;
        QString button;  // empty: none
    } cases[] = {
        {GooglePhotos::State::of(Phase::Loading), {}, {}, "Opening Google Photos…", ""},
        {GooglePhotos::State::of(Phase::SignIn), {}, {},
         "Sign in below with your Google account. Korvane never sees your password: you're on Google's own page.", ""},
        {GooglePhotos::State::of(Phase::Ready), {}, {},
         "Signed in. Korvane looks at small previews of your pictures on this computer; nothing is changed until "
         "you say so.",
         "Scan Library"},
        {GooglePhotos::State::of(Phase::Ready), QStringLiteral("Ada Lovelace"), {},
         "Signed in as Ada Lovelace. Korvane looks at small previews of your pictures on this computer; nothing is "
         "changed until you say so.",
         "Scan Library"},
        {GooglePhotos::State::failed("The request timed out."), {}, {}, "The request timed out.", "Try Again"},
        {GooglePhotos::State::of(Phase::Done), {}, {},
         "Done. Tick what should go, then move it to Google Photos' trash.", "Scan Again"},
        {GooglePhotos::State::of(Phase::Done), {}, QStringLiteral("3 moved to Google Photos' trash."),
         "3 moved to Google Photos' trash.", "Scan Again"},
    };
    for (const Case& c : cases) {
        // Account and note are set for every case, even to nothing, so one case's values cannot
        // carry over. A note takes the place of the usual Done sentence, and an account name is
        // worked into the Ready one.
        w.photos->account.set(c.account);
        w.photos->trashNote.set(c.note);
        w.photos->state.set(c.state);
        EXPECT_EQ(view.statusText(), c.status);
        EXPECT_EQ(w.shows(view.stateButton()), !c.button.isEmpty()) << c.status.toStdString();
        if (!c.button.isEmpty()) {
            EXPECT_EQ(view.stateButton()->text(), c.button);
        }
    }

    // Try Again: loading, and the session loads the photos page again.
    w.photos->state.set(GooglePhotos::State::failed("The request timed out."));
    view.stateButton()->click();
    // The retry callback only counts here and loads nothing, so the phase stays at Loading, where
    // the click put it.
    EXPECT_EQ(w.photos->state().phase, Phase::Loading);
    EXPECT_EQ(w.retries, 1);

    // Scan, then Stop while the service holds its answers.
    w.photos->state.set(GooglePhotos::State::of(Phase::Ready));
    // With the answers held back the scan cannot finish during the click, which leaves time to see
    // the Scanning phase and press Stop.
    w.channel->hold = true;
    view.stateButton()->click();
    EXPECT_EQ(w.photos->state().phase, Phase::Scanning);
    EXPECT_EQ(view.stateButton()->text(), QStringLiteral("Stop"));
    view.stateButton()->click();
    // Stopping is a request: the flag goes up at once, but the phase changes only after the held
    // answers have come through, as the wait below shows.
    EXPECT_TRUE(w.photos->stopping);
    w.channel->release();
    w.channel->hold = false;
    ASSERT_TRUE(w.settle([&] {
        // Released again on every pass, in case the scan sends a further request whose answer
        // would otherwise be held and keep the wait from ending.
        w.channel->release();
        return w.photos->state().phase != Phase::Scanning;
    }));
}

TEST(GooglePhotosWindow, WithoutTheWebPartThePagesPlaceSaysWhy)
{
    // The web module could not be loaded: the model failed with its sentence
    // (two lines in the header at most), and the page's place shows it whole.
    PhotosWindow w;
    const QString why = QStringLiteral(
        "Korvane's web part could not be loaded, so this can't be done now. Reinstalling Korvane should mend it. "
        "(libkorvane_web.so: cannot open shared object file: No such file or directory)");
    // The model's failure and the view's reason are given separately, and both must be in place
    // before open(). The model supplies the header's sentence and button; the view passes the
    // reason to the page's place.
    w.photos->state.set(GooglePhotos::State::failed(why));
    w.unavailable = why;
    GooglePhotosView& view = w.open();
    EXPECT_TRUE(view.pageShown());
    EXPECT_EQ(view.web()->view(), nullptr);
    EXPECT_TRUE(w.shows(view.web()));
    EXPECT_EQ(view.web()->unavailableText(), why);
    EXPECT_EQ(view.statusText(), why);
    ASSERT_TRUE(w.shows(view.stateButton()));
    EXPECT_EQ(view.stateButton()->text(), QStringLiteral("Try Again"));

    // With a page to show (or none and no reason), the place holds no sentence.
    w.unavailable.clear();
    // This replaces the first view, so the reference above is no longer valid from here on.
    EXPECT_TRUE(w.open().web()->unavailableText().isEmpty());
}

TEST(GooglePhotosWindow, ListsAreMadeAgainOnlyWhenWhatTheyListChanges)
{
    PhotosWindow w;
    w.report({viewGroup({"c1", "c2"})}, {});
    GooglePhotosView& view = w.open();
    view.setTab(GooglePhotosTab::Duplicates);
    // A guarded pointer, because a replaced list may be deleted and a new one made at the same
    // address. It turns null when its widget goes, so the comparison below still notices the
    // change.
    QPointer<QWidget> first = view.currentList();
    ASSERT_TRUE(first);
    w.photos->selected.set({"c1"});  // ticks: the pieces follow them themselves
    // Runs whatever the tick may have queued, so a list rebuilt late would be caught by the next
    // check. A rebuild on each tick would throw away the list the user is working in.
    QCoreApplication::processEvents();
    EXPECT_EQ(view.currentList(), first.data());

    w.photos->duplicates.set({viewGroup({"c3", "c4"})});
    ASSERT_TRUE(w.settle([&] { return view.currentList() != first.data(); }));
    EXPECT_EQ(view.tabBar()->segmentText(0), QStringLiteral("Copies (1)"));

    // A tab made once keeps its list while another tab shows.
    view.setTab(GooglePhotosTab::Storage);
    QWidget* storage = view.currentList();
    view.setTab(GooglePhotosTab::Duplicates);
    view.setTab(GooglePhotosTab::Storage);
    EXPECT_EQ(view.currentList(), storage);
}

TEST(GooglePhotosWindow, ComparingOpensOneWindowModalSheetAtATime)
{
    PhotosWindow w;
    w.report({viewGroup({"c1", "c2"})}, {});
    GooglePhotosView& view = w.open();
    ComparedPhotos first;
    first.items = {viewPhoto("c1"), viewPhoto("c2")};
    first.keeper = QStringLiteral("c1");
    // The sheet opens without holding up the caller, so the test carries on while it shows.
    // Window-modal means it blocks input to its own window and not to the rest of the application.
    view.hooks().compare(first);
    QPointer<QDialog> sheet = view.comparing();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);

    ComparedPhotos second;
    second.items = {viewPhoto("c2")};
    view.hooks().compare(second);
    // The new sheet is in place as soon as the call returns, while the old one may take a moment
    // longer to be deleted; hence the wait on the guarded pointer below.
    ASSERT_TRUE(view.comparing());
    EXPECT_NE(view.comparing(), sheet.data());
    ASSERT_TRUE(w.settle([&] { return !sheet; }));  // the first one closed and went
    view.comparing()->close();
    // Closing is enough to clear comparing(), though not necessarily at once, so callers have to
    // be ready for null once a sheet has been closed.
    ASSERT_TRUE(w.settle([&] { return !view.comparing(); }));
}

}  // namespace
}  // namespace korvane
