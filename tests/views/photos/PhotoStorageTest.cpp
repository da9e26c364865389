// The storage tab, the backup-quality card, the list of pictures also on
// this computer with its tiles, the computer copy's thumbnail and the back
// bar, offscreen over a photo model with a scripted channel: quota figures
// and bar segments, trash texts and button states, the card's cases around
// the 50,000,000-byte mark, sides, ticks and clicks, the lazy grid, and
// thumbnails that must stay placeholders without reading the file.
#include "model/cloud/CloudFiles.h"
#include "model/photos/GooglePhotos.h"
#include "model/photos/PhotoHosts.h"
#include "model/scan/Fmt.h"
#include "views/photos/PhotoParts.h"
#include "views/photos/PhotoStorageThumb.h"
#include "views/style/Segmented.h"
#include "views/style/Theme.h"
#include "support/PhotoScenes.h"
#include "support/ScriptedPhotoChannel.h"
#include "support/TestEnv.h"

#include <QBuffer>
#include <QCheckBox>
#include <QImageWriter>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QThreadPool>
#include <QUrl>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <unistd.h>

namespace korvane {
namespace photostoragetest {

// Shows one piece at a time in a window, changes the model's values directly and reads what the
// piece makes of them through object names, button texts and painted pixels. What a person does
// comes back through the GooglePhotosHooks lambdas, which write into Opened. Where a piece may
// only ask its window, the scripted channel's call list must stay empty. The search on this
// computer and the thumbnails finish in the background, so tests poll for them for at most kWaitMs
// milliseconds and go on as soon as the condition holds.
constexpr int kWaitMs = 20000;

// What the pieces asked the window to do, in order. Tests compare whole lists and counts, so one
// request too many fails just like a missing one.
struct Opened {
    QList<QUrl> pages;
    QList<GooglePhotosTab> tabs;
    QList<ComparedPhotos> compared;
    QStringList revealed;
    int confirmEmpty = 0;
    int confirmSaver = 0;
};

// GoogleTest builds a new fixture for each test, so the records start empty and no model state
// carries over.
struct PhotoStorageTest : ::testing::Test {
    std::shared_ptr<test::ScriptedPhotoChannel> channel = std::make_shared<test::ScriptedPhotoChannel>();
    std::unique_ptr<GooglePhotos> photos;
    Opened opened;
    GooglePhotosHooks hooks;
    QStringList macFolders;
    std::unique_ptr<QWidget> window;

