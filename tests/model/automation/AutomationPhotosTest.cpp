// The automation mode's online photo library rows, run over a model whose
// channel is scripted (no page is ever loaded): the dump, the rows that
// wait for the service's calls and write one result file, and what they
// read from the service's trash listing.
#include "model/automation/AutomationCommands.h"
#include "model/automation/AutomationFiles.h"
#include "model/automation/AutomationPhotos.h"
#include "model/photos/GooglePhotos.h"
#include "model/photos/PhotoRequests.h"
#include "model/photos/PreviewSession.h"
#include "model/scan/Fmt.h"
#include "model/state/AppState.h"
#include "model/state/InAppNotifications.h"
#include "model/state/StateTestSupport.h"
#include "support/LocalHttpServer.h"
#include "support/QtPrinters.h"
#include "support/ScriptedPhotoChannel.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkCookie>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::automation;
using test::ScriptedPhotoChannel;
using Answer = ScriptedPhotoChannel::Answer;

namespace {

// Parses any JSON value, including a bare number or string. The result is used without a check, so
// the text given here has to be valid JSON.
QJsonValue json(const char* text)
{
    return *jsonFragment(QString::fromUtf8(text));
}

// Turns a request back into text without extra blanks, so that two requests can be compared as
// strings.
QString compact(const QJsonValue& v)
{
    return jsonText(v);
}

// Space taken follows the size, so an item made without a size has neither. A test that needs them
// to differ sets the field afterwards.
GPhotoItem gitem(const QString& id, std::optional<QString> name = std::nullopt, std::optional<int64_t> size = std::nullopt)
{
    GPhotoItem g;
    g.id = id;
    g.thumb = QStringLiteral("https://lh3.fake.test/") + id;
    g.width = 4000;
    g.height = 3000;
    g.fileName = name;
    g.size = size;
    g.spaceTaken = size;
    return g;
}

// Groups in a report hold this smaller kind of item. It is tied to the listed photo by id alone,
// and its size of 1000 is independent of the listed one.
PhotoItem pitem(const QString& id)
{
    PhotoItem p;
    p.id = id;
    p.size = 1000;
    return p;
}

// The page's fallback for previews: the bytes it is given, counted.
struct FakePageFetch : PagePreviewFetch {
    QByteArray bytes;
    QList<QUrl> asked;
    QFuture<QByteArray> fetchInPage(const QUrl& url) override
    {
        // The address is recorded before answering, so a test can check both how often the page
        // was asked and for what.
        asked << url;
        return QtFuture::makeReadyFuture(bytes);
    }
};

// Every file the rows can write. They are removed before each test, so one that exists later was
// written by that test.
const char* const kResultTopics[] = {"gphotos", "gphotos-trash", "gphotos-restore", "gphotos-rpc",
                                     "gphotos-trashlist", "gphotos-preview", "unavailable"};

// Connects a GooglePhotos model to a scripted channel and runs the rows on it. Members are
// destroyed in reverse order, so what the model and the state point to, such as pageFetch and
// fakes, has to be declared before them.
class PhotoRows : public ::testing::Test {
public:
    std::shared_ptr<ScriptedPhotoChannel> channel = std::make_shared<ScriptedPhotoChannel>();
    FakePageFetch pageFetch;
    QList<QNetworkCookie> cookies;
    std::unique_ptr<GooglePhotos> photos;
    test::StateFakes fakes;
    std::unique_ptr<AppState> state;

    void SetUp() override
    {
        GooglePhotos::Services s;
        s.channel = channel;
        s.pageFetch = &pageFetch;
        // Reads the member at the time of the call, so a test can fill in the cookies after SetUp
        // has run.
        s.cookies = [this] { return cookies; };
        s.previewTimeoutMs = 20000;
        photos = std::make_unique<GooglePhotos>(s);
        state = std::make_unique<AppState>(test::fakeServices(fakes));
        // The rows find the model through this function, which is set outside the fixture and
        // refers to it. TearDown must clear it before the model is destroyed.
        setPhotoModel([this] { return photos.get(); });
        for (const char* topic : kResultTopics)
            QFile::remove(stateFilePath(QString::fromLatin1(topic)));
    }
    void TearDown() override { setPhotoModel({}); }

