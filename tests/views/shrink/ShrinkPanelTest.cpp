// The Shrink panel, its settings card, the compare pane and the shrunk-pair
// sheet on a real state (offscreen): presets stored as they change, ticks,
// clicks, select-all, the job strip, the download view and the sheet's steps.
#include "../../model/state/StateTestSupport.h"
#include "model/cloud/CloudFiles.h"
#include "model/cloud/CloudState.h"
#include "model/scan/Fmt.h"
#include "model/shrink/ComparePreview.h"
#include "model/shrink/ShrinkState.h"
#include "model/state/StateSettings.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"
#include "views/jobs/JobFooter.h"
#include "views/shell/SelectAllToggle.h"
#include "views/shrink/PhotosLibraryTip.h"
#include "views/shrink/SettingsCard.h"
#include "views/shrink/ShrinkComparePane.h"
#include "views/shrink/ShrinkList.h"
#include "views/shrink/ShrinkPanel.h"
#include "views/shrink/ShrunkCompareSheet.h"
#include "views/style/Sheet.h"
#include "views/style/EmptyState.h"
#include "views/style/Label.h"
#include "views/style/Segmented.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QFile>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::fakeServices;
using korvane::test::spinEvents;
using korvane::test::StateFakes;
using korvane::test::TreeBuilder;
using korvane::test::waitUntil;

namespace {

// Drives the Shrink views against a real AppState whose services are fakes, with scan trees built
// in memory. A fixture fills the state with two videos, a photo and a recording, in that order,
// and the tests refer to them by index. Control runs both ways: a test clicks a widget and reads
// the state, or sets a state property and reads what the widget now shows. State a view needs at
// its start is set before the view is built. Where work finishes on another thread or in a later
// event, the test turns the event loop before it looks.
ShrinkInfo facts(ShrinkInfo::Kind kind, int64_t size)
{
    ShrinkInfo i;
    i.kind = kind;
    i.size = size;
    // 30 Mbit/s is far more than Full HD needs as HEVC (about 4.6 Mbit/s at the highest preset),
    // so these videos have something to save and get listed.
    if (kind == ShrinkInfo::Kind::Video) {
        i.source = QStringLiteral("h264");
        i.width = 1920;
        i.height = 1080;
        i.fps = 30;
        i.bitrate = 30'000'000;
    } else if (kind == ShrinkInfo::Kind::Photo) {
        i.source = QStringLiteral("png");
        i.width = 4000;
        i.height = 3000;
    } else {
        // 96 kHz and 24 bits leave room to reduce both rate and depth, unlike a recording at 44.1
        // kHz and 16 bits.
        i.source = QStringLiteral("pcm");
        i.sampleRate = 96000;
        i.bits = 24;
    }
    return i;
}

// Members are built in this order and destroyed in reverse. The state is made from the fakes, so
// they come first, and the entries hold nodes that belong to the tree, so they come after it.
struct Fixture {
    StateFakes fakes;
    AppState state{fakeServices(fakes)};
    TreeBuilder tree{korvane::test::home()};
    QList<ShrinkEntry> entries;