    void SetUp() override
    {
        GooglePhotos::Services s;
        s.channel = channel;
        // Reads the member each time it is called, so a test can still name its folders after
        // SetUp has run.
        s.macFolders = [this] { return macFolders; };
        photos = std::make_unique<GooglePhotos>(s);
        hooks.setTab = [this](GooglePhotosTab t) { opened.tabs.append(t); };
        hooks.compare = [this](const ComparedPhotos& c) { opened.compared.append(c); };
        hooks.confirmEmpty = [this] { ++opened.confirmEmpty; };
        hooks.confirmSaver = [this] { ++opened.confirmSaver; };
        hooks.showPage = [this](const QUrl& u) { opened.pages.append(u); };
        hooks.reveal = [this](const QString& p) { opened.revealed.append(p); };
    }
    void TearDown() override
    {
        // The pieces refer to the model, so the window goes first.
        window.reset();
        // A search on this computer started by a test ends before the model goes.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !photos->matching(); }, kWaitMs));
        // Objects given to deleteLater would otherwise wait for an event loop that no longer runs.
        // They are deleted here, while the model still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Shows `piece` alone in a window of the given size.
    QWidget* show(QWidget* piece, QSize size = {900, 700})
    {
        // Replaces any earlier window and deletes it with its piece, so pointers taken from a
        // previous show() are invalid afterwards.
        window = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        // The pieces are made without a parent; from here on the window owns this one.
        piece->setParent(window.get());
        column->addWidget(piece);
        window->resize(size);
        window->show();
        QCoreApplication::processEvents();
        return piece;
    }

    // Finds a button only if neither it nor anything between it and the window is hidden, so null
    // means "not offered" as well as "not there". The text is compared as stored, so an ampersand
    // is written "&&".
    QPushButton* button(QWidget* root, const QString& text)
    {
        for (QPushButton* b : root->findChildren<QPushButton*>())
            if (b->text() == text && b->isVisibleTo(window.get()))
                return b;
        return nullptr;
    }
    QString text(QWidget* root, const QString& name)
    {
        auto* l = root->findChild<QLabel*>(name);
        return l ? l->text() : QStringLiteral("<none>");
    }
    // A widget that doesn't exist counts as not shown, so the check holds whether a piece hides a
    // part or removes it.
    bool shown(QWidget* root, const QString& name)
    {
        auto* w = root->findChild<QWidget*>(name);
        return w && w->isVisibleTo(window.get());
    }
};

// The one byte figure serves as both the file size and the space taken. An empty `original` means
// the quality is not known.
GPhotoItem storageItem(const QString& id, std::optional<int64_t> space, int w, int h, std::optional<bool> original)
{
    GPhotoItem g;
    g.id = id;
    g.width = w;
    g.height = h;
    g.size = space;
    g.spaceTaken = space;
    g.isOriginalQuality = original;
    g.fileName = id + QStringLiteral(".jpg");
    return g;
}

// ---- the storage tab ----

TEST_F(PhotoStorageTest, QuotaFiguresRowsAndBarSegments)
{
    constexpr int64_t G = 1'000'000'000;
    struct Case {
        const char* name;
        std::optional<GooglePhotos::Quota> quota;
        bool section;
        int64_t photos, other, free;
        // The bar's colour at 5 %, 50 % and 95 % of its width.
        const char* colours;
    };
    // The figures are used, total and photos. The rest is worked out and never goes below zero:
    // with 30 used and 60 in photos, other is 0 and free is 100 - 30 = 70. With 120 used of 100,
    // other is 120 - 40 = 80 and free is 0.
    const std::vector<Case> cases = {
        {"usual", GooglePhotos::Quota{60 * G, 100 * G, 40 * G}, true, 40 * G, 20 * G, 40 * G, "bof"},
        {"used below photos", GooglePhotos::Quota{30 * G, 100 * G, 60 * G}, true, 60 * G, 0, 70 * G, "bbf"},
        {"used above total", GooglePhotos::Quota{120 * G, 100 * G, 40 * G}, true, 40 * G, 80 * G, 0, "boo"},
        {"zero total", GooglePhotos::Quota{10, 0, 5}, false, 0, 0, 0, ""},
        {"unknown", std::nullopt, false, 0, 0, 0, ""},
    };
    QWidget* list = show(makeStorageList(*photos, hooks, nullptr));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One list goes through all the cases, so the section has to follow each change and not
        // just its first value.
        photos->quota.set(c.quota);
        QCoreApplication::processEvents();
        EXPECT_EQ(shown(list, "quotaHeadline"), c.section);
        EXPECT_EQ(shown(list, "quotaBar"), c.section);
        // The trash card and backup quality show either way.
        EXPECT_TRUE(shown(list, "binLine"));
        EXPECT_NE(button(list, "View Trash"), nullptr);
        if (!c.section)
            continue;
        EXPECT_EQ(text(list, "quotaHeadline"), QStringLiteral("Google storage: ") + Fmt::bytes(c.quota->used)
                                                   + " of " + Fmt::bytes(c.quota->total) + " used");
        EXPECT_EQ(text(list, "photosBytes"), Fmt::bytes(c.photos));
        EXPECT_EQ(text(list, "otherBytes"), Fmt::bytes(c.other));
        EXPECT_EQ(text(list, "freeBytes"), Fmt::bytes(c.free));
        auto* bar = list->findChild<QWidget*>("quotaBar");
        const QImage pixels = bar->grab().toImage();
        // The grabbed image is in device pixels while the sample points are in widget units; the
        // ratio converts between them.
        const qreal ratio = pixels.width() / qreal(bar->width());
        const std::map<char, QColor> colour = {{'b', Theme::category(CategoryHue::blue)},
                                               {'o', Theme::category(CategoryHue::orange)},
                                               {'f', Theme::inkProgress()}};
        // One point near each end and one in the middle. In the usual case the bar is 40 % photos,
        // 20 % other and 40 % free, so they hit all three parts: blue, orange and the faint rest.
        const qreal at[] = {0.05, 0.5, 0.95};
        for (int i = 0; i < 3; ++i) {
            const QColor seen = pixels.pixelColor(int(bar->width() * at[i] * ratio), int(pixels.height() / 2));
            const QColor want = colour.at(c.colours[i]);
            if (c.colours[i] == 'f')  // the faint fill over whatever is behind: neither hue
                EXPECT_TRUE(seen != colour.at('b') && seen != colour.at('o')) << i << " " << seen.name().toStdString();
            else
                EXPECT_EQ(seen.rgb(), want.rgb()) << i;
        }
    }