    void run(const QString& command) { perform(*state, command); }
    // Reads the file as it is now, without waiting. "<missing>" tells a file not yet written from
    // an empty one.
    static QString file(const QString& topic)
    {
        QFile f(stateFilePath(topic));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
    }
    // The result file once the command's later part has written it.
    static QString awaited(const QString& topic)
    {
        // Waits only for the file to exist, so an older copy has to be removed before the command
        // is run again. EXPECT is used because ASSERT cannot return from a function that has a
        // result.
        EXPECT_TRUE(test::spinUntil([&] { return QFile::exists(stateFilePath(topic)); })) << topic.toStdString();
        return file(topic);
    }
    // A report with one look-alike group a (kept), b, c.
    void lookAlikes()
    {
        photos->items.set({gitem("a", "a.jpg", 1000), gitem("b", "b.jpg", 2'000'000), gitem("c", "c.jpg", 3000)});
        PhotoReport r;
        PhotoGroup g({pitem("a"), pitem("b"), pitem("c")});
        // Index 0 makes a the one to keep, which leaves b and c as the extras that may be trashed.
        g.keeper = 0;
        r.similar = {g};
        photos->report.set(r);
    }
};

}  // namespace

// Covers the dump with nothing read, with all parts filled, and after a failure. Counts that need
// a report are -1 until there is one and 0 or more afterwards.
TEST_F(PhotoRows, DumpBeforeAnyReadAndAfterAScan)
{
    run(QStringLiteral("dump-gphotos"));
    EXPECT_EQ(file("gphotos"), QStringLiteral("state=loading account=false items=0 videos=0 sized=0 total=%1 "
                                              "counted=%1 quota=nil\n"
                                              "dups=[] similar=[] failed=-1 screenshots=-1 videos=-1 selected=0 note=")
                                   .arg(Fmt::bytes(0)));

    GPhotoItem video = gitem("v", "clip.mp4", 5'000'000);
    // The duration is what makes this item a video in the counts.
    video.duration = 12;
    GPhotoItem unsized = gitem("u");
    unsized.spaceTaken = 700;  // counted, though its size is unknown
    photos->items.set({gitem("a", "a.jpg", 1000), video, unsized});
    photos->quota.set(GooglePhotos::Quota{2'000'000, 15'000'000, 1'000'000});
    // Only whether an account is known goes into the dump, as account=true. The address itself is
    // not written.
    photos->account.set(QStringLiteral("pat@fake.test"));
    // The text holds quotes on purpose: the dump puts the whole text in quotes and has to escape
    // the inner ones.
    photos->state.set(GooglePhotos::State::scanning(QStringLiteral("Reading \"sizes\"… 2 of 3")));
    PhotoReport r;
    r.similar = {PhotoGroup({pitem("a"), pitem("u")}), PhotoGroup({pitem("x"), pitem("y"), pitem("z")})};
    r.videos = {pitem("v")};
    photos->report.set(r);
    photos->duplicates.set({PhotoGroup({pitem("a"), pitem("b")})});
    photos->selected.set({QStringLiteral("u"), QStringLiteral("y")});
    photos->trashNote.set(QStringLiteral("Stopped: no."));
    run(QStringLiteral("dump-gphotos"));
    // The total adds known sizes only, 1000 + 5,000,000 = 5,001,000. The counted space also has
    // the 700 of the item without a size, 5,001,700. For duplicates and look-alikes the dump gives
    // the size of each group, so groups of two and three print as [2, 3].
    EXPECT_EQ(file("gphotos"),
              QStringLiteral("state=scanning(\"Reading \\\"sizes\\\"… 2 of 3\") account=true items=3 videos=1 sized=2 "
                             "total=%1 counted=%2 quota=%3/%4 photos=%5\n"
                             "dups=[2] similar=[2, 3] failed=0 screenshots=0 videos=1 selected=2 note=Stopped: no.")
                  .arg(Fmt::bytes(5'001'000), Fmt::bytes(5'001'700), Fmt::bytes(2'000'000), Fmt::bytes(15'000'000),
                       Fmt::bytes(1'000'000)));

    photos->state.set(GooglePhotos::State::failed(QStringLiteral("Sign in to Google Photos first.")));
    run(QStringLiteral("dump-gphotos"));
    EXPECT_TRUE(file("gphotos").startsWith(QStringLiteral("state=failed(\"Sign in to Google Photos first.\") ")));
}