    Fixture()
    {
        // The two videos differ in size, and the tests below count on a.mov being row 0 and b.mov
        // row 1. Give them new sizes only with that order in mind.
        tree.file(QStringLiteral("Movies/a.mov"), 90'000'000);
        tree.file(QStringLiteral("Movies/b.mov"), 80'000'000);
        tree.file(QStringLiteral("Pictures/p.png"), 30'000'000);
        tree.file(QStringLiteral("Music/take.wav"), 50'000'000);
        state.setTree(tree.tree, tree.finish());
        // The order here fixes the indexes used everywhere below: 0 and 1 are the videos, 2 is the
        // photo, 3 is the recording.
        for (const auto& [rel, kind] : {std::pair{"Movies/a.mov", ShrinkInfo::Kind::Video},
                                        std::pair{"Movies/b.mov", ShrinkInfo::Kind::Video},
                                        std::pair{"Pictures/p.png", ShrinkInfo::Kind::Photo},
                                        std::pair{"Music/take.wav", ShrinkInfo::Kind::Audio}}) {
            ShrinkEntry e;
            // Nodes are looked up after finish() has run, and the entry's size is read from the
            // node, so the facts and the scan can't disagree.
            e.node = tree.find(QString::fromLatin1(rel));
            e.tree = tree.tree;
            e.info = facts(kind, e.node->size);
            entries.append(e);
        }
        state.shrink().shrinkItems.set(entries);
        // Marks the search as done. Without it an empty kind would not count as searched and found
        // empty, which the suggestion for recordings depends on.
        state.shrink().shrinkDidRun.set(true);
        state.panelTab.set(PanelTab::Shrink);
    }
};

// Turns an offset inside a row into a point of the list's viewport. In these tests {12, 14} lands
// on the tick box and {200, 30} on the body of the row. The list has to be laid out first, or the
// rectangle is not yet the real one.
QPoint rowPoint(ShrinkListView* list, int row, const QPoint& offset)
{
    return list->visualRect(list->listModel()->index(row)).topLeft() + offset;
}

TEST(ShrinkSettingsCard, PresetsFollowTheSettingsAndEveryChangeIsStored)
{
    Fixture f;
    // Stands in for the stored open or closed state of the card. The two callbacks hold it by
    // reference, so it is declared before the card and outlives it.
    bool open = true;
    SettingsCard card(f.state, ShrinkInfo::Kind::Video, [&] { return open; }, [&](bool o) { open = o; });
    ASSERT_NE(card.qualitySlider(), nullptr);
    EXPECT_EQ(card.presetPicker()->count(), 3);
    // One slider step is 5 %, so 14 means 14 / 20 = 0.7. The next check compares doubles exactly:
    // 14 / 20.0 gives the same double as the literal, while 14 * 0.05 comes out a hair above it.
    card.qualitySlider()->setValue(14);  // 70 %
    EXPECT_EQ(f.state.shrink().videoShrink().quality, 0.7);
    // The fourth segment exists just while the settings match none of the three presets.
    EXPECT_EQ(card.presetPicker()->count(), 4);
    EXPECT_EQ(card.presetPicker()->segmentText(card.presetPicker()->currentIndex()), QStringLiteral("Custom"));
    EXPECT_EQ(card.description(), QStringLiteral("Your own settings, below."));
    // Reads the stored copy, not the state, so it proves the change was written at once and not
    // when the card closes.
    EXPECT_EQ(StateSettings::loadSetting<VideoShrinkSettings>(QStringLiteral("videoShrink"))->quality, 0.7);
    // 15 / 20 = 0.75 with no size limit is a preset again, so the extra segment goes away and the
    // picker returns to its first entry by itself.
    card.qualitySlider()->setValue(15);
    EXPECT_EQ(card.presetPicker()->count(), 3);
    EXPECT_EQ(card.presetPicker()->currentIndex(), 0);  // "Looks the same"
    card.presetPicker()->setCurrentIndex(2);             // "Smallest"
    // One pick writes both values together: the quality drops to 45 % and the side limit becomes
    // 1080.
    EXPECT_EQ(f.state.shrink().videoShrink(), (VideoShrinkSettings{0.45, 1080}));

    // The same card now serves another kind. Its controls are asked for again after the switch,
    // and pointers to the video controls are not used past this point.
    card.setKind(ShrinkInfo::Kind::Audio);
    ASSERT_NE(card.m4aBox(), nullptr);
    // Turned off first, so that the preset has to set the format and the bit depth even while the
    // recording stays a WAV file.
    card.m4aBox()->setChecked(false);
    card.presetPicker()->setCurrentIndex(1);  // "Smaller"
    const AudioShrinkSettings audio = f.state.shrink().audioShrink();
    EXPECT_EQ(audio.format, AudioShrinkSettings::Format::Aac256);
    EXPECT_EQ(audio.maxBits, 16);
    // The stored value is an optional. If nothing had been stored it would be empty and unequal to
    // the settings, so this also checks that it is there.
    EXPECT_EQ(StateSettings::loadSetting<AudioShrinkSettings>(QStringLiteral("audioShrink")), audio);

    card.setKind(ShrinkInfo::Kind::Photo);
    // Flips whatever the default is, so the box is sure to change and its handler to run.
    card.heicBox()->setChecked(!f.state.shrink().photoShrink().asHEIC);
    EXPECT_EQ(card.presetPicker()->count(), 3);  // HEIC never changes the preset
    // Unlike HEIC, keeping the details is part of a preset, so turning it off makes the settings
    // custom.
    card.keepDetailsBox()->setChecked(false);
    EXPECT_EQ(card.presetPicker()->count(), 4);
    EXPECT_FALSE(StateSettings::loadSetting<PhotoShrinkSettings>(QStringLiteral("photoShrink"))->keepDetails);
}

TEST(ShrinkPanelView, TicksClicksSelectAllAndTheJobStrip)
{
    Fixture f;
    ShrinkPanel panel(f.state);
    panel.resize(420, 800);
    panel.show();
    // Lets the layout settle, since the clicks below are aimed with the rows' rectangles.
    spinEvents(20);
    ShrinkListView* list = panel.list();
    // Two of the four entries: the panel starts on Videos, so the photo and the recording are not
    // rows here.
    ASSERT_EQ(list->listModel()->rowCount(), 2);
    ShrinkState& s = f.state.shrink();
    // Closed by hand first, so that a click which opens the pane can be told from one which leaves
    // it as it was.
    s.shrinkCompare.set(false);

    // Ticking a video makes it the compared one without opening the pane.
    list->clickAt(rowPoint(list, 1, {12, 14}));
    EXPECT_TRUE(s.shrinkSelected().contains(f.entries[1].id));
    EXPECT_EQ(s.shrinkPreviewID(), f.entries[1].id);
    EXPECT_FALSE(s.shrinkCompare());
    // A click on the row opens it.
    list->clickAt(rowPoint(list, 0, {200, 30}));
    EXPECT_EQ(s.shrinkPreviewID(), f.entries[0].id);
    EXPECT_TRUE(s.shrinkCompare());

    // Select all touches only the listed ids: a ticked photo stays ticked.
    s.shrinkSelected.set({f.entries[2].id});
    panel.selectAll()->click();
    // The first click adds the two listed ids to the set rather than replacing it, which gives
    // three.
    EXPECT_EQ(s.shrinkSelected(), (QSet<QUuid>{f.entries[0].id, f.entries[1].id, f.entries[2].id}));
    // With both listed videos ticked, the second click takes away just those two.
    panel.selectAll()->click();
    EXPECT_EQ(s.shrinkSelected(), QSet<QUuid>{f.entries[2].id});

    // A file a running job uses can't be ticked, and says why.
    Job other;
    // The job belongs to another area on purpose. What blocks the tick is the path it shares with
    // the row, not the kind of work.
    other.area = Job::Area::duplicates();
    other.paths = {f.entries[0].node->path()};
    f.state.addJob(other);
    const QPoint tick = rowPoint(list, 0, {12, 14});
    // This point ticked row 1 earlier, so the click does reach a tick box and is turned down
    // because of the job.
    list->clickAt(tick);
    EXPECT_FALSE(s.shrinkSelected().contains(f.entries[0].id));
    const QModelIndex first = list->listModel()->index(0);
    // The tooltip is asked for at the very point that was clicked, with the row's rectangle,
    // because the delegate answers by position within the row.
    EXPECT_EQ(list->rowDelegate()->toolTipAt(list->visualRect(first), first, tick),
              QStringLiteral("A running task is working on this"));

    // A running video job replaces the button on Videos only.
    Job video;
    video.area = Job::Area::shrink(ShrinkInfo::Kind::Video);
    video.title = QStringLiteral("Shrinking 1 video");
    video.total = 1;
    // The first job is still running. The footer follows the job whose area is shrinking this
    // tab's kind, and the duplicates job did not bring it up.
    f.state.addJob(video);
    ASSERT_NE(panel.jobFooter(), nullptr);
    EXPECT_FALSE(panel.shrinkButton()->isVisible());
    // The strip belongs to the tab and not to the whole panel: on Photos it is gone and the button
    // is back, although the video job still runs.
    s.shrinkTab.set({ShrinkTab::Part::Files, ShrinkInfo::Kind::Photo});
    EXPECT_EQ(panel.jobFooter(), nullptr);
    EXPECT_TRUE(panel.shrinkButton()->isVisible());

    // "Leave as it is" makes a keep rule: the file leaves the list and its tick.
    s.shrinkTab.set({ShrinkTab::Part::Files, ShrinkInfo::Kind::Video});
    // The second video is used because a.mov is still held by the duplicates job and can't be
    // ticked.
    s.shrinkSelected.set({f.entries[1].id});
    const QModelIndex second = list->listModel()->index(1);
    const QRect row = list->visualRect(second);
    QPoint keep;
    // Looks for the button instead of assuming its place, since its width depends on the font. It
    // walks left from the row's right edge, a pixel at a time, 8 + 36 + 8 = 52 pixels below the
    // row's top. An unset QPoint counts as null, which ends the walk at the first hit.
    for (int x = row.right(); x > row.left() && keep.isNull(); --x) {
        const QPoint at(x, row.top() + 8 + 36 + 8);
        if (list->rowDelegate()->hit(row, second, at) == ShrinkRowDelegate::Hit::Keep)
            keep = at;
    }
    ASSERT_FALSE(keep.isNull());
    list->clickAt(keep);
    // The entry leaves the state's list as well, not just the rows on screen: four become three.
    EXPECT_EQ(s.shrinkItems().size(), 3);
    EXPECT_FALSE(s.shrinkSelected().contains(f.entries[1].id));
}

TEST(ShrinkPanelView, ShrinkAsksThenStartsAJobForTheTickedFiles)
{
    Fixture f;
    ShrinkPanel panel(f.state);
    panel.show();
    ShrinkState& s = f.state.shrink();
    // Stands in for the real encoder, so no picture or film is made. It is set before the first
    // click because a started job may call it at any moment.
    s.shrinker = [](const QByteArray&, const ShrinkSettings&, const std::atomic<bool>*) -> Shrinker::ShrinkResult {
        throw Shrinker::Failure::noGain();
    };
    EXPECT_FALSE(panel.shrinkButton()->isEnabled());
    EXPECT_EQ(panel.shrinkButtonLines(), QStringList{QStringLiteral("Tick files to shrink")});
    // Setting the tick is enough: the button's lines are read straight afterwards, with no turn of
    // the event loop between.
    s.shrinkSelected.set({f.entries[0].id});
    // Two centred lines of their own, not the button's text drawn as one left-aligned block.
    const QStringList lines = panel.shrinkButtonLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Shrink 1 · save about ")));
    EXPECT_EQ(lines[1], QStringLiteral("nothing is deleted · originals move to the Trash, undo anytime"));
    // The button keeps no text of its own, or it would be painted beneath the two labels that
    // carry the lines.
    EXPECT_TRUE(panel.shrinkButton()->text().isEmpty());
    for (QLabel* l : panel.shrinkButton()->findChildren<QLabel*>())
        EXPECT_TRUE(l->alignment() & Qt::AlignHCenter) << l->text().toStdString();
    QString asked;
    // Takes the place of the question to the person and answers no. The title is kept to show that
    // the question was asked, with the right count.
    panel.confirm = [&](const QString& title, const QString&) {
        asked = title;
        return false;
    };
    panel.shrinkButton()->click();
    EXPECT_EQ(asked, QStringLiteral("Shrink 1 file?"));
    // A refusal leaves no trace: no job is added, and the tick stays for the second try below.
    EXPECT_TRUE(f.state.jobs().isEmpty());
    panel.confirm = [](const QString&, const QString&) { return true; };
    panel.shrinkButton()->click();
    // The job is in the state as soon as the click returns, so nothing has to be waited for here.
    ASSERT_EQ(f.state.jobs().size(), 1);
    EXPECT_EQ(f.state.jobs().first().title, QStringLiteral("Shrinking 1 video"));

    // Audio: the empty tab offers .m4a after the search ran.
    s.audioShrink.set({AudioShrinkSettings::Format::Lossless, false, 24, 48000});
    s.shrinkTab.set({ShrinkTab::Part::Files, ShrinkInfo::Kind::Audio});
    // The suggestion belongs to an empty list. If these settings still save something on the
    // recording, it is listed and there is no suggestion to press.
    if (panel.list()->listModel()->rowCount() == 0) {
        EXPECT_TRUE(panel.suggestionButton()->isVisible());
        panel.suggestionButton()->click();
        EXPECT_TRUE(s.audioShrink().asM4A);
    }
}

// A cloud drive on which each file is online-only and a download lasts until it is cancelled, then
// fails. With 100 GB reported free, lack of space is no reason to refuse. The flag is never reset,
// so a second download on the same object would fail at once.
struct FakeDownloads : CloudFiles::Backend {
    // Atomic because the download waits on it in one thread while the stop button sets it from
    // another.
    std::atomic<bool> cancelled{false};
    bool isOnlineOnly(const QString&) override { return true; }
    int64_t freeHere() override { return 100'000'000'000; }
    void download(const QString&) override
    {
        // Holds the calling thread. The test can press Stop just because the pane runs the
        // download away from the interface thread.
        while (!cancelled)
            QThread::msleep(5);
        throw CloudFiles::Failure::notDownloaded();
    }
    void cancelDownloads() override { cancelled = true; }
};

TEST(ShrinkComparePaneView, DownloadViewStopsShowsTheErrorAndOffersAgain)
{
    auto fake = std::make_shared<FakeDownloads>();
    // The backend is shared by the whole program, so the earlier one is kept and put back at the
    // end. The inner block makes the pane and the state go away before that happens.
    auto old = CloudFiles::install(fake);
    {
        Fixture f;
        ShrinkState& s = f.state.shrink();
        ShrinkEntry online = f.entries[0];
        // Facts made from the name and size alone, as for a file whose content isn't here. The
        // result is an optional, and a .mov name gives it a value.
        online.info = *ShrinkInfo::unseen(QStringLiteral("a.mov"), online.node->size);
        s.shrinkItems.set({online});
        s.shrinkPreviewID.set(online.id);
        s.shrinkCompare.set(true);
        ShrinkComparePane pane(f.state, online);
        pane.show();
        ASSERT_TRUE(pane.downloadButton()->isVisible());
        pane.downloadButton()->click();
        EXPECT_TRUE(pane.stopButton()->isVisible());
        EXPECT_FALSE(pane.downloadButton()->isVisible());
        pane.stopButton()->click();
        // The click just asks the download to stop. The fetch stays in the list until the worker's
        // failure has come back to the interface thread, and the view changes after that.
        ASSERT_TRUE(waitUntil([&] { return f.state.cloud().cloudFetching().isEmpty(); }));
        EXPECT_TRUE(pane.downloadButton()->isVisible());
        EXPECT_TRUE(pane.errorLabel()->isVisible());
        EXPECT_TRUE(pane.errorLabel()->text().startsWith(QStringLiteral("It couldn't be downloaded.")));

        // Half of a 960 × 640 window: every wrapped sentence gets the height
        // its lines need.
        pane.errorLabel()->setText(QStringLiteral("It couldn't be downloaded. Check that you're online and the cloud "
                                                  "drive's app is running and signed in."));
        pane.resize(480, 400);
        spinEvents(50);
        for (const Label* l : pane.findChildren<Label*>()) {
            if (l->isVisible() && l->wordWrap())
                EXPECT_GE(l->height(), l->heightForWidth(l->width())) << l->text().toStdString();
        }
    }
    CloudFiles::install(old);
}

TEST(ShrinkComparePaneView, AnAudioSettingStartsNoNewLoad)
{
    Fixture f;
    ShrinkState& s = f.state.shrink();
    // All of this is set before the pane is built, so the load its constructor starts is the one
    // the test waits for. A later change would start another.
    s.shrinkPreviewID.set(f.entries[2].id);
    s.shrinkCompare.set(true);
    s.shrinkTab.set({ShrinkTab::Part::Files, ShrinkInfo::Kind::Photo});
    s.photoShrink.update([](PhotoShrinkSettings& p) { p.asHEIC = true; });  // so the PNG saves something
    ShrinkComparePane pane(f.state, f.entries[2]);
    EXPECT_TRUE(pane.model().working());  // the photo's first load (its file is not on disk)
    ASSERT_TRUE(waitUntil([&] { return !pane.model().working(); }));
    // Flipped rather than set, so the value is sure to differ from before and the pane is really
    // notified.
    s.audioShrink.update([](AudioShrinkSettings& a) { a.asM4A = !a.asM4A; });
    EXPECT_FALSE(pane.model().working());
    // The counterpart to the audio change: a setting of the photo's own kind does start a load, so
    // the quiet above isn't a pane that has stopped listening.
    s.photoShrink.update([](PhotoShrinkSettings& p) { p.quality = 0.8; });
    EXPECT_TRUE(pane.model().working());
}

TEST(ShrunkCompareSheetView, StepsPutsBackAndCloses)
{
    Fixture f;
    const QString dir = korvane::test::makeTempDir();
    QList<HistoryEntry> entries;
    // Makes three pairs on disk: an original of 2000 bytes, kept under an "orig-" name, and the
    // smaller file of 1000 bytes that took its place. Real files are needed because putting back
    // moves them.
    for (const char* name : {"one", "two", "three"}) {
        const QString n = QString::fromLatin1(name);
        korvane::test::writeFileOfSize(dir + "/orig-" + n + ".jpg", 2000);
        korvane::test::writeFileOfSize(dir + "/" + n + ".jpg", 1000);
        entries.append(HistoryEntry::make(n + ".jpg", dir + "/" + n + ".jpg", 1000, HistoryEntry::Kind::Shrunk,
                                          dir + "/orig-" + n + ".jpg", false, dir + "/" + n + ".jpg"));
    }
    QWidget window;
    window.resize(1240, 800);
    // The window owns the sheet, but it is deleted by hand below so that the second sheet starts
    // alone on the window.
    auto* sheet = new ShrunkCompareSheet(f.state, entries, &window);
    EXPECT_EQ(sheet->positionText(), QStringLiteral("1 of 3"));
    EXPECT_FALSE(sheet->previousButton()->isEnabled());
    sheet->nextButton()->click();
    sheet->nextButton()->click();
    EXPECT_EQ(sheet->positionText(), QStringLiteral("3 of 3"));
    EXPECT_FALSE(sheet->nextButton()->isEnabled());
    // Puts back the last of three. The pair leaves the sheet and the position, which would now be
    // past the end, falls back to the new last one: 3 of 3 becomes 2 of 2.
    sheet->putBackButton()->click();
    EXPECT_EQ(sheet->positionText(), QStringLiteral("2 of 2"));
    // The height is the window's less 80: 640 - 80 = 560. In a window 800 high that would give
    // 720, but the next test gets 620, so the height is also capped.
    EXPECT_EQ(ShrunkCompareSheet::sheetSize({960, 640}), QSize(920, 560));
    delete sheet;

    // The first pair is still shrunk, since the sheet above put back the third.
    auto* single = new ShrunkCompareSheet(f.state, {entries.first()}, &window);
    // Shown before the checks, because isVisible() is false for everything inside a hidden window
    // and would prove nothing.
    single->show();
    EXPECT_FALSE(single->nextButton()->isVisible());
    // With its only pair put back the sheet has nothing left to compare, so it closes itself and
    // reports Accepted.
    single->putBackButton()->click();
    EXPECT_FALSE(single->isVisible());
    EXPECT_EQ(single->result(), QDialog::Accepted);
    delete single;
}

// Opened from the after-cleanup, history or Trash review sheet, the compare
// sheet's parent is that small sheet: its size and place still come from the
// main window.
TEST(ShrunkCompareSheetView, SizedFromTheMainWindowOverASheet)
{
    Fixture f;
    const QString dir = korvane::test::makeTempDir();
    korvane::test::writeFileOfSize(dir + "/orig-one.jpg", 2000);
    korvane::test::writeFileOfSize(dir + "/one.jpg", 1000);
    const HistoryEntry entry = HistoryEntry::make("one.jpg", dir + "/one.jpg", 1000, HistoryEntry::Kind::Shrunk,
                                                  dir + "/orig-one.jpg", false, dir + "/one.jpg");
    const struct {
        QSize window, sheet;
    } cases[] = {{{1240, 800}, {920, 620}}, {{960, 640}, {920, 560}}};
    for (const auto& c : cases) {
        QWidget window;
        window.resize(c.window);
        window.show();
        // This sheet is 480 wide. A compare sheet measured from its direct parent would come out
        // far narrower than the 920 expected.
        Sheet result(&window, 480);
        result.show();
        auto* sheet = new ShrunkCompareSheet(f.state, {entry}, &result);
        sheet->show();
        EXPECT_EQ(sheet->size(), c.sheet);
        // Both rectangles are taken in screen coordinates, since the sheet is a window of its own
        // and its position isn't relative to the main window.
        const QRect placed(sheet->mapToGlobal(QPoint(0, 0)), sheet->size());
        const QRect main(window.mapToGlobal(QPoint(0, 0)), window.size());
        EXPECT_TRUE(main.contains(placed)) << placed.x() << "," << placed.y() << " in " << main.x() << "," << main.y();
        delete sheet;
    }
}

// The sizes the sheet shows: a regular file's length; nothing for a link
// (even to a file), a folder, a vanished name or no path at all.
TEST(ShrunkCompareSheetView, SizeIsOfTheRegularFileItself)
{
    const QString dir = korvane::test::makeTempDir();
    korvane::test::writeFileOfSize(dir + "/file.jpg", 1234);
    // The link points at the 1234-byte file. Following it would give 1234, so the 0 expected below
    // shows that the link itself is examined.
    ASSERT_TRUE(QFile::link(dir + "/file.jpg", dir + "/link.jpg"));
    const struct {
        std::optional<QString> path;
        int64_t bytes;
    } cases[] = {
        {dir + "/file.jpg", 1234},
        {dir + "/link.jpg", 0},
        {dir, 0},
        {dir + "/gone.jpg", 0},
        {std::nullopt, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShrunkCompareSheet::bytes(c.path), c.bytes) << c.path.value_or(QStringLiteral("(none)")).toStdString();
}

}  // namespace

namespace {
// A scan of the home folder with Photos libraries of the given sizes in Pictures.
struct LibraryScan {
    StateFakes fakes;
    AppState state{fakeServices(fakes)};
    TreeBuilder tree{korvane::test::home()};
    // Each library is a folder with a single file in it, so the folder's total is exactly the size
    // given and a limit can be tested to the byte. The photo beside them keeps Pictures in the
    // tree when there are no libraries.
    explicit LibraryScan(const QList<std::pair<const char*, int64_t>>& libraries)
    {
        tree.file(QStringLiteral("Pictures/p.png"), 30'000'000);
        for (const auto& [name, size] : libraries)
            tree.file(QStringLiteral("Pictures/") + name + "/database/Photos.sqlite", size);
        state.setTree(tree.tree, tree.finish());
    }
};
}  // namespace

// The note shows above 5,000,000,000 bytes, speaks of the larger of two
// libraries, matches the name's ending exactly, and (no Photos app here)
// has no button.
TEST(PhotosLibraryTipView, LargeLibrariesOnlyAndNoAppButton)
{
    struct Case {
        QList<std::pair<const char*, int64_t>> libraries;
        // What the note would speak of; no value means there is no note.
        std::optional<int64_t> said;
    } cases[] = {
        {{}, std::nullopt},
        {{{"Photos Library.photoslibrary", 5'000'000'000}}, std::nullopt},
        {{{"Photos Library.photoslibrary", 5'000'000'001}}, 5'000'000'001},
        {{{"Old.photoslibrary", 6'000'000'000}, {"New.photoslibrary", 9'000'000'000}}, 9'000'000'000},
        {{{"Shouting.PHOTOSLIBRARY", 9'000'000'000}}, std::nullopt},
    };
    // The second and third cases are one byte apart: 5,000,000,000 is not yet large and
    // 5,000,000,001 is. With 6 and 9 billion side by side the answer is 9, not their sum.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.libraries.size());
        LibraryScan scan(c.libraries);
        EXPECT_EQ(PhotosLibraryTip::largeLibrary(scan.tree.find(QStringLiteral("Pictures"))), c.said);
    }
    EXPECT_EQ(PhotosLibraryTip::text(6'000'000'000),
              QStringLiteral("Your photo library is ") + Fmt::bytes(6'000'000'000) +
                  QStringLiteral(". Korvane leaves it alone because the photo app that made it keeps track of every "
                                 "file inside. To shrink it, open it in that app on the computer it came from and keep "
                                 "the full-size originals in the cloud."));

    LibraryScan scan({{"Photos Library.photoslibrary", 6'000'000'000}});
    ShrinkPanel panel(scan.state);
    scan.state.shrink().shrinkTab.set({ShrinkTab::Part::Files, ShrinkInfo::Kind::Photo});
    ASSERT_NE(panel.photosTip(), nullptr);
    // The panel is never shown here, so isVisible() would be false regardless. isVisibleTo() asks
    // whether the note would appear if the panel did.
    EXPECT_TRUE(panel.photosTip()->isVisibleTo(&panel));
    EXPECT_EQ(panel.photosTip()->text(), PhotosLibraryTip::text(6'000'000'000));
    EXPECT_EQ(panel.photosTip()->openButton(), nullptr);
    scan.state.shrink().shrinkTab.set({ShrinkTab::Part::Files, ShrinkInfo::Kind::Video});
    EXPECT_FALSE(panel.photosTip()->isVisibleTo(&panel));
}

namespace {
// Until a kind is chosen, the tab opens on a kind that has files instead of
// an empty Videos beside a figure for Photos; a chosen kind stays, empty or
// not. The picker is a strip or a menu, never both, also after the panel was
// hidden while it changed.
TEST(ShrinkPanelView, OpensOnAKindWithFilesAndShowsOnePicker)
{
    Fixture f;
    ShrinkState& s = f.state.shrink();
    // Set before the panel is built, because the panel chooses its starting kind from what is in
    // the list.
    s.shrinkItems.set({f.entries[3]});  // one recording, no video
    ShrinkPanel panel(f.state);
    EXPECT_EQ(s.shrinkTab(), (ShrinkTab{ShrinkTab::Part::Files, ShrinkInfo::Kind::Audio}));
    // Goes through the picker and not the state, since a choice made here is what pins the kind
    // from now on.
    panel.tabPicker()->setCurrentIndex(0);  // the person picks Videos
    EXPECT_EQ(s.shrinkTab().kind, ShrinkInfo::Kind::Video);
    // Nothing listed: the empty state alone, no stray "0 files" above it.
    EXPECT_FALSE(panel.emptyText().isEmpty());
    bool shownAsEmptyState = false;  // the shared empty-state look, not a bare sentence
    // The panel may hold several of these widgets, so it is enough that one of them is showing and
    // carries the panel's own empty text.
    for (const EmptyState* e : panel.findChildren<EmptyState*>())
        shownAsEmptyState |= e->isVisibleTo(&panel) && e->textLabel()->text() == panel.emptyText();
    EXPECT_TRUE(shownAsEmptyState);
    EXPECT_FALSE(panel.selectAll()->isVisibleTo(&panel));
    for (QLabel* l : panel.findChildren<QLabel*>())
        EXPECT_FALSE(l->isVisibleTo(&panel) && l->text() == QStringLiteral("0 files"));
    // Photos now has a file too and Videos is still empty, yet the kind stays because it was
    // picked.
    s.shrinkItems.set({f.entries[3], f.entries[2]});
    EXPECT_EQ(s.shrinkTab().kind, ShrinkInfo::Kind::Video);

    auto* combo = panel.findChild<QComboBox*>();
    ASSERT_TRUE(combo);
    // Wide first, then narrow, so the panel has to change from one form to the other. The list
    // also changes while it is hidden, when isVisible() can't tell which picker is in use.
    for (int width : {900, 200}) {
        panel.hide();
        panel.resize(width, 700);
        s.shrinkItems.set(width == 900 ? QList<ShrinkEntry>{f.entries[3]} : f.entries);  // changes while hidden
        panel.show();
        spinEvents(5);
        // Unequal means exactly one of the two is visible; both or neither would fail.
        EXPECT_NE(panel.tabPicker()->isVisible(), combo->isVisible()) << width;
    }
}
}  // namespace

// While a shrink job runs, each finished photo leaves the list: the panel
// gathers those changes into one refresh that removes the rows that left
// (the list is not made anew, so it keeps its place), instead of reading
// the whole list again for every photo.
TEST(ShrinkPanelView, FinishedPhotosLeaveTheListInGatheredRemovals)
{
    StateFakes fakes;
    AppState state{fakeServices(fakes)};
    TreeBuilder tree{korvane::test::home()};
    constexpr int kPhotos = 120;
    // Each photo is one byte smaller than the one before, so the order has no ties and row i is
    // entry i. The check on the first remaining row depends on this.
    for (int i = 0; i < kPhotos; ++i)
        tree.file(QStringLiteral("Pictures/p%1.jpg").arg(i, 3, 10, QLatin1Char('0')), 5'000'000 - i);
    state.setTree(tree.tree, tree.finish());
    QList<ShrinkEntry> entries;
    for (int i = 0; i < kPhotos; ++i) {
        ShrinkEntry e;
        e.node = tree.find(QStringLiteral("Pictures/p%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
        e.tree = tree.tree;
        e.info.kind = ShrinkInfo::Kind::Photo;
        e.info.source = QStringLiteral("jpg");
        e.info.size = e.node->size;
        entries.append(e);
    }
    ShrinkState& s = state.shrink();
    s.shrinkItems.set(entries);
    s.shrinkDidRun.set(true);
    s.shrinkTab.set({ShrinkTab::Part::Files, ShrinkInfo::Kind::Photo});
    state.panelTab.set(PanelTab::Shrink);
    ShrinkPanel panel(state);
    panel.resize(420, 820);
    panel.show();
    spinEvents(5);
    ShrinkListModel* model = panel.list()->listModel();
    ASSERT_EQ(model->rowCount(), kPhotos);
    int resets = 0, removals = 0;
    // Counts what the model tells its views. A reset would throw away the scroll position, while a
    // removal leaves the other rows in place.
    QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, [&] { ++removals; });

    Job job;
    job.area = Job::Area::shrink(ShrinkInfo::Kind::Photo);
    job.title = QStringLiteral("Shrinking 40 photos");
    job.total = 40;
    state.addJob(job);
    spinEvents(3);
    ASSERT_NE(panel.jobFooter(), nullptr);
    // Forty photos end one after the other, as the job reports them.
    for (int i = 0; i < 40; ++i) {
        state.updateJob(job.id, QStringLiteral("Shrinking p%1.jpg").arg(i), i);
        // Matched by id because positions shift as the list shrinks. The local copy stays
        // complete, so entry i is still the right photo.
        s.shrinkItems.update([&](QList<ShrinkEntry>& list) {
            list.removeIf([&](const ShrinkEntry& e) { return e.id == entries.at(i).id; });
        });
    }
    // One removal is allowed, so the panel may refresh at the first change and gather the rest.
    // Forty would mean a refresh for each photo.
    EXPECT_LE(removals, 1);  // gathered: not one refresh per photo
    EXPECT_TRUE(waitUntil([&] { return model->rowCount() == kPhotos - 40; }));
    EXPECT_EQ(resets, 0);
    EXPECT_GE(removals, 1);
    // Photos 0 to 39 are gone, so the first row has to be number 40: the right rows left, not just
    // the right number of them.
    EXPECT_EQ(model->entries().first().id, entries.at(40).id);
    EXPECT_TRUE(panel.summaryText().startsWith(QString::number(kPhotos - 40))) << panel.summaryText().toStdString();
}