    // The last case had no quota and hid that section. It is brought back because button() doesn't
    // find hidden buttons.
    photos->quota.set(GooglePhotos::Quota{60 * G, 100 * G, 40 * G});
    QCoreApplication::processEvents();
    const PhotoHosts hosts = PhotoHosts::current();
    button(list, "Big photos && videos")->click();  // shown as "Big photos & videos"
    button(list, "Biggest emails")->click();
    button(list, "Biggest Drive files")->click();
    button(list, "Google storage manager")->click();
    // The big items are a tab of this window, so they go through setTab. The other three are web
    // pages and arrive as addresses, in the order of the clicks.
    EXPECT_EQ(opened.tabs, QList<GooglePhotosTab>{GooglePhotosTab::Big});
    EXPECT_EQ(opened.pages, (QList<QUrl>{hosts.gmailBig(), hosts.driveBig(), hosts.storageManager()}));
}

TEST_F(PhotoStorageTest, TrashTextsAndButtons)
{
    struct Case {
        const char* name;
        std::optional<GooglePhotos::Bin> bin;
        bool emptying;
        QString line;
        QString button;
        bool enabled;
    };
    // The button works only when the trash is known to hold something and isn't being emptied.
    // Unknown and empty both disable it, and emptying changes its text even if the contents are
    // unknown.
    const std::vector<Case> cases = {
        {"unknown", std::nullopt, false, "Korvane couldn't read the trash.", "Empty Trash…", false},
        {"empty", GooglePhotos::Bin{0, 0}, false, "Empty.", "Empty Trash…", false},
        {"items", GooglePhotos::Bin{1234, 5'600'000}, false,
         photoNumber(1234) + " items, " + Fmt::bytes(5'600'000)
             + ". They still count against your storage until the trash is emptied.",
         "Empty Trash…", true},
        {"emptying", GooglePhotos::Bin{3, 100}, true,
         "3 items, " + Fmt::bytes(100) + ". They still count against your storage until the trash is emptied.",
         "Emptying…", false},
        {"emptying an unknown trash", std::nullopt, true, "Korvane couldn't read the trash.", "Emptying…", false},
    };
    QWidget* list = show(makeStorageList(*photos, hooks, nullptr));
    // Looked up once and used for all the cases, so the button has to be updated in place and not
    // built anew.
    auto* empty = list->findChild<QPushButton*>("emptyBin");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        photos->bin.set(c.bin);
        photos->emptyingBin.set(c.emptying);
        EXPECT_EQ(text(list, "binLine"), c.line);
        EXPECT_EQ(empty->text(), c.button);
        EXPECT_EQ(empty->isEnabled(), c.enabled);
        EXPECT_TRUE(button(list, "View Trash")->isEnabled());
    }
    button(list, "View Trash")->click();
    EXPECT_EQ(opened.pages, QList<QUrl>{PhotoHosts::current().binPage()});
    // The last case left the button disabled, and a disabled button ignores click(). A filled
    // trash that isn't being emptied makes it work again.
    photos->bin.set(GooglePhotos::Bin{2, 10});
    photos->emptyingBin.set(false);
    empty->click();
    EXPECT_EQ(opened.confirmEmpty, 1);
    EXPECT_TRUE(channel->calls.isEmpty());  // only the window's confirmation empties it
}

TEST_F(PhotoStorageTest, BackupQualitySectionAndCard)
{
    // 8000 × 4000 pixels: compressing to 16 megapixels frees half of the space.
    const QList<GPhotoItem> half100M = {storageItem("a", 100'000'000, 8000, 4000, true)};
    // One byte less in size puts half of it just under the 50,000,000 mark, so the offer to
    // compress has to give way to the "free little" sentence.
    const QList<GPhotoItem> justUnder = {storageItem("a", 99'999'999, 8000, 4000, true)};
    // At 12 megapixels each, compressing frees nothing here. The third isn't in original quality,
    // so the count is 2 items and 3,000,000 + 2,000,000 bytes; its 9,000,000 are left out.
    const QList<GPhotoItem> small = {storageItem("a", 3'000'000, 4000, 3000, true),
                                     storageItem("b", 2'000'000, 4000, 3000, true),
                                     storageItem("c", 9'000'000, 4000, 3000, false)};
    const QString little = "Most of them are already 1080p or under 16 megapixels, so compressing them would free "
                           "little. Videos and photos from a Pixel phone may stay as they are.";
    struct Case {
        const char* name;
        std::optional<bool> saver;
        QList<GPhotoItem> items;
        bool card, offPart, divider, countPart, compress;
        QString count, sentence;
        bool unknownLine, onLine;
    };
    // The card shows if at least one of its parts does: the offer to turn Storage saver on, only
    // when it is known to be off, or the count of originals. The divider needs both. The "unknown"
    // and "on" lines show even when the card is hidden.
    const std::vector<Case> cases = {
        {"on, nothing to compress", true, {}, false, false, false, false, false, {}, {}, false, true},
        {"unknown, nothing to compress", std::nullopt, {}, false, false, false, false, false, {}, {}, true, false},
        {"off, nothing to compress", false, {}, true, true, false, false, false, {}, {}, false, false},
        {"unknown, exactly 50,000,000 freed", std::nullopt, half100M, true, false, false, true, true,
         "1 items are still in original quality (" + Fmt::bytes(100'000'000) + ")",
         "Google's “Compress photos and videos” would turn them into Storage saver and free roughly "
             + Fmt::bytes(50'000'000) + " or more. It can't be undone.",
         true, false},
        {"off, one byte less", false, justUnder, true, true, true, true, false,
         "1 items are still in original quality (" + Fmt::bytes(99'999'999) + ")", little, false, false},
        {"on, small originals", true, small, true, false, false, true, false,
         "2 items are still in original quality (" + Fmt::bytes(5'000'000) + ")", little, false, true},
    };
    QWidget* list = show(makeStorageList(*photos, hooks, nullptr));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        photos->storageSaver.set(c.saver);
        photos->items.set(c.items);
        auto* card = list->findChild<QWidget*>("backupQualityCard");
        EXPECT_EQ(card->isVisibleTo(window.get()), c.card);
        EXPECT_EQ(shown(list, "saverUnknown"), c.unknownLine);
        EXPECT_EQ(shown(list, "saverOn"), c.onLine);
        if (!c.card)
            continue;
        EXPECT_EQ(button(list, "Turn On Storage Saver") != nullptr, c.offPart);
        EXPECT_EQ(shown(card, "originalCount"), c.countPart);
        EXPECT_EQ(button(list, "Compress in Google Photos…") != nullptr, c.compress);
        // The divider between the two parts: the card's only line.
        const QList<QFrame*> lines = card->findChildren<QFrame*>();
        const bool divider = std::any_of(lines.begin(), lines.end(), [&](QFrame* f) {
            return f->frameShape() == QFrame::HLine && f->isVisibleTo(window.get());
        });
        EXPECT_EQ(divider, c.divider);
        if (c.countPart) {
            EXPECT_EQ(text(card, "originalCount"), c.count);
            EXPECT_EQ(text(card, "compressSentence"), c.sentence);
        }
    }