// With no model set, a row must still write its file, so whoever waits for the result gets an
// answer. The scan row has no result file of its own and uses "unavailable".
TEST_F(PhotoRows, WithoutTheLibraryEachRowSaysSoInItsFile)
{
    setPhotoModel({});
    const struct {
        const char* command;
        const char* topic;
    } cases[] = {
        {"dump-gphotos", "gphotos"},          {"gphotos-trash-one", "gphotos-trash"},
        {"gphotos-restore 5", "gphotos-restore"}, {"gphotos-rpc abc", "gphotos-rpc"},
        {"gphotos-trash-list", "gphotos-trashlist"}, {"gphotos-preview-test", "gphotos-preview"},
        {"gphotos-scan", "unavailable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        run(QString::fromLatin1(c.command));
        EXPECT_EQ(file(QString::fromLatin1(c.topic)),
                  QStringLiteral("ERROR: the online photo library is not available in this run of Korvane."));
    }
    EXPECT_TRUE(channel->calls.isEmpty());
}

TEST_F(PhotoRows, ScanAndTabReachTheModelAndTheWindow)
{
    // Holding the answers keeps the scan in its first step, so the phase can be checked before the
    // scan can end.
    channel->hold = true;  // the scan's first call stays open
    run(QStringLiteral("gphotos-scan"));
    EXPECT_EQ(photos->state().phase, GooglePhotos::Phase::Scanning);
    EXPECT_FALSE(channel->calls.isEmpty());

    QStringList words;
    QObject::connect(&InAppNotifications::instance(), &InAppNotifications::posted, state.get(),
                     [&words](InAppEvent e, const QVariantMap& info) {
                         if (e == InAppEvent::GooglePhotosTab)
                             words << info.value(QStringLiteral("object")).toString();
                     });
    run(QStringLiteral("gphotos-tab videos"));
    run(QStringLiteral("gphotos-tab "));
    run(QStringLiteral("gphotos-tab"));  // no such row
    // Two of the three commands count: the one ending in a blank passes an empty word on, while
    // the one without the blank posts nothing.
    EXPECT_EQ(words, (QStringList{"videos", ""}));
    // The name and the event have to map to each other in both directions.
    EXPECT_EQ(rawValue(InAppEvent::GooglePhotosTab), QStringLiteral("korvane.gphotosTab"));
    EXPECT_EQ(inAppEventFromRaw(QStringLiteral("korvane.gphotosTab")), InAppEvent::GooglePhotosTab);
    // Lets the held call finish before the fixture takes the model down.
    channel->release();
}

// Each case stops the pick at a different step, and the line names the look-alike groups, the
// extras and the ticked ids so that the reason can be read from it.
TEST_F(PhotoRows, TrashOneWithNothingToPickSaysWhy)
{
    const struct {
        const char* name;
        std::function<void(PhotoRows&)> setUp;
        const char* line;
    } cases[] = {
        {"no report", [](PhotoRows& t) { t.photos->selected.set({QStringLiteral("b")}); },
         R"(no pick: similar=-1 extras=[] selected=["b"])"},
        {"no look-alikes", [](PhotoRows& t) { t.photos->report.set(PhotoReport{}); },
         "no pick: similar=0 extras=[] selected=[]"},
        {"no ticked extra (the keeper ticked)", [](PhotoRows& t) {
             t.lookAlikes();
             // The keeper is never an extra, and "zz" is in no group, so neither of the two ticks
             // can be picked.
             t.photos->selected.set({QStringLiteral("a"), QStringLiteral("zz")});
         },
         R"(no pick: similar=1 extras=["b", "c"] selected=["a", "zz"])"},
        {"the ticked extra is not listed", [](PhotoRows& t) {
             t.lookAlikes();
             // Replaces the three listed photos by a alone, so c is ticked and an extra but has no
             // listed item to trash.
             t.photos->items.set({gitem("a")});
             t.photos->selected.set({QStringLiteral("c")});
         },
         R"(no pick: similar=1 extras=["b", "c"] selected=["c"])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one model, so what the case before set has to be cleared first.
        photos->report.set(std::nullopt);
        photos->selected.set({});
        photos->items.set({});
        c.setUp(*this);
        run(QStringLiteral("gphotos-trash-one"));
        // Read without waiting: with nothing to pick, the line is written before the command
        // returns.
        EXPECT_EQ(file("gphotos-trash"), QString::fromUtf8(c.line));
    }
    EXPECT_TRUE(channel->calls.isEmpty());
}

TEST_F(PhotoRows, TrashOneTrashesTheFirstTickedExtraAndLooksForItInTheTrash)
{
    lookAlikes();
    // Both extras are ticked, and b is taken because it comes before c in the group. Only one
    // photo is trashed per command.
    photos->selected.set({QStringLiteral("c"), QStringLiteral("b")});
    channel->script[PhotoRequests::kTrash] = {Answer::ok(QJsonArray())};
    // The listing has three entries, but trashCount is 2 because [7] has a number where the id
    // belongs. The photo counts as in the trash because "b" is among the ids.
    channel->script[PhotoRequests::kBinList] = {Answer::ok(json(R"([[["b",null,1700000000000,"kb"],["old"],[7]]])"))};
    run(QStringLiteral("gphotos-trash-one"));
    EXPECT_EQ(file("gphotos-trash"), QStringLiteral("<missing>"));  // nothing yet: the trash run is under way
    const QString written = awaited("gphotos-trash");
    ASSERT_TRUE(photos->trashNote().has_value());
    EXPECT_EQ(written,
              QStringLiteral("trashed=b.jpg %1 inTrash=true trashCount=2 stillListed=false note=%2")
                  .arg(Fmt::bytes(2'000'000), *photos->trashNote()));
    ASSERT_EQ(channel->count(PhotoRequests::kTrash), 1);
    // The request names b alone, so the other ticked photo is left where it is.
    EXPECT_EQ(compact(channel->calls.first().request), QStringLiteral(R"([null,1,["b"],3])"));
    EXPECT_TRUE(photos->trashNote()->startsWith(QStringLiteral("1 moved to Google Photos' trash")));
}

// The row has to cope with a trash run that is already going: it waits for that run and then
// reports on its own pick, which was never trashed.
TEST_F(PhotoRows, TrashOneDuringAnotherRunReportsAfterThatRun)
{
    lookAlikes();
    photos->items.set(photos->items() + QList<GPhotoItem>{gitem("other", "o.jpg", 10)});
    photos->selected.set({QStringLiteral("b")});
    channel->script[PhotoRequests::kBinList] = {Answer::fail(QStringLiteral("Google Photos didn't answer: HTTP 500"))};
    // Keeps the first run open, so the command below really meets it under way.
    channel->hold = true;
    photos->trash({QStringLiteral("other")});
    ASSERT_TRUE(photos->trashing());
    run(QStringLiteral("gphotos-trash-one"));  // the running trash ignores it
    channel->release();
    // The listing failed: an empty trash. The pick was never sent.
    const QString written = awaited("gphotos-trash");
    ASSERT_TRUE(photos->trashNote().has_value());
    // The pick is still listed and not in the trash, as nothing was sent for it. The note is the
    // one left by the run for the other photo.
    EXPECT_EQ(written,
              QStringLiteral("trashed=b.jpg %1 inTrash=false trashCount=0 stillListed=true note=%2")
                  .arg(Fmt::bytes(2'000'000), *photos->trashNote()));
    EXPECT_EQ(channel->count(PhotoRequests::kTrash), 1);
    EXPECT_EQ(compact(channel->calls.first().request), QStringLiteral(R"([null,1,["other"],3])"));
}

TEST_F(PhotoRows, RestoreTakesTheOneEntryWithThatNumber)
{
    // Six entries count, since the bare text "junk" is not a list. The number is the third value
    // and the key the fourth: 7 occurs twice, d has no key, the key of e is not text, and the last
    // entry has a key but no id.
    const QJsonValue bin = json(R"([[["a",null,5,"ka"],["b",null,7,"kb"],["c",null,7,"kc"],["d",null,-1],)"
                                R"(["e",null,9,12],"junk",[null,null,11,"kf"]]])");
    // An entry is restored only if exactly one has the number and its key is text. Otherwise the
    // file says how many matched. "5.0" finds the 5 because numbers are compared and not their
    // spelling, and 11 works without an id because the key is what is sent.
    const struct {
        const char* command;
        std::vector<Answer> restoreAnswers;
        bool listingFails;
        const char* file;
        const char* restoreRequest;  // nullptr: no restore call
    } cases[] = {
        {"gphotos-restore 5", {Answer::ok(QJsonArray())}, false, "restored", R"([null,3,["ka"],2])"},
        {"gphotos-restore 5.0", {Answer::ok(QJsonArray())}, false, "restored", R"([null,3,["ka"],2])"},
        {"gphotos-restore 11", {Answer::ok(QJsonArray())}, false, "restored", R"([null,3,["kf"],2])"},
        {"gphotos-restore 7", {}, false, "matches=2 of 6", nullptr},
        {"gphotos-restore 8", {}, false, "matches=0 of 6", nullptr},
        {"gphotos-restore abc", {}, false, "matches=1 of 6", nullptr},  // -1: entry d, but it has no key
        {"gphotos-restore 9", {}, false, "matches=1 of 6", nullptr},    // its key is no text
        {"gphotos-restore ", {}, false, "matches=1 of 6", nullptr},
        {"gphotos-restore 5", {Answer::fail(QStringLiteral("Sign in to Google Photos first."))}, false,
         "error: Sign in to Google Photos first.", R"([null,3,["ka"],2])"},
        {"gphotos-restore 5", {}, true, "error: Google Photos didn't answer: HTTP 500", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        channel->calls.clear();
        channel->script.clear();
        // The listing is read anew for each command, so each case scripts it. When it fails, the
        // row must stop there and write that error.
        channel->script[PhotoRequests::kBinList] = {c.listingFails
            ? Answer::fail(QStringLiteral("Google Photos didn't answer: HTTP 500")) : Answer::ok(bin)};
        for (const Answer& a : c.restoreAnswers)
            channel->script[PhotoRequests::kTrash].append(a);
        QFile::remove(stateFilePath(QStringLiteral("gphotos-restore")));
        run(QString::fromLatin1(c.command));
        EXPECT_EQ(awaited("gphotos-restore"), QString::fromUtf8(c.file));
        ASSERT_GE(channel->calls.size(), 1);
        // The listing always comes first, because the key for the restore call is taken from it.
        EXPECT_EQ(channel->calls.first().id, PhotoRequests::kBinList);
        EXPECT_EQ(compact(channel->calls.first().request), QStringLiteral("[null]"));
        if (c.restoreRequest) {
            ASSERT_EQ(channel->calls.size(), 2);
            // Restoring uses the same call id as trashing. The request differs, and it carries the
            // entry's key instead of the photo's id.
            EXPECT_EQ(channel->calls[1].id, PhotoRequests::kTrash);
            EXPECT_EQ(compact(channel->calls[1].request), QString::fromUtf8(c.restoreRequest));
        } else {
            EXPECT_EQ(channel->calls.size(), 1);
        }
    }
}

// The whole argument has to be a number, so a blank before or after it is enough to give -1. An
// entry whose own number is -1 is therefore matched by any unreadable argument.
TEST_F(PhotoRows, RestoreNumbers)
{
    const struct {
        const char* argument;
        double number;
    } cases[] = {
        {"5", 5}, {"-2.5", -2.5}, {"1e3", 1000}, {"1700000000123", 1700000000123.0},
        {"abc", -1}, {"", -1}, {" 5", -1}, {"5 ", -1}, {"5x", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(restoreNumber(QString::fromUtf8(c.argument)), c.number) << c.argument;
}

// Blanks before the id are skipped, the id ends at the next blank, and what follows that one blank
// is the request. With nothing after it the request is "[]", but a further blank counts as text
// and is refused as not being JSON.
TEST_F(PhotoRows, RpcSplitsItsArgumentSendsOneCallAndWritesTheAnswer)
{
    const struct {
        const char* command;
        Answer answer;
        const char* id;       // nullptr: no call
        const char* request;
        // A null here stands for the message about a request that is not JSON. Only its beginning
        // is compared, as the parser's own words follow.
        const char* file;
    } cases[] = {
        {"gphotos-rpc EzwWhf", Answer::ok(json(R"([1,"two",{"k":null}])")), "EzwWhf", "[]", R"([1,"two",{"k":null}])"},
        {"gphotos-rpc abc ", Answer::ok(json("7")), "abc", "[]", "7"},
        {"gphotos-rpc   abc [1, [null, \"x y\"]]", Answer::ok(json(R"("ok")")), "abc", R"([1,[null,"x y"]])",
         R"("ok")"},
        {"gphotos-rpc abc  7", Answer::ok(json("null")), "abc", "7", "null"},  // the text after the blank: " 7"
        {"gphotos-rpc abc \"text\"", Answer::ok(json("{}")), "abc", R"("text")", "{}"},
        {"gphotos-rpc abc [1,", Answer::ok(json("1")), nullptr, nullptr, nullptr},
        {"gphotos-rpc abc 1 2", Answer::ok(json("1")), nullptr, nullptr, nullptr},
        {"gphotos-rpc abc  ", Answer::ok(json("1")), nullptr, nullptr, nullptr},  // " " holds no value
        {"gphotos-rpc ", Answer::ok(json("1")), nullptr, nullptr, "error: No call id was given."},
        {"gphotos-rpc    ", Answer::ok(json("1")), nullptr, nullptr, "error: No call id was given."},
        {"gphotos-rpc abc", Answer::fail(QStringLiteral("Google Photos didn't answer: HTTP 500")), "abc", "[]",
         "error: Google Photos didn't answer: HTTP 500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        channel->calls.clear();
        channel->script.clear();
        // The same answer is given whatever id is asked, so a wrong id would not fail by itself
        // and is checked below.
        channel->handler = [&c](const QString&, const QJsonValue&, int) { return c.answer; };
        QFile::remove(stateFilePath(QStringLiteral("gphotos-rpc")));
        run(QString::fromUtf8(c.command));
        const QString written = awaited("gphotos-rpc");
        if (c.file)
            EXPECT_EQ(written, QString::fromUtf8(c.file));
        else
            EXPECT_TRUE(written.startsWith(QStringLiteral("error: The request is not JSON: "))) << written.toStdString();
        // An unusable argument has to be caught before anything is sent.
        if (!c.id) {
            EXPECT_TRUE(channel->calls.isEmpty());
            continue;
        }
        ASSERT_EQ(channel->calls.size(), 1);
        EXPECT_EQ(channel->calls.first().id, QString::fromUtf8(c.id));
        // The request is compared after parsing, so blanks typed between its values do not matter.
        EXPECT_EQ(compact(channel->calls.first().request), QString::fromUtf8(c.request));
    }
}

// Entries are the lists inside the first element of the answer. Anything of another shape is
// passed over without an error, down to an answer that is no list at all.
TEST_F(PhotoRows, TrashEntriesOfEveryShape)
{
    const struct {
        const char* answer;
        int entries;
        const char* ids;
    } cases[] = {
        {"null", 0, ""},
        {"7", 0, ""},
        {"[]", 0, ""},
        {R"({"a":1})", 0, ""},
        {R"(["not a list"])", 0, ""},
        {"[[]]", 0, ""},
        {R"([[["a"],"b",7,null,{"x":1},["c",1,2,3]],"ignored"])", 2, "a c"},
        {R"([[[1,2,3],[null],[]]])", 3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        const QList<TrashEntry> entries = trashEntries(json(c.answer));
        // An entry counts even when it is empty or has no text id, so [[1,2,3],[null],[]] gives
        // three entries and no ids.
        EXPECT_EQ(entries.size(), c.entries);
        QStringList ids;
        for (const TrashEntry& e : entries)
            if (e.id)
                ids << *e.id;
        EXPECT_EQ(ids.join(QLatin1Char(' ')), QString::fromUtf8(c.ids));
    }
    // Fixes the places inside an entry: id first, number third, key fourth. The length counts all
    // five values, including the last, which has no field of its own.
    const QList<TrashEntry> one = trashEntries(json(R"([[["id",0,12.5,"key",9]]])"));
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].number, 12.5);
    EXPECT_EQ(one[0].key, QStringLiteral("key"));
    EXPECT_EQ(one[0].length, 5);
}

// The row makes two calls, the trash listing and then the details for its ids, and joins both in
// one file.
TEST_F(PhotoRows, TrashListNamesSizesAndDates)
{
    const struct {
        const char* name;
        Answer listing;
        // Lines follow the details answer and not the listing: four entries give four lines, even
        // for "c" and "junk". The name is the fourth value and the size the tenth. A missing name
        // prints as "?" and a missing size as 0 bytes.
        Answer details;
        // The count covers entries with an id, but every entry has a date, so two items go with
        // three dates. The number is in milliseconds: 1700000000999 prints as 22:13:20 without the
        // 999, and a value that is no number gives the start of 1970.
        QString file;
        QStringList detailsIds;  // ids sent in the one details call
    } cases[] = {
        {"empty trash", Answer::ok(json("[[]]")), Answer::ok(json("null")), QStringLiteral("count=0\ntaken=[]\n"), {}},
        {"no listing", Answer::ok(json("null")), Answer::ok(json("null")), QStringLiteral("count=0\ntaken=[]\n"), {}},
        {"two items and one without an id",
         Answer::ok(json(R"([[["a",null,1700000000999,"ka"],["b",null,"x"],[null,null,86400000]]])")),
         Answer::ok(json(R"([[null,[["a",[0,0,0,"one.jpg",0,0,0,0,0,2500000]],["b",[0,0,0,7]],["c"],"junk"]]])")),
         QStringLiteral("count=2\ntaken=[2023-11-14 22:13:20 +0000, 1970-01-01 00:00:00 +0000, "
                        "1970-01-02 00:00:00 +0000]\none.jpg %1\n? %2\n? %2\n? %2")
             .arg(Fmt::bytes(2'500'000), Fmt::bytes(0)),
         {"a", "b"}},
        {"details fail", Answer::ok(json(R"([[["a",null,0]]])")),
         Answer::fail(QStringLiteral("Google Photos didn't answer: HTTP 500")),
         QStringLiteral("count=1\ntaken=[1970-01-01 00:00:00 +0000]\n"), {"a"}},
        {"listing fails", Answer::fail(QStringLiteral("Sign in to Google Photos first.")), Answer::ok(json("null")),
         QStringLiteral("error: Sign in to Google Photos first."), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        channel->calls.clear();
        channel->script.clear();
        channel->script[PhotoRequests::kBinList] = {c.listing};
        channel->script[PhotoRequests::kDetails] = {c.details};
        QFile::remove(stateFilePath(QStringLiteral("gphotos-trashlist")));
        run(QStringLiteral("gphotos-trash-list"));
        EXPECT_EQ(awaited("gphotos-trashlist"), c.file);
        // A failed listing ends the row with an error and no second call. When only the details
        // fail, the count and the dates are still written and just the name lines are left out.
        const bool listed = c.listing.failure.isEmpty();
        ASSERT_EQ(channel->calls.size(), listed ? 2 : 1);
        EXPECT_EQ(compact(channel->calls.first().request), QStringLiteral("[null]"));
        if (listed) {
            // Every id in one call, empty list included.
            EXPECT_EQ(channel->calls[1].id, PhotoRequests::kDetails);
            EXPECT_EQ(compact(channel->calls[1].request), compact(PhotoRequests::details(c.detailsIds)));
        }
    }
}

// The row tries a plain download first and asks the page only if needed for the 300-pixel form,
// and the file shows how each step went.
TEST_F(PhotoRows, PreviewTestTriesThePlainDownloadThenThePage)
{
    test::LocalHttpServer server;
    server.setHandler([](const test::HttpRequestSeen& r) {
        // Only the 512-pixel address is served, so the 200 in the result shows that the row went
        // on after the refusal of the smaller one.
        if (r.path.endsWith("=w512-h512-k-no"))
            return test::HttpReply{200, QByteArray(1234, 'j'), "image/jpeg"};
        return test::HttpReply{403, "no", "text/html; charset=utf-8"};  // the cookie-less 300 preview
    });
    GPhotoItem video = gitem("v");
    video.duration = 3;
    GPhotoItem still = gitem("s");
    still.thumb = server.url(QStringLiteral("/p/s")).toString();
    // Names and values are set so that the test can show they stay out of the file. Only the
    // domains of the cookies may be written.
    QNetworkCookie c1("SID", "secret-value");
    c1.setDomain(QStringLiteral(".fake.test"));
    QNetworkCookie c2("HSID", "other-secret");
    c2.setDomain(QStringLiteral("photos.fake.test"));
    cookies = {c1, c2};

    // No still: nothing is written.
    photos->items.set({video});
    run(QStringLiteral("gphotos-preview-test"));
    // A still without a preview address: nothing either.
    GPhotoItem nowhere = gitem("n");
    nowhere.thumb = QStringLiteral("not an address");
    photos->items.set({video, nowhere});
    run(QStringLiteral("gphotos-preview-test"));

    photos->items.set({video, still});
    // The page's part is reported as a number of bytes, so these 77 bytes appear as "page: 77".
    pageFetch.bytes = QByteArray(77, 'p');
    run(QStringLiteral("gphotos-preview-test"));
    const QString written = awaited("gphotos-preview");
    EXPECT_EQ(written, QStringLiteral("cookies=[\".fake.test\", \"photos.fake.test\"]\nplain: 200 image/jpeg 1234\n"
                                      "page: 77\n"));
    EXPECT_FALSE(written.contains(QLatin1String("secret")));
    // One request after three commands: neither the list with only a video nor the still without
    // an address got as far as the page.
    ASSERT_EQ(pageFetch.asked.size(), 1);
    EXPECT_TRUE(pageFetch.asked.first().toString().endsWith(QLatin1String("/p/s=w300-h300-k-no")));

    // The plain download refused, the page gives nothing.
    server.setHandler([](const test::HttpRequestSeen&) { return test::HttpReply{403, "no", "text/html"}; });
    // With no bytes the page reports -1, not 0. The plain line still has a status and the 2 bytes
    // of "no", because the server did answer.
    pageFetch.bytes.clear();
    // The file of the first run has to go, or the wait would return it at once.
    QFile::remove(stateFilePath(QStringLiteral("gphotos-preview")));
    run(QStringLiteral("gphotos-preview-test"));
    EXPECT_EQ(awaited("gphotos-preview"),
              QStringLiteral("cookies=[\".fake.test\", \"photos.fake.test\"]\nplain: 403 text/html 2\npage: -1\n"));
}

TEST_F(PhotoRows, PreviewTestWritesTheFullErrorWhenNothingAnswers)
{
    // The server is destroyed at the end of the inner block, so its port is known but nothing
    // listens there and the connection is refused.
    quint16 closedPort = 0;
    {
        test::LocalHttpServer gone;
        closedPort = gone.port();
    }
    GPhotoItem still = gitem("s");
    still.thumb = QStringLiteral("http://127.0.0.1:%1/p/s").arg(closedPort);
    photos->items.set({still});
    run(QStringLiteral("gphotos-preview-test"));
    const QString written = awaited("gphotos-preview");
    // With no answer there is no status to print, so the line gives the error's name and code. The
    // text after them is left open, because only the beginning is compared.
    EXPECT_TRUE(written.startsWith(QStringLiteral("cookies=[]\nplain error: ConnectionRefusedError (1): ")))
        << written.toStdString();
    // The page is still tried after the plain download failed. Its fake has no bytes here, so the
    // result is -1.
    EXPECT_TRUE(written.endsWith(QStringLiteral("\npage: -1\n"))) << written.toStdString();
}
