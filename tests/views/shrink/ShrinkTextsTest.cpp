// The Shrink panel's and comparisons' texts and geometry, as pure functions
// with the values the person sees.
#include "model/scan/Fmt.h"
#include "model/shrink/ShrinkEntry.h"
#include "model/trash/HistoryEntry.h"
#include "views/shrink/CompareGeometry.h"
#include "views/shrink/ShrinkTexts.h"

#include <gtest/gtest.h>

using namespace korvane;
namespace T = korvane::ShrinkTexts;
using Kind = ShrinkInfo::Kind;

namespace {

// Checks the wording, limits and geometry of the Shrink views by calling plain functions with
// hand-made values, with no widgets, state or files on disk. Expected texts are written out in
// full, but sizes in them go through Fmt::bytes, so a change to number formatting doesn't break
// these tests. Most cases sit at a limit or at a change of wording: one or many, nothing to save,
// just under or over a threshold. The later tests cover which history entries can be compared,
// where a picture is drawn, and how a video frame is turned.
ShrinkEntry photoEntry(int64_t size, const QString& source)
{
    ShrinkEntry e;
    e.info.kind = Kind::Photo;
    e.info.source = source;
    e.info.size = size;
    e.info.width = 4000;
    e.info.height = 3000;
    return e;
}

TEST(ShrinkTexts, SummaryAndSegmentTitles)
{
    const int64_t gb34 = 3'400'000'000;
    // The arguments are the kind, the files listed, how many of those are in the cloud, the bytes
    // to save and the files left out. Each part after the count appears only when it has something
    // to say.
    EXPECT_EQ(T::summary(Kind::Video, 12, 2, gb34, 5),
              QStringLiteral("12 files · about ") + Fmt::bytes(gb34) +
                  QStringLiteral(" to save · 2 only in the cloud, not counted yet · 5 already compact, left out"));
    // The wording for files left out depends on the kind: videos are "already compact", photos
    // have "nothing to gain". A saving of zero is still stated as long as a listed file is here to
    // be measured.
    EXPECT_EQ(T::summary(Kind::Photo, 1, 0, 0, 2),
              QStringLiteral("1 file · about ") + Fmt::bytes(0) + QStringLiteral(" to save · 2 left out: nothing to gain"));
    // Every listed entry in the cloud: no saving part; nothing listed: no left-out part.
    EXPECT_EQ(T::summary(Kind::Video, 2, 2, 0, 0), QStringLiteral("2 files · 2 only in the cloud, not counted yet"));
    EXPECT_EQ(T::summary(Kind::Video, 0, 0, 0, 4), QStringLiteral("0 files"));
    // A title carries its saving from 1,000,000 bytes up; one byte less and it is the bare name.
    EXPECT_EQ(T::segmentTitle(QStringLiteral("Videos"), 999'999), QStringLiteral("Videos"));
    EXPECT_EQ(T::segmentTitle(QStringLiteral("Videos"), 1'000'000),
              QStringLiteral("Videos · ") + Fmt::bytes(1'000'000));
    EXPECT_TRUE(T::leftOutTip(Kind::Video, 0).isEmpty());
}

TEST(ShrinkTexts, LeftOutVideosAndTheSmallestHint)
{
    const PhotoShrinkSettings photo;
    const AudioShrinkSettings audio;
    EXPECT_EQ(T::emptyTextLeftOut(Kind::Video, 1, false, photo, audio),
              QStringLiteral("The 1 video found is already compact: shrinking again would save less than 30% and only "
                             "cost quality, so it's left as it is."));
    // The flag adds the sentence about "Smallest". The count also changes the grammar: "is" and
    // "it's" for one, "are" and "they're" for three.
    EXPECT_EQ(T::emptyTextLeftOut(Kind::Video, 3, true, photo, audio),
              QStringLiteral("The 3 videos found are already compact: shrinking again would save less than 30% and "
                             "only cost quality, so they're left as they are. “Smallest” goes further, at a visible "
                             "cost."));
    // A 4K video at 8 Mbit/s: compact at "Looks the same", not at "Smallest".
    ShrinkEntry v;
    v.info.kind = Kind::Video;
    v.info.size = 1'000'000'000;
    v.info.width = 3840;
    v.info.height = 2160;
    v.info.fps = 30;
    v.info.bitrate = 8'000'000;
    ShrinkSettings s;
    // At 75 % quality 4K is given about 13 Mbit/s, more than the 8 this video has, so there is
    // nothing to save.
    EXPECT_EQ(v.info.estimate(s), 0);
    // "Smallest" scales to 1080 and needs about 2.3 Mbit/s. That is some 29 % of 8, a saving well
    // over the 30 % a video must reach.
    EXPECT_TRUE(T::smallestHelps({v}, s));
    s.video = {0.45, 1080};
    EXPECT_FALSE(T::smallestHelps({v}, s));  // already "Smallest"
    // 1 Mbit/s is already below the 2.3 that "Smallest" would use, so advising it would promise a
    // saving that doesn't come.
    v.info.bitrate = 1'000'000;
    EXPECT_FALSE(T::smallestHelps({v}, ShrinkSettings{}));  // nothing would save
}

TEST(ShrinkTexts, OtherFormatSuggestions)
{
    ShrinkSettings s;
    s.photo.asHEIC = false;
    const QList<ShrinkEntry> photos{photoEntry(10'000'000, QStringLiteral("png"))};
    const auto heic = T::otherFormat(Kind::Photo, photos, s);
    ASSERT_TRUE(heic);
    // The figure in the text has to be the estimate with HEIC switched on and the rest unchanged,
    // so it is worked out here in the same way. The last flag is the HEIC one.
    const int64_t bytes = photos.first().info.estimate(ShrinkSettings{s.video, {0.9, 0, true, true}, s.audio});
    EXPECT_EQ(heic->text, QStringLiteral("Your photo can't get smaller in its own format with these settings. Saved as "
                                         "HEIC, the way iPhones save photos, about ") +
                              Fmt::bytes(bytes) + QStringLiteral(" would be freed."));
    EXPECT_EQ(heic->button, QStringLiteral("Save as HEIC"));
    // With HEIC already chosen there is no other format left to offer.
    s.photo.asHEIC = true;
    EXPECT_FALSE(T::otherFormat(Kind::Photo, photos, s));

    ShrinkEntry wav;
    wav.info.kind = Kind::Audio;
    wav.info.source = QStringLiteral("pcm");
    wav.info.size = 50'000'000;
    wav.info.sampleRate = 44100;
    wav.info.bits = 16;
    // 44,100 samples × 16 bits × 2 channels = 1,411,200 bits a second: plain stereo at CD quality,
    // with no extra depth or rate to remove.
    wav.info.bitrate = 1'411'200;
    s.audio.asM4A = false;
    // The same recording twice, to get the plural wording.
    const auto m4a = T::otherFormat(Kind::Audio, {wav, wav}, s);
    ASSERT_TRUE(m4a);
    EXPECT_TRUE(m4a->text.startsWith(QStringLiteral("Your 2 WAV or AIFF recordings are already at normal quality, so "
                                                    "staying WAV or AIFF saves nothing. Saved as .m4a, about ")));
    EXPECT_TRUE(m4a->text.endsWith(QStringLiteral(" would be freed, with bit-for-bit the same sound.")));
    // AAC drops some of the sound, so the promise of bit-for-bit equality has to disappear from
    // the sentence.
    s.audio.format = AudioShrinkSettings::Format::Aac256;
    const auto aac = T::otherFormat(Kind::Audio, {wav}, s);
    ASSERT_TRUE(aac);
    EXPECT_TRUE(aac->text.endsWith(QStringLiteral(" would be freed."))) << aac->text.toStdString();
    EXPECT_FALSE(T::otherFormat(Kind::Video, {wav}, s));
}

TEST(ShrinkTexts, FooterAndConfirmation)
{
    struct Case {
        int ticked;
        int64_t saving;
        int placeholders;
        QString first, second;
    } cases[] = {
        {0, 0, 0, QStringLiteral("Tick files to shrink"), QString()},
        {2, 0, 0, QStringLiteral("Shrink 2"), QStringLiteral("nothing is deleted · originals move to the Trash, undo anytime")},
        {3, 5'000'000, 0, QStringLiteral("Shrink 3 · save about ") + Fmt::bytes(5'000'000),
         QStringLiteral("nothing is deleted · originals move to the Trash, undo anytime")},
        {3, 5'000'000, 1, QStringLiteral("Shrink 3 · save about ") + Fmt::bytes(5'000'000) + QStringLiteral(" or more"),
         Fmt::bytes(700'000'000) + QStringLiteral(" is downloaded first, one file at a time · originals move to the Trash")},
    };
    for (const Case& c : cases) {
        // With no saving known, "save about" is left out rather than showing zero. A file still in
        // the cloud adds "or more", because its saving isn't in the sum.
        EXPECT_EQ(T::footerTitle(c.ticked, c.saving, c.placeholders), c.first);
        // All cases pass 700 MB to download, but it is mentioned only when a ticked file is a
        // placeholder. The download note then takes the place of "nothing is deleted".
        EXPECT_EQ(T::footerSecondLine(c.ticked, c.placeholders, 700'000'000), c.second);
    }
    EXPECT_EQ(T::confirmTitle(1), QStringLiteral("Shrink 1 file?"));
    EXPECT_EQ(T::confirmTitle(4), QStringLiteral("Shrink 4 files?"));

    PhotoShrinkSettings photo;
    AudioShrinkSettings audio;
    const QString tail = QStringLiteral("\n\nNothing is deleted: the originals move to the Trash, so you can compare and "
                                        "put any of them back until you empty it.");
    // The promise about the Trash is common to the kinds. Videos get one more sentence after it,
    // while the photo text ends with it.
    EXPECT_EQ(T::confirmText(Kind::Video, photo, audio),
              QStringLiteral("Each video is saved again, smaller. It keeps its name and type, and plays everywhere like "
                             "before.") + tail + QStringLiteral(" Videos take a while, so keep Korvane open."));
    photo.asHEIC = true;
    EXPECT_TRUE(T::confirmText(Kind::Photo, photo, audio).startsWith(QStringLiteral("Each photo is saved the way iPhones "
                                                                                    "save photos, so its name ends in .heic.")));
    EXPECT_TRUE(T::confirmText(Kind::Photo, photo, audio).endsWith(QStringLiteral("until you empty it.")));
    audio.asM4A = true;
    EXPECT_TRUE(T::confirmText(Kind::Audio, photo, audio).contains(QStringLiteral("It plays everywhere on your computer")));
    // A cloud drive without placeholders; a disk scan with one.
    EXPECT_TRUE(T::confirmMessage(Kind::Photo, photo, audio, QStringLiteral("Dropbox"), 0, 0)
                    .endsWith(QStringLiteral("\n\nThis is Dropbox: the smaller files take the originals' place in the "
                                             "cloud too.")));
    EXPECT_TRUE(T::confirmMessage(Kind::Photo, photo, audio, std::nullopt, 1, 2'000'000)
                    .endsWith(QLatin1Char(' ') + Fmt::bytes(2'000'000) +
                              QStringLiteral(" is downloaded first, one file at a time, and is online-only again once "
                                             "the smaller version has uploaded.")));
}

TEST(ShrinkTexts, PresetsHevcLineAndPercentages)
{
    // A side of 0 means no limit. Figures for 4K are given only if 4K survives the limit: 1080 and
    // 720 drop them, and 2160 gives the same line as no limit because 4K already fits. At 720 the
    // Full HD figure falls too, since that video is scaled down as well.
    struct Hevc {
        double quality;
        int64_t side;
        QString text;
    } lines[] = {
        {0.75, 0, QStringLiteral("about 4.6 Mbit/s for Full HD and 13 for 4K.")},
        {0.55, 0, QStringLiteral("about 2.9 Mbit/s for Full HD and 8.2 for 4K.")},
        {0.45, 1080, QStringLiteral("about 2.3 Mbit/s for Full HD.")},
        {0.3, 720, QStringLiteral("about 0.7 Mbit/s for Full HD.")},
        {0.75, 2160, QStringLiteral("about 4.6 Mbit/s for Full HD and 13 for 4K.")},
    };
    for (const Hevc& h : lines)
        EXPECT_EQ(T::hevcLine({h.quality, h.side}),
                  QStringLiteral("Saved as HEVC (H.265), the format iPhones record in: ") + h.text)
            << h.quality;
    // 0.55 * 100 is slightly more than 55 in doubles, so the number has to be rounded to a whole
    // one before it is shown.
    EXPECT_EQ(T::percent(0.55), QStringLiteral("55%"));
    EXPECT_EQ(T::percent(0.45), QStringLiteral("45%"));

    EXPECT_EQ(T::videoPreset({0.75, 0}), ShrinkPreset::Same);
    EXPECT_EQ(T::videoPreset({0.3 + 6 * 0.05, 0}), ShrinkPreset::Custom);  // not exactly 0.6
    // Here the value is exactly 0.6, and it is still custom: the video presets are 0.75, 0.55 and
    // 0.45, and a quality between two of them isn't pulled to the nearer one.
    EXPECT_EQ(T::videoPreset({12 / 20.0, 0}), ShrinkPreset::Custom);
    EXPECT_EQ(T::photoPreset({0.6, 3000, true, true}), ShrinkPreset::Smallest);
    // The third flag, for keeping the details, belongs to the preset, so one difference there is
    // enough to make it custom.
    EXPECT_EQ(T::photoPreset({0.6, 3000, false, true}), ShrinkPreset::Custom);
    AudioShrinkSettings audio;
    audio.asM4A = false;
    // Applying a preset fills in the format and bit depth but leaves the choice of .m4a as the
    // person set it.
    const AudioShrinkSettings smaller = T::applied(ShrinkPreset::Smaller, audio);
    EXPECT_EQ(smaller.format, AudioShrinkSettings::Format::Aac256);  // hidden while WAV stays WAV
    EXPECT_EQ(smaller.maxBits, 16);
    EXPECT_FALSE(smaller.asM4A);
    AudioShrinkSettings mixed;
    // Just the format is changed. AAC with the default bit depth is halfway between two presets
    // and counts as neither.
    mixed.format = AudioShrinkSettings::Format::Aac256;
    EXPECT_EQ(T::audioPreset(mixed), ShrinkPreset::Custom);
    // The label looks at the settings of the given kind alone, so the other one can be left at its
    // defaults.
    EXPECT_EQ(T::presetLabel(Kind::Video, {0.55, 0}, {}), QStringLiteral("Smaller"));
    EXPECT_EQ(T::presetLabel(Kind::Photo, {}, {0.8, 0, true, false}), QStringLiteral("Your settings"));
}

TEST(ShrinkTexts, SizeLineRowsAndFolders)
{
    // A size of 0 means no result yet. Whether that reads as work in progress or as a blank line
    // depends on the flag; the blank is a single space, not an empty text.
    EXPECT_EQ(T::sizeLine(Kind::Photo, 1000, 0, false), QStringLiteral("Working out the size…"));
    EXPECT_EQ(T::sizeLine(Kind::Photo, 1000, 0, true), QStringLiteral(" "));
    // 9.5 % rounds to 10 and counts; 9.4 % is hardly smaller.
    EXPECT_EQ(T::sizeLine(Kind::Video, 100'000'000, 90'500'000, false),
              QStringLiteral("about ") + Fmt::bytes(90'500'000) + QStringLiteral(" · 10% smaller"));
    EXPECT_EQ(T::sizeLine(Kind::Photo, 100'000'000, 90'600'000, false),
              Fmt::bytes(90'600'000) + QStringLiteral(" · hardly smaller"));
    EXPECT_EQ(T::savingPercent(100, 120), -20);  // a larger smaller file
    // An original of no bytes gives 0 instead of a division by zero.
    EXPECT_EQ(T::savingPercent(0, 10), 0);

    ShrinkInfo info;
    info.kind = Kind::Photo;
    info.source = QStringLiteral("jpg");
    // Without a width and height the dimensions are left out, not shown as 0×0.
    EXPECT_EQ(T::factsLine(info, 2'000'000), QStringLiteral("JPEG photo · about ") + Fmt::bytes(2'000'000) +
                                                 QStringLiteral(" smaller"));
    info.width = 4032;
    info.height = 3024;
    EXPECT_TRUE(T::factsLine(info, 1).startsWith(QStringLiteral("JPEG photo · 4032×3024 · about ")));
    EXPECT_EQ(T::onlineLine(Kind::Audio, false), QStringLiteral("Only in the cloud · downloaded when you shrink it"));
    EXPECT_EQ(T::onlineLine(Kind::Photo, true), QStringLiteral("Downloading to compare…"));
    EXPECT_EQ(T::folderOf(QStringLiteral("/home/u/a.mov"), QStringLiteral("/home/u")), QStringLiteral("~"));
    EXPECT_EQ(T::folderOf(QStringLiteral("/home/u/Movies/a.mov"), QStringLiteral("/home/u")), QStringLiteral("~/Movies"));
    EXPECT_EQ(T::folderOf(QStringLiteral("/media/disk/a.mov"), QStringLiteral("/home/u")), QStringLiteral("/media/disk"));
    // "/home/user2" starts with the same letters as "/home/u" but isn't inside it. The home folder
    // has to match as a whole folder name, or this would be shortened to a wrong "~" path.
    EXPECT_EQ(T::folderOf(QStringLiteral("/home/user2/a.mov"), QStringLiteral("/home/u")), QStringLiteral("/home/user2"));
}

TEST(ShrunkPairsRule, OnlyShrunkVideosAndPhotosWithBothFilesThere)
{
    // Gives a shrunk entry whose original is at /t/x and whose smaller file is at /home/u/small.
    // The path passed in decides the file type.
    const auto entry = [](const QString& path) {
        HistoryEntry e = HistoryEntry::make(QStringLiteral("x"), path, 10, HistoryEntry::Kind::Shrunk,
                                            QStringLiteral("/t/x"), false, QStringLiteral("/home/u/small"));
        return e;
    };
    // Takes the place of the check for files on disk, so a test can say which of the two is
    // missing.
    const auto all = [](const QString&) { return true; };
    // The type is read from the extension without regard to upper or lower case.
    EXPECT_TRUE(ShrunkPairs::comparable(entry(QStringLiteral("/home/u/IMG.JPG")), all));
    EXPECT_TRUE(ShrunkPairs::comparable(entry(QStringLiteral("/home/u/clip.mov")), all));
    EXPECT_FALSE(ShrunkPairs::comparable(entry(QStringLiteral("/home/u/IMG.heic")), all));
    EXPECT_FALSE(ShrunkPairs::comparable(entry(QStringLiteral("/home/u/take.wav")), all));
    // Here the original alone is gone, as after the Trash was emptied. The next check has just the
    // smaller file missing. Either one rules the pair out.
    EXPECT_FALSE(ShrunkPairs::comparable(entry(QStringLiteral("/home/u/IMG.jpg")),
                                         [](const QString& p) { return p != QLatin1String("/t/x"); }));
    EXPECT_FALSE(ShrunkPairs::comparable(entry(QStringLiteral("/home/u/IMG.jpg")),
                                         [](const QString& p) { return p != QLatin1String("/home/u/small"); }));
    HistoryEntry trashed = entry(QStringLiteral("/home/u/IMG.jpg"));
    trashed.kind = HistoryEntry::Kind::Trashed;
    EXPECT_FALSE(ShrunkPairs::comparable(trashed, all));
    HistoryEntry back = entry(QStringLiteral("/home/u/IMG.jpg"));
    // Once the original is back in its place there is no pair left to compare, even if both paths
    // exist.
    back.restored = true;
    EXPECT_FALSE(ShrunkPairs::comparable(back, all));
}

TEST(CompareGeometry, FitZoomClicksAndDrags)
{
    using namespace CompareGeometry;
    const QPointF mid(0.5, 0.5);
    // Fit uses the tighter side: 400 / 1000 = 0.4, so 1000 × 500 becomes 400 × 200. The 200 points
    // left over in height are split, which puts the top at 100.
    EXPECT_EQ(pictureRect({1000, 500}, {400, 400}, 2, false, mid), QRectF(0, 100, 400, 200));
    // Zoomed, the cases here give the larger of twice the Fit size and one screen pixel per
    // picture pixel. Twice 400 is 800, while 1000 pixels on a 2× screen need just 500 points, so
    // 800 wins.
    EXPECT_EQ(pictureRect({1000, 500}, {400, 400}, 2, true, mid), QRectF(-200, 0, 800, 400));
    // Small pictures: one point per pixel at Fit, two zoomed.
    EXPECT_EQ(pictureRect({100, 50}, {400, 400}, 1, false, mid).size(), QSizeF(100, 50));
    EXPECT_EQ(pictureRect({100, 50}, {400, 400}, 1, true, mid).size(), QSizeF(200, 100));
    // 8000 × 4000 in 500 × 500 on a 2× screen: half a point (one screen pixel) per pixel.
    EXPECT_EQ(pictureRect({8000, 4000}, {500, 500}, 2, true, mid).size(), QSizeF(4000, 2000));
    // A picture without a width, such as one not loaded yet, gives an empty rectangle and no
    // division by zero.
    EXPECT_TRUE(pictureRect({0, 10}, {400, 400}, 1, false, mid).isEmpty());
    // Zoomed, the picture always covers the box: a centre at the edge stops there.
    EXPECT_EQ(pictureRect({1000, 500}, {400, 400}, 2, true, {0, 0}).topLeft(), QPointF(0, 0));
    // 400 - 800 = -400 is as far left as the picture can go before a gap opens on the right. Its
    // height equals the box's, so it can't move up or down at all.
    EXPECT_EQ(pictureRect({1000, 500}, {400, 400}, 2, true, {1, 1}).topLeft(), QPointF(-400, 0));

    const QRectF r(0, 100, 400, 200);
    // The centre is a fraction of the picture, not of the box: 100 / 400 across and (150 - 100) /
    // 200 down.
    EXPECT_EQ(clickCenter(r, {100, 150}), QPointF(0.25, 0.25));
    EXPECT_EQ(clickCenter(r, {-30, 20}), QPointF(0, 0));  // a margin click clamps to the edge
    // Dragging left moves the centre right: 0.5 + 400 / 400 = 1.5, held at 1. The opposite drag
    // below gives 0.2 - 1 = -0.8, held at 0.
    EXPECT_EQ(dragCenter(r, {0.5, 0.5}, {-400, 0}), QPointF(1, 0.5));
    EXPECT_EQ(dragCenter(r, {0.2, 0.5}, {400, 0}), QPointF(0, 0.5));
    EXPECT_LT(2.9, kDragStart);

    // 800 points for 400 pixels is two screen pixels for each picture pixel, and both pictures
    // have the same width, so hard pixel edges can be drawn on both sides.
    EXPECT_TRUE(sharpPixels(QRectF(0, 0, 800, 400), 1, 400, 400));
    EXPECT_FALSE(sharpPixels(QRectF(0, 0, 800, 400), 1, 400, 200));  // a scaled-down shrunk photo
    // Equal widths aren't enough: at 400 points for 400 pixels the picture isn't enlarged, so
    // there are no pixel edges to show.
    EXPECT_FALSE(sharpPixels(QRectF(0, 0, 400, 200), 1, 400, 400));
}

// A phone clip stored on its side (320 × 240, shown 240 × 320): a frame the
// player tagged comes turned already; an untagged one is turned by the file's
// turn unless it already stands the way it is shown; 180 has no such tell.
TEST(CompareGeometry, FrameTurnByTheFileOrThePlayer)
{
    using CompareGeometry::frameTurn;
    // The turn stored in the file, the angle the player put on the frame, the frame's size and the
    // size it is shown at, then the turn still to be made.
    struct Case {
        int file, frameAngle;
        QSize frame, shown;
        int turn;
    } cases[] = {
        {0, 0, {320, 240}, {320, 240}, 0},
        {270, 270, {240, 320}, {240, 320}, 0},  // tagged by the player: its image is turned
        {270, 0, {320, 240}, {240, 320}, 270},  // untagged: turned here
        {90, 0, {320, 240}, {240, 320}, 90},
        {90, 0, {240, 320}, {240, 320}, 0},     // the player turned the pixels themselves
        {180, 0, {320, 240}, {320, 240}, 180},
        {-90, 0, {320, 240}, {240, 320}, 270},
        {90, 0, {300, 300}, {300, 300}, 90},    // square: no tell, the file decides
    };
    // Results stay within 0 to 270, so a turn of -90 comes out as 270. The 90 cases differ by the
    // frame alone: 320 × 240 still has to be turned, 240 × 320 already stands as shown.
    for (const Case& c : cases)
        EXPECT_EQ(frameTurn(c.file, c.frameAngle, c.frame, c.shown), c.turn) << c.file << "/" << c.frameAngle;
}

}  // namespace

// The folders tab's intro is the sentence true on this system: no "compresses
// its own apps", and the same words as the folders view itself.
TEST(ShrinkTexts, FoldersIntroIsTheLinuxSentence)
{
    ShrinkTab tab;
    // Folders are compressed by the system and not shrunk file by file, so this part of the tab
    // has its own intro and the kind plays no role in it.
    tab.part = ShrinkTab::Part::Folders;
    const QString intro = T::intro(tab, std::nullopt);
    EXPECT_EQ(intro, QStringLiteral("Let your computer compress folders you don't use anymore. Nothing is deleted or "
                                    "changed; files open exactly as before."));
    EXPECT_FALSE(intro.contains(QStringLiteral("its own apps")));
}