    // The controls only ask the window, or open the service's own page.
    photos->storageSaver.set(false);
    // Saver off and 50,000,000 bytes to free: the state in which both parts offer their button.
    photos->items.set(half100M);
    button(list, "Turn On Storage Saver")->click();
    EXPECT_EQ(opened.confirmSaver, 1);
    QPushButton* compress = button(list, "Compress in Google Photos…");
    EXPECT_EQ(compress->toolTip(), "Opens Google Photos' settings here. Google asks you to confirm.");
    compress->click();
    EXPECT_EQ(opened.pages, QList<QUrl>{PhotoHosts::current().settingsPage()});
    photos->savingSetting.set(true);
    // The lookup goes by text, so null here means the button was renamed while the setting is
    // being saved, as the next lines show.
    EXPECT_EQ(button(list, "Turn On Storage Saver"), nullptr);
    ASSERT_NE(button(list, "Turning On…"), nullptr);
    EXPECT_FALSE(button(list, "Turning On…")->isEnabled());
    EXPECT_TRUE(channel->calls.isEmpty());

    // The card alone (as above the big items) hides itself and comes back.
    photos->storageSaver.set(true);
    photos->items.set({});
    // This deletes the window with the whole list, so the pointers to its buttons and card above
    // are no longer valid.
    QWidget* alone = show(makeBackupQualityCard(*photos, hooks, nullptr));
    EXPECT_FALSE(alone->isVisibleTo(window.get()));
    // Items arriving are enough to bring the card back, even though Storage saver is on: there are
    // originals to count.
    photos->items.set(small);
    EXPECT_TRUE(alone->isVisibleTo(window.get()));
}

// ---- the pictures also on this computer ----

struct MatchTiles {
    QWidget* list;
    // Searches anew on every call, because tiles come and go with scrolling and with changes to
    // the list. The id is the computer copy's path; null means that no tile is built for it.
    QWidget* tile(const QString& id) const
    {
        for (QWidget* t : list->findChildren<QWidget*>("matchTile"))
            if (t->property("matchID").toString() == id)
                return t;
        return nullptr;
    }
    // A red edge marks the copy that would go. The tile has to be built, since it is used without
    // a check.
    bool macGoes(const QString& id) const { return borderOf(id, "macSquare"); }
    bool googleGoes(const QString& id) const { return borderOf(id, "googleSquare"); }
    // The red line is painted: look for the red token's pixels on the square's edge.
    bool borderOf(const QString& id, const char* square) const
    {
        QWidget* s = tile(id)->findChild<QWidget*>(square);
        const QImage img = s->grab().toImage();
        const QColor red = Theme::color(Token::red);
        // Samples the middle of the top edge, one pixel in, and wants exactly the red token's
        // value.
        return img.pixelColor(img.width() / 2, 1).rgb() == red.rgb();
    }
};

TEST_F(PhotoStorageTest, MatchListSidesTicksAndTiles)
{
    const QString dir = test::makeTempDir("Pictures");
    const QString a = dir + "/beach.jpg", b = dir + "/dog.jpg", c = dir + "/gone-online.jpg";
    photos->items.set({storageItem("g1", 4'000'000, 4000, 3000, true), storageItem("g2", 1'000'000, 4000, 3000, false)});
    // Each match holds the computer path, its bytes and the online id. "g9" is in no item, which
    // makes the third a match whose online picture is gone.
    photos->macMatches.set(QList<MacMatch>{{a, 5'000'000, "g1"}, {b, 3'000'000, "g2"}, {c, 2'000'000, "g9"}});
    // Ticks by the rule of the current side, which looks at the items' quality, so it comes after
    // both lists are set.
    photos->tickMatches();
    QWidget* list = show(makeMacList(*photos, hooks, nullptr));
    const MatchTiles tiles{list};
    ASSERT_NE(tiles.tile(c), nullptr);
    ASSERT_TRUE(shown(list, "matchCaption"));

    // Original quality on the computer side: only the first is ticked, its computer copy goes.
    EXPECT_EQ(photos->matchTicked(), QSet<QString>{a});
    EXPECT_TRUE(tiles.tile(a)->findChild<QCheckBox*>()->isChecked());
    EXPECT_FALSE(tiles.tile(b)->findChild<QCheckBox*>()->isChecked());
    EXPECT_TRUE(tiles.macGoes(a));
    EXPECT_FALSE(tiles.googleGoes(a));
    EXPECT_FALSE(tiles.macGoes(b));
    EXPECT_EQ(text(tiles.tile(a), "matchSizes"),
              "This computer " + Fmt::bytes(5'000'000) + " · Google " + Fmt::bytes(4'000'000));
    EXPECT_EQ(text(tiles.tile(b), "matchSizes"),
              "This computer " + Fmt::bytes(3'000'000) + " · Google " + Fmt::bytes(1'000'000) + " (Storage saver)");
    // A match whose item left the library: zero online bytes, no storage saver mark.
    EXPECT_EQ(text(tiles.tile(c), "matchSizes"), "This computer " + Fmt::bytes(2'000'000) + " · Google " + Fmt::bytes(0));
    EXPECT_EQ(text(tiles.tile(a), "matchName"), "beach.jpg");

    // The other side: all ticked anew, the red lines move to the online copies.
    auto* side = list->findChild<Segmented*>("matchSide");
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(side->segmentText(0), "The copy on this computer");
    EXPECT_EQ(side->segmentText(1), "The copy in Google Photos");
    // Choosing the other segment changes the side in the model and applies that side's rule at
    // once. Here it ticks everything, including the match without an online item.
    side->setCurrentIndex(1);
    EXPECT_EQ(photos->matchSide(), MatchSide::Google);
    EXPECT_EQ(photos->matchTicked(), (QSet<QString>{a, b, c}));
    EXPECT_FALSE(tiles.macGoes(a));
    EXPECT_TRUE(tiles.googleGoes(a));
    EXPECT_TRUE(tiles.googleGoes(c));
    EXPECT_FALSE(shown(list, "matchCaption"));
    // Back: the person's ticks are replaced by the side's rule.
    photos->matchTicked.set({b});
    side->setCurrentIndex(0);
    EXPECT_EQ(photos->matchTicked(), QSet<QString>{a});
    EXPECT_TRUE(tiles.macGoes(a));

    // Tick All ticks every match, also those the side's rule left out; then Untick All.
    auto* tickAll = list->findChild<QPushButton*>("matchTickAll");
    EXPECT_EQ(tickAll->text(), "Tick All");
    tickAll->click();
    EXPECT_EQ(photos->matchTicked(), (QSet<QString>{a, b, c}));
    EXPECT_EQ(tickAll->text(), "Untick All");
    EXPECT_TRUE(tiles.macGoes(c));
    tickAll->click();
    EXPECT_TRUE(photos->matchTicked().isEmpty());
    EXPECT_EQ(tickAll->text(), "Tick All");

    // The tick box, then clicks on the squares.
    QTest::mouseClick(tiles.tile(b)->findChild<QCheckBox*>(), Qt::LeftButton);
    // The ticks were just emptied, so b alone shows that the box changes only its own match.
    EXPECT_EQ(photos->matchTicked(), QSet<QString>{b});
    QWidget* macSquare = tiles.tile(b)->findChild<QWidget*>("macSquare");
    EXPECT_EQ(macSquare->toolTip(), "This computer: " + b);
    QTest::mouseClick(macSquare, Qt::LeftButton);
    EXPECT_EQ(opened.revealed, QStringList{b});
    EXPECT_EQ(photos->matchTicked(), QSet<QString>{b});  // revealing doesn't tick
    QTest::keyClick(macSquare, Qt::Key_Space);             // also from the keyboard
    EXPECT_EQ(opened.revealed, (QStringList{b, b}));
    QTest::mouseClick(tiles.tile(c)->findChild<QWidget*>("googleSquare"), Qt::LeftButton);
    EXPECT_TRUE(opened.compared.isEmpty());  // nothing to compare with
    QWidget* googleSquare = tiles.tile(a)->findChild<QWidget*>("googleSquare");
    EXPECT_EQ(googleSquare->toolTip(), "Google Photos");
    QTest::mouseClick(googleSquare, Qt::LeftButton);
    ASSERT_EQ(opened.compared.size(), 1);
    // The sheet gets the library item turned into a PhotoItem, alone and without a kept one,
    // because the computer copy has no part in it.
    EXPECT_EQ(opened.compared[0].items, QList<PhotoItem>{GooglePhotos::photoItem(photos->items()[0])});
    EXPECT_FALSE(opened.compared[0].keeper.has_value());
    EXPECT_TRUE(channel->calls.isEmpty());
}

TEST_F(PhotoStorageTest, MatchGridBuildsOnlyTheTilesInView)
{
    QList<MacMatch> many;
    for (int i = 0; i < 300; ++i)
        many.append({QStringLiteral("/nowhere/picture-%1.jpg").arg(i), 40000 + i, QStringLiteral("g%1").arg(i)});
    // The paths lead nowhere on purpose: the grid lays out its tiles from the list alone, and no
    // picture needs to load.
    photos->macMatches.set(many);
    QWidget* list = show(makeMacList(*photos, hooks, nullptr), {600, 500});
    const MatchTiles tiles{list};
    const int built = int(list->findChildren<QWidget*>("matchTile").size());
    EXPECT_GT(built, 0);
    // A generous limit for a window 500 pixels high, yet far below 300, so building every tile
    // would fail it.
    EXPECT_LT(built, 60);
    EXPECT_NE(tiles.tile(many[0].id), nullptr);
    EXPECT_EQ(tiles.tile(many[299].id), nullptr);
    // Two columns at this width, the first two side by side.
    EXPECT_EQ(tiles.tile(many[0].id)->y(), tiles.tile(many[1].id)->y());
    EXPECT_LT(tiles.tile(many[0].id)->x(), tiles.tile(many[1].id)->x());

    auto* scroll = list->findChild<QScrollArea*>("macListScroll");
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    // Gives the grid the chance to build the tiles for the new position before they are counted.
    QCoreApplication::processEvents();
    EXPECT_NE(tiles.tile(many[299].id), nullptr);
    EXPECT_EQ(tiles.tile(many[0].id), nullptr);
    EXPECT_LT(int(list->findChildren<QWidget*>("matchTile").size()), 60);

    // A shorter list keeps the tiles that stay; the empty list leaves the grid.
    photos->macMatches.set(many.mid(290));
    QCoreApplication::processEvents();
    EXPECT_NE(tiles.tile(many[299].id), nullptr);
    photos->macMatches.set(QList<MacMatch>{});
    // Checked without running the event loop, so the tiles have to be out of the list by the time
    // set() returns.
    EXPECT_TRUE(list->findChildren<QWidget*>("matchTile").isEmpty());
    EXPECT_EQ(text(list, "macHeadline"), "None of these photos are on this computer");
}

TEST_F(PhotoStorageTest, MatchListEmptyAndLookingStates)
{
    QWidget* list = show(makeMacList(*photos, hooks, nullptr));
    // No value in macMatches means nobody has looked yet, which reads differently from an empty
    // list, where the search ran and found nothing.
    EXPECT_EQ(text(list, "macHeadline"), "Find photos that are both here and in Google Photos");
    auto* look = list->findChild<QPushButton*>("lookOnComputer");
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->text(), "Look on This Computer");

    // Disabled only while the library scan runs.
    using P = GooglePhotos::Phase;
    for (P phase : {P::Loading, P::SignIn, P::Ready, P::Scanning, P::Failed, P::Done}) {
        photos->state.set(GooglePhotos::State{phase, {}});
        EXPECT_EQ(look->isEnabled(), phase != P::Scanning) << int(phase);
    }

    photos->matching.set(QStringLiteral("Comparing 12 photos on this computer with Google Photos…"));
    EXPECT_EQ(text(list, "matchingLine"), "Comparing 12 photos on this computer with Google Photos…");
    // While a search runs, the progress line takes the button's place. The button is taken out and
    // not just hidden, so `look` must not be used from here on.
    EXPECT_EQ(list->findChild<QPushButton*>("lookOnComputer"), nullptr);
    photos->matching.set(std::nullopt);

    photos->macMatches.set(QList<MacMatch>{});
    // Fetched again, since the search state above removed the earlier button.
    look = list->findChild<QPushButton*>("lookOnComputer");
    EXPECT_EQ(text(list, "macHeadline"), "None of these photos are on this computer");
    EXPECT_EQ(look->text(), "Look Again");
    EXPECT_TRUE(look->isEnabled());

    // "Look Again" starts the search (over an empty folder here).
    macFolders = {test::makeTempDir("Pictures")};
    // Clears the earlier empty result. Without this, the wait below would be satisfied before any
    // search had run.
    photos->macMatches.set(std::nullopt);
    list->findChild<QPushButton*>("lookOnComputer")->click();
    // (Over an empty folder the search may end before the click returns.)
    ASSERT_TRUE(QTest::qWaitFor([&] { return photos->macMatches().has_value() && !photos->matching(); }, kWaitMs));
    // Compares with an optional that holds an empty list, which is not equal to one that holds
    // nothing.
    EXPECT_EQ(photos->macMatches(), std::optional<QList<MacMatch>>(QList<MacMatch>{}));
    EXPECT_EQ(text(list, "macHeadline"), "None of these photos are on this computer");
}

// ---- the computer copy's thumbnail ----

class StorageOnlineOnly : public CloudFiles::Backend {
public:
    // Paths reported as being online only. All others count as present on this computer.
    QSet<QString> onlineOnly;
    // Counts the requests to fetch a file, so that a test can show a thumbnail never caused one.
    int downloads = 0;
    bool isOnlineOnly(const QString& path) override { return onlineOnly.contains(path); }
    int64_t freeHere() override { return 0; }
    void download(const QString&) override { ++downloads; }
    void cancelDownloads() override {}
};

// Makes a JPEG in memory from a drawn scene. `turn` is handed to the image writer, so a w × h
// scene with a quarter turn should be seen as h × w.
QByteArray storageJpeg(int w, int h, QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setTransformation(turn);
    // EXPECT and not ASSERT, because ASSERT leaves the function without a value and this one has
    // to return the bytes.
    EXPECT_TRUE(writer.write(test::photoScene(7, w, h)));
    return bytes;
}

TEST_F(PhotoStorageTest, MacThumbMakesSmallUprightCopiesAndKeepsThePlaceholderOtherwise)
{
    const QString dir = test::makeTempDir("Pictures");
    test::writeFile(dir + "/wide.jpg", storageJpeg(800, 400));
    test::writeFile(dir + "/turned.jpg", storageJpeg(800, 400, QImageIOHandler::TransformationRotate90));
    test::writeFile(dir + "/small.jpg", storageJpeg(120, 90));
    test::writeFile(dir + "/online.jpg", storageJpeg(800, 400));
    // Carries a picture's name without a picture's contents, so the decoding itself has to fail.
    test::writeFile(dir + "/notes.jpg", QByteArray("not a picture at all"));
    // A link to a picture that loads well on its own, so a placeholder here shows that links are
    // not followed.
    ASSERT_EQ(::symlink(QFile::encodeName(dir + "/wide.jpg").constData(), QFile::encodeName(dir + "/link.jpg").constData()),
              0);
    auto backend = std::make_shared<StorageOnlineOnly>();
    // The file itself is complete and readable. Only the backend's answer keeps it from being
    // opened, so a thumbnail here would mean that nobody asked.
    backend->onlineOnly.insert(dir + "/online.jpg");
    // Installing returns the backend that was there before. It is put back at the end, so that
    // later tests don't meet this one.
    auto old = CloudFiles::install(backend);

    struct Case {
        QString file;
        QSize size;  // empty: the placeholder stays
    };
    // The longer side is brought down to 300: 800 × 400 becomes 300 × 150, and the turned one 150
    // × 300. A picture of 120 × 90 is already smaller and isn't enlarged.
    const std::vector<Case> cases = {
        {"wide.jpg", {300, 150}}, {"turned.jpg", {150, 300}}, {"small.jpg", {120, 90}},
        {"online.jpg", {}},       {"notes.jpg", {}},          {"missing.jpg", {}},
        {"link.jpg", {}},         {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // The empty name stands for the folder itself, a path that exists but isn't a file.
        MacThumb thumb(c.file.isEmpty() ? dir : dir + "/" + c.file);
        thumb.resize(120, 120);
        EXPECT_FALSE(thumb.settled());  // nothing starts before it is shown
        thumb.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return thumb.settled(); }, kWaitMs));
        // Settled only means that the work is over; whether it brought a picture is a separate
        // question.
        EXPECT_EQ(thumb.hasImage(), !c.size.isEmpty());
        if (!c.size.isEmpty()) {
            EXPECT_EQ(thumb.imageSize(), c.size);
        }
        EXPECT_FALSE(thumb.grab().isNull());  // placeholder or picture, it paints
    }
    EXPECT_EQ(backend->downloads, 0);

    // Gone before its work ends: nothing comes back to it.
    for (int i = 0; i < 20; ++i) {
        // Deleted right after being shown, when its work may be waiting, running or done. Twenty
        // rounds make it likely that several of these are met.
        auto* thumb = new MacThumb(dir + "/wide.jpg");
        thumb->show();
        delete thumb;
    }
    // First lets all the workers finish, then runs the events they may have posted. In this order
    // a late result for a deleted thumbnail would turn up here and not in some later test.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    CloudFiles::install(old);
}

// ---- the back bar ----

TEST_F(PhotoStorageTest, BackBarShowsTheHostAndLeadsHome)
{
    QWidget* bar = show(makeBackBar(*photos, hooks, nullptr));
    EXPECT_EQ(text(bar, "pageHost"), "");
    // The bar stays the same widget and follows the model's host, starting from an empty text
    // before any page is known.
    photos->pageHost.set(QStringLiteral("one.google.com"));
    EXPECT_EQ(text(bar, "pageHost"), "one.google.com");
    button(bar, "Back to Google Photos")->click();
    // Going back is a request to the window to show the home page; the bar doesn't change the page
    // itself.
    EXPECT_EQ(opened.pages, QList<QUrl>{PhotoHosts::current().home()});
}

}  // namespace photostoragetest
}  // namespace korvane
