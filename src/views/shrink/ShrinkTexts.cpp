/*
 * Builds the English wording of the shrink views from the figures and settings passed in, and
 * translates between presets and the settings they stand for. No state is kept, so the same
 * arguments give the same text. The offers of another format or a stronger preset copy the
 * settings, change the copy and total each item's estimate under it through gain(). The preset
 * functions read parallel tables by one shared index: applied() writes a row, the matching preset
 * function recognises it again, and presetDetails() describes it. Sentences repeat several of the
 * tables' numbers in words, so the two have to change together.
 */
#include "views/shrink/ShrinkTexts.h"

#include "views/duplicates/DuplicatesTexts.h"

#include "model/scan/Fmt.h"

#include <cmath>

namespace korvane::ShrinkTexts {

namespace {
// Goes between parts joined at run time. Several literals below spell out the same separator
// themselves, so a new look for it means changing those too.
const QString kDot = QStringLiteral(" · ");

// Only exactly 1 takes the singular, so 0 reads as a plural. The words are decoded as UTF-8.
QString plural(int n, const char* one, const char* many)
{
    return QString::fromUtf8(n == 1 ? one : many);
}

int64_t roundHalfAway(double v)
{
    return int64_t(std::llround(v));  // llround rounds halves away from zero
}

// Totals over the items that would get smaller. gain() hands one out only with a count of at least
// 1, so callers can write their sentence without a case for zero.
struct Gain {
    int count = 0;
    int64_t bytes = 0;
};

// Tries out settings that needn't be the current ones: each item of the kind is estimated again
// with s, so a call costs one estimate per such item. Nothing is changed in the items or the
// settings.
std::optional<Gain> gain(ShrinkInfo::Kind kind, const QList<ShrinkEntry>& items, const ShrinkSettings& s)
{
    Gain g;
    for (const ShrinkEntry& e : items) {
        if (e.info.kind != kind)
            continue;
        const int64_t saving = e.info.estimate(s);
        // An estimate of zero or less adds neither to the count nor to the bytes. Savings of 5 MB,
        // 0 and 2 MB give a count of 2 and 7 MB.
        if (saving > 0) {
            ++g.count;
            g.bytes += saving;
        }
    }
    // No gain is reported as an empty optional rather than as zeros, which lets smallestHelps()
    // just ask for has_value() and otherFormat() drop its offer.
    if (g.count == 0)
        return std::nullopt;
    return g;
}
}  // namespace

// Figures under a million bytes are left off to keep the title short: 999,999 gives the bare name,
// 1,000,000 gives the name, the dot and the size.
QString segmentTitle(const QString& name, int64_t figure)
{
    return figure >= 1'000'000 ? name + kDot + Fmt::bytes(figure) : name;
}

// Only the duplicates text depends on the cloud service. With one, it offers keeping one of each
// and doesn't mention copies sharing their storage.
QString intro(ShrinkTab tab, const std::optional<QString>& cloudService)
{
    switch (tab.part) {
    case ShrinkTab::Part::Files:
        return QStringLiteral("Save files again, smaller. Nothing is deleted: each original moves to the Trash, so you "
                              "can compare and put it back with one click. Dates are kept, and the files open "
                              "everywhere on your computer.");
    case ShrinkTab::Part::Folders:
        // The folders tab's own sentence: the system has no compressed apps to compare with here.
        return DuplicatesTexts::foldersIntro();
    case ShrinkTab::Part::Duplicates:
        if (cloudService)
            return QStringLiteral("Files stored more than once. Keep one of each to free the space in ") +
                   *cloudService + QLatin1Char('.');
        return QStringLiteral("Files stored more than once. Let the copies share their storage, or keep just one.");
    }
    // Reached only by a value outside the cases above; the switches over kind and preset further
    // down end in an empty string the same way.
    return {};
}

QString leftOutText(ShrinkInfo::Kind kind, int count)
{
    return QString::number(count) + (kind == ShrinkInfo::Kind::Video ? QStringLiteral(" already compact, left out")
                                                                     : QStringLiteral(" left out: nothing to gain"));
}

// An empty tip goes with a count of 0, when there is nothing to explain. The 30% is plain wording,
// repeated in emptyTextLeftOut(); nothing here computes it, so it has to follow the rule that
// really leaves videos out.
QString leftOutTip(ShrinkInfo::Kind kind, int leftOut)
{
    if (leftOut == 0)
        return {};
    if (kind == ShrinkInfo::Kind::Video)
        return QStringLiteral("A video is left out when shrinking it would save less than 30%: it's compressed about "
                              "as far as these settings go, and saving it again would only cost quality.");
    return QStringLiteral("Left out because these settings wouldn't make them smaller.");
}

// The parts are added one by one, each bringing its own separator. For videos, 3 listed, 1 of them
// in the cloud and 2 left out reads "3 files · about … to save · 1 only in the cloud, not counted
// yet · 2 already compact, left out".
QString summary(ShrinkInfo::Kind kind, int listed, int cloud, int64_t saving, int leftOut)
{
    QString s = QString::number(listed) + QStringLiteral(" file") + (listed == 1 ? QString() : QStringLiteral("s"));
    // The saving appears only if at least one listed file is not in the cloud. With 4 listed and 4
    // in the cloud there is no figure to give, and with 0 listed the part drops out as well.
    if (cloud < listed)
        s += QStringLiteral(" · about ") + Fmt::bytes(saving) + QStringLiteral(" to save");
    if (cloud >= 1)
        s += kDot + QString::number(cloud) + QStringLiteral(" only in the cloud, not counted yet");
    // With an empty list the left-out count is skipped here; emptyTextLeftOut() is the text that
    // explains that case for videos.
    if (listed >= 1 && leftOut > 0)
        s += kDot + leftOutText(kind, leftOut);
    return s;
}

// While photos or audio stay in their own format, the text also points to the switch that would
// save more. It quotes that switch's label, so the wording must match the settings.
QString emptyText(ShrinkInfo::Kind kind, const PhotoShrinkSettings& photo, const AudioShrinkSettings& audio)
{
    switch (kind) {
    case ShrinkInfo::Kind::Video:
        return QStringLiteral("No videos to shrink with these settings. Videos that are already compact are left out.");
    case ShrinkInfo::Kind::Photo:
        return photo.asHEIC ? QStringLiteral("No photos to shrink with these settings.")
                            : QStringLiteral("No photos that can get smaller in their own format with these settings. "
                                             "“Save as HEIC” in Settings shrinks far more.");
    case ShrinkInfo::Kind::Audio:
        return audio.asM4A ? QStringLiteral("No uncompressed audio (WAV/AIFF) found.")
                           : QStringLiteral("No WAV or AIFF files that can get smaller in their own format with these "
                                            "settings. “Save as .m4a” in Settings shrinks far more.");
    }
    return {};
}

// Only videos get the sentence with a count; for the other kinds n and smallestHint are ignored.
// With n = 1 it reads "The 1 video found is already compact: …, so it's left as it is."
QString emptyTextLeftOut(ShrinkInfo::Kind kind, int n, bool smallestHint, const PhotoShrinkSettings& photo,
                         const AudioShrinkSettings& audio)
{
    if (kind != ShrinkInfo::Kind::Video)
        return emptyText(kind, photo, audio);
    QString s = n == 1 ? QStringLiteral("The 1 video found is")
                       : QStringLiteral("The ") + QString::number(n) + QStringLiteral(" videos found are");
    s += QStringLiteral(" already compact: shrinking again would save less than 30% and only cost quality, so ");
    s += plural(n, "it's", "they're") + QStringLiteral(" left as ") + plural(n, "it is", "they are") + QLatin1Char('.');
    if (smallestHint)
        s += QStringLiteral(" “Smallest” goes further, at a visible cost.");
    return s;
}

// Tells whether at least one video would get smaller at the strongest preset, which is what makes
// the "Smallest" hint worth showing. The other settings are kept as they are for the trial.
bool smallestHelps(const QList<ShrinkEntry>& items, const ShrinkSettings& settings)
{
    // Already at that preset, so there is nothing further to suggest. The two numbers repeat the
    // last entries of kVideoQuality and kVideoShort, here and in the trial copy, and must stay
    // equal to them.
    if (settings.video.quality == 0.45 && settings.video.maxShortSide == 1080)
        return false;
    ShrinkSettings smallest = settings;
    smallest.video.quality = 0.45;
    smallest.video.maxShortSide = 1080;
    return gain(ShrinkInfo::Kind::Video, items, smallest).has_value();
}

// Offers the other file format with what it would free, or nothing if that format is already on,
// would gain nothing, or the kind is video. Only the gain after the switch is measured. That the
// files can't get smaller in their own format is stated, not checked, so the caller should ask
// only when that holds.
std::optional<Suggestion> otherFormat(ShrinkInfo::Kind kind, const QList<ShrinkEntry>& items,
                                      const ShrinkSettings& settings)
{
    if (kind == ShrinkInfo::Kind::Photo && !settings.photo.asHEIC) {
        ShrinkSettings heic = settings;
        heic.photo.asHEIC = true;
        const auto g = gain(kind, items, heic);
        if (!g)
            return std::nullopt;
        QString t = g->count == 1 ? QStringLiteral("Your photo")
                                  : QStringLiteral("Your ") + QString::number(g->count) + QStringLiteral(" photos");
        t += QStringLiteral(" can't get smaller in ") + plural(g->count, "its", "their") +
             QStringLiteral(" own format with these settings. Saved as HEIC, the way iPhones save photos, about ") +
             Fmt::bytes(g->bytes) + QStringLiteral(" would be freed.");
        return Suggestion{t, QStringLiteral("Save as HEIC")};
    }
    if (kind == ShrinkInfo::Kind::Audio && !settings.audio.asM4A) {
        ShrinkSettings m4a = settings;
        m4a.audio.asM4A = true;
        const auto g = gain(kind, items, m4a);
        if (!g)
            return std::nullopt;
        QString t = g->count == 1 ? QStringLiteral("Your WAV or AIFF recording is")
                                  : QStringLiteral("Your ") + QString::number(g->count) +
                                        QStringLiteral(" WAV or AIFF recordings are");
        t += QStringLiteral(" already at normal quality, so staying WAV or AIFF saves nothing. Saved as .m4a, about ") +
             Fmt::bytes(g->bytes) + QStringLiteral(" would be freed");
        // Only the lossless format may promise identical sound; the AAC formats discard some of
        // it. The full stop is added afterwards so that this clause can still join the sentence.
        if (settings.audio.format == AudioShrinkSettings::Format::Lossless)
            t += QStringLiteral(", with bit-for-bit the same sound");
        return Suggestion{t + QLatin1Char('.'), QStringLiteral("Save as .m4a")};
    }
    return std::nullopt;
}

// The checks run from the least to the most that can be said: nothing ticked, no known saving,
// then the full title. Four ticked files with a saving of 0 give just "Shrink 4", even if some of
// them are placeholders.
QString footerTitle(int ticked, int64_t saving, int placeholders)
{
    if (ticked == 0)
        return QStringLiteral("Tick files to shrink");
    if (saving < 1)
        return QStringLiteral("Shrink ") + QString::number(ticked);
    // "or more" marks the figure as a lower bound while some of the ticked files still have to be
    // downloaded.
    return QStringLiteral("Shrink ") + QString::number(ticked) + QStringLiteral(" · save about ") + Fmt::bytes(saving) +
           (placeholders > 0 ? QStringLiteral(" or more") : QString());
}

// With nothing ticked the line is empty. The download notice takes the place of the reassurance
// but keeps the part about the Trash, so that is said either way.
QString footerSecondLine(int ticked, int placeholders, int64_t downloadSize)
{
    if (ticked == 0)
        return {};
    if (placeholders > 0)
        return Fmt::bytes(downloadSize) +
               QStringLiteral(" is downloaded first, one file at a time · originals move to the Trash");
    return QStringLiteral("nothing is deleted · originals move to the Trash, undo anytime");
}

QString confirmTitle(int ticked)
{
    return QStringLiteral("Shrink ") + QString::number(ticked) + QStringLiteral(" file") +
           (ticked == 1 ? QString() : QStringLiteral("s")) + QLatin1Char('?');
}

// The first paragraph depends on whether the file keeps its name: photos saved as HEIC and audio
// saved as .m4a get a new ending, and the person is told before agreeing. The paragraph about the
// Trash follows for every kind.
QString confirmText(ShrinkInfo::Kind kind, const PhotoShrinkSettings& photo, const AudioShrinkSettings& audio)
{
    QString first;
    switch (kind) {
    case ShrinkInfo::Kind::Video:
        first = QStringLiteral("Each video is saved again, smaller. It keeps its name and type, and plays everywhere "
                               "like before.");
        break;
    case ShrinkInfo::Kind::Photo:
        first = photo.asHEIC ? QStringLiteral("Each photo is saved the way iPhones save photos, so its name ends in "
                                              ".heic. It opens everywhere on your computer like before.")
                             : QStringLiteral("Each photo is saved again, smaller. It keeps its name and type, and "
                                              "opens everywhere like before.");
        break;
    case ShrinkInfo::Kind::Audio:
        first = audio.asM4A ? QStringLiteral("Each recording is saved the way Apple Music saves songs, so its name "
                                             "ends in .m4a. It plays everywhere on your computer like before.")
                            : QStringLiteral("Each recording is saved again, smaller. It keeps its name and type, and "
                                             "plays everywhere like before.");
        break;
    }
    QString s = first + QStringLiteral("\n\nNothing is deleted: the originals move to the Trash, so you can compare and "
                                       "put any of them back until you empty it.");
    if (kind == ShrinkInfo::Kind::Video)
        s += QStringLiteral(" Videos take a while, so keep Korvane open.");
    return s;
}

QString confirmMessage(ShrinkInfo::Kind kind, const PhotoShrinkSettings& photo, const AudioShrinkSettings& audio,
                       const std::optional<QString>& cloudService, int placeholders, int64_t downloadSize)
{
    QString s = confirmText(kind, photo, audio);
    if (cloudService)
        s += QStringLiteral("\n\nThis is ") + *cloudService +
             QStringLiteral(": the smaller files take the originals' place in the cloud too.");
    // Joined with a space instead of a new paragraph, so it continues whichever paragraph came
    // last: the one about the cloud service if there is one, otherwise the one about the Trash.
    if (placeholders > 0)
        s += QLatin1Char(' ') + Fmt::bytes(downloadSize) +
             QStringLiteral(" is downloaded first, one file at a time, and is online-only again once the smaller "
                            "version has uploaded.");
    return s;
}

QString presetName(ShrinkPreset preset)
{
    switch (preset) {
    case ShrinkPreset::Same:
        return QStringLiteral("Looks the same");
    case ShrinkPreset::Smaller:
        return QStringLiteral("Smaller");
    case ShrinkPreset::Smallest:
        return QStringLiteral("Smallest");
    case ShrinkPreset::Custom:
        return QStringLiteral("Custom");
    }
    return {};
}

namespace {
// Row i of each table below belongs to kPresets[i]. applied() and presetDetails() use int(preset)
// as that index directly, so the enum has to number these three 0, 1 and 2 in this order. A new
// preset needs an entry in every table and a higher bound in the loops.
constexpr ShrinkPreset kPresets[] = {ShrinkPreset::Same, ShrinkPreset::Smaller, ShrinkPreset::Smallest};
const double kVideoQuality[] = {0.75, 0.55, 0.45};
// 0 means no limit, matching the full resolution promised in the preset's details; hevcLine()
// reads it that way too.
const int64_t kVideoShort[] = {0, 0, 1080};
const double kPhotoQuality[] = {0.9, 0.75, 0.6};
const int64_t kPhotoLong[] = {0, 0, 3000};
const AudioShrinkSettings::Format kAudioFormat[] = {AudioShrinkSettings::Format::Lossless,
                                                    AudioShrinkSettings::Format::Aac256,
                                                    AudioShrinkSettings::Format::Aac128};
const int64_t kAudioBits[] = {24, 16, 16};
const double kAudioRate[] = {48000.0, 48000.0, 44100.0};
}  // namespace

// Doubles are compared exactly, which works because applied() copies the very same constants. A
// quality of 0.56 matches no row and is Custom, as is 0.55 combined with a limit of 1080, since
// both values must come from one row.
ShrinkPreset videoPreset(const VideoShrinkSettings& s)
{
    for (int i = 0; i < 3; ++i) {
        if (s.quality == kVideoQuality[i] && s.maxShortSide == kVideoShort[i])
            return kPresets[i];
    }
    return ShrinkPreset::Custom;
}

// The chosen file format isn't compared, so switching HEIC on or off leaves the preset as it is.
// With keepDetails off no row can match, and the result is Custom.
ShrinkPreset photoPreset(const PhotoShrinkSettings& s)
{
    for (int i = 0; i < 3; ++i) {
        if (s.quality == kPhotoQuality[i] && s.maxLongSide == kPhotoLong[i] && s.keepDetails)
            return kPresets[i];
    }
    return ShrinkPreset::Custom;
}

// All three values count whichever file type is chosen: changing only the bits or the rate makes
// the preset Custom even while saving as .m4a. The file type itself isn't compared.
ShrinkPreset audioPreset(const AudioShrinkSettings& s)
{
    for (int i = 0; i < 3; ++i) {
        if (s.format == kAudioFormat[i] && s.maxBits == kAudioBits[i] && s.maxRate == kAudioRate[i])
            return kPresets[i];
    }
    return ShrinkPreset::Custom;
}

// Custom has no row in the tables, so it must return before the index is used; it leaves the
// settings untouched. The two values fill the struct by position, so their order has to follow its
// fields.
VideoShrinkSettings applied(ShrinkPreset p, const VideoShrinkSettings& now)
{
    if (p == ShrinkPreset::Custom)
        return now;
    const int i = int(p);
    return {kVideoQuality[i], kVideoShort[i]};
}

// Starts from a copy, so what a preset doesn't govern, such as asHEIC, survives the change.
PhotoShrinkSettings applied(ShrinkPreset p, const PhotoShrinkSettings& now)
{
    if (p == ShrinkPreset::Custom)
        return now;
    const int i = int(p);
    PhotoShrinkSettings s = now;
    s.quality = kPhotoQuality[i];
    s.maxLongSide = kPhotoLong[i];
    // photoPreset() requires this flag; without setting it, choosing a preset could show up as
    // Custom straight away.
    s.keepDetails = true;
    return s;
}

AudioShrinkSettings applied(ShrinkPreset p, const AudioShrinkSettings& now)
{
    if (p == ShrinkPreset::Custom)
        return now;
    const int i = int(p);
    AudioShrinkSettings s = now;
    s.format = kAudioFormat[i];
    s.maxBits = kAudioBits[i];
    s.maxRate = kAudioRate[i];
    return s;
}

// The texts stand in preset order and hold three entries each, which is why Custom is answered
// before the index is taken. asHEIC matters only for photos and asM4A only for audio; each picks
// between two sets of texts.
QString presetDetails(ShrinkInfo::Kind kind, ShrinkPreset preset, bool asHEIC, bool asM4A)
{
    if (preset == ShrinkPreset::Custom)
        return QStringLiteral("Your own settings, below.");
    const int i = int(preset);
    switch (kind) {
    case ShrinkInfo::Kind::Video: {
        static const char* const t[] = {
            "Looks the same as the original in normal viewing. Full resolution, sound and HDR are kept. iPhone videos "
            "usually end up 50–70% smaller, older videos and screen recordings even more.",
            "On a laptop or TV you'd be hard pressed to tell the difference. Full resolution. Often 70–80% smaller.",
            "Fine for watching and sharing, but fine detail gets softer and anything sharper than Full HD (1080p) is "
            "scaled down. Often 85% smaller or more."};
        return QString::fromUtf8(t[i]);
    }
    case ShrinkInfo::Kind::Photo: {
        static const char* const heic[] = {
            "No visible difference. Saved the way iPhones save photos, at full size, with date taken, place and "
            "camera kept. JPEGs get about half as big; PNGs and TIFFs far more.",
            "Hard to tell apart on screen, and prints still look good. Full size. Roughly 60–70% smaller than JPEG.",
            "Fine for viewing and sharing; not for big prints or heavy editing. Big photos are scaled to 3000 pixels "
            "on the long side, still sharper than a 4K screen."};
        static const char* const own[] = {
            "No visible difference. Each photo keeps its own format and full size, with date taken, place and camera "
            "kept. PNGs are left out: they can't get smaller without changing.",
            "Hard to tell apart on screen. Each photo keeps its own format and full size. Often 40–50% smaller.",
            "Fine for viewing and sharing; not for big prints or heavy editing. Big photos (PNGs too) are scaled to "
            "3000 pixels on the long side."};
        return QString::fromUtf8(asHEIC ? heic[i] : own[i]);
    }
    case ShrinkInfo::Kind::Audio: {
        static const char* const m4a[] = {
            "Apple Lossless: bit-for-bit the same sound, about half the size. Safe even for recordings you'll edit "
            "later.",
            "AAC at 256 kbps, the quality Apple Music sells. Nobody can hear the difference in normal listening. "
            "About 80% smaller.",
            "AAC at 128 kbps. Fine for speech, podcasts and casual listening; music loses a little sparkle. About 90% "
            "smaller."};
        static const char* const own[] = {
            "Stays WAV or AIFF. High-resolution recordings (32-bit, or above 48 kHz) are saved at 24-bit, 48 kHz: "
            "studio quality, still fine for editing. Files already at that or less are left out.",
            "Stays WAV or AIFF, at 16-bit, 48 kHz. Nobody can hear the difference in normal listening, but keep "
            "24-bit for recordings you'll still mix. 24-bit files get a third smaller, high-res ones more.",
            "Stays WAV or AIFF, at 16-bit, 44.1 kHz: CD quality. 24-bit files get a third smaller, high-res ones "
            "more."};
        return QString::fromUtf8(asM4A ? m4a[i] : own[i]);
    }
    }
    return {};
}

// Estimates the bit rate as bits per pixel times pixels times 30 frames a second, with the bits
// per pixel growing with the square of the quality. At 0.75 that is 0.105 × 0.5625 + 0.015 =
// 0.0741, so an output of 1920 × 1080 needs about 4.6 Mbit/s.
QString hevcLine(const VideoShrinkSettings& s)
{
    const auto mbit = [&](int64_t w, int64_t h) {
        const auto out = s.outputSize(w, h);
        const double pixels = std::max(1.0, double(out.w) * double(out.h));
        double b = 0.105 * s.quality * s.quality + 0.015;
        // Above Full HD each pixel gets fewer bits, by the fourth root of the ratio. An output of
        // 3840 × 2160 has four times the pixels, so the factor is about 0.71 and quality 0.75
        // gives 13 Mbit/s rather than 18.
        if (pixels > 2'073'600)
            b *= std::pow(2'073'600.0 / pixels, 0.25);
        const double rate = b * pixels * 30;
        // The lowest figure shown, however small the output or the quality.
        if (rate < 500'000)
            return QStringLiteral("0.5");
        const double m = rate / 1'000'000;
        return m < 10 ? QString::asprintf("%.1f", m) : QString::number(roundHalfAway(m));
    };
    QString line = QStringLiteral("Saved as HEVC (H.265), the format iPhones record in: about ") + mbit(1920, 1080) +
                   QStringLiteral(" Mbit/s for Full HD");
    // 4K has a short side of 2160. Any lower limit would scale it down, and a figure labelled 4K
    // would then describe a smaller picture.
    if (s.maxShortSide == 0 || s.maxShortSide >= 2160)
        line += QStringLiteral(" and ") + mbit(3840, 2160) + QStringLiteral(" for 4K");
    return line + QLatin1Char('.');
}

// Takes a fraction, not a percentage: 0.456 gives "46%".
QString percent(double value)
{
    return QString::number(roundHalfAway(value * 100)) + QLatin1Char('%');
}

// The dimensions are left out when no width is known. The saving is printed as given, so the
// caller decides whether the estimate is worth showing.
QString factsLine(const ShrinkInfo& info, int64_t estimate)
{
    QString s = info.sourceLabel();
    if (info.width >= 1)
        s += kDot + QString::number(info.width) + QStringLiteral("×") + QString::number(info.height);
    return s + QStringLiteral(" · about ") + Fmt::bytes(estimate) + QStringLiteral(" smaller");
}

// A running download takes precedence over the kind. Audio isn't offered a click to compare; it is
// fetched only when shrinking.
QString onlineLine(ShrinkInfo::Kind kind, bool fetching)
{
    if (fetching)
        return QStringLiteral("Downloading to compare…");
    return kind == ShrinkInfo::Kind::Audio ? QStringLiteral("Only in the cloud · downloaded when you shrink it")
                                           : QStringLiteral("Only in the cloud · click to download and compare");
}

// Shortens the home folder to "~". With home "/home/ann", "/home/ann/Clips/a.mov" gives "~/Clips".
QString folderOf(const QString& path, const QString& home)
{
    // lastIndexOf gives -1 for a path without a slash; the lower bound turns that into an empty
    // folder, because left() with a negative length would return the whole path.
    const QString folder = path.left(std::max<qsizetype>(0, path.lastIndexOf(QLatin1Char('/'))));
    if (folder == home)
        return QStringLiteral("~");
    // The slash after home keeps a sibling with the same beginning apart: "/home/anna" must not
    // become "~a". An empty home is ruled out first, since otherwise every absolute folder would
    // match.
    if (!home.isEmpty() && folder.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + folder.mid(home.size());
    return folder.isEmpty() ? QStringLiteral("/") : folder;
}

// Only video and photo settings are passed in, and every kind but Video is read as a photo, so
// this isn't for audio.
QString presetLabel(ShrinkInfo::Kind kind, const VideoShrinkSettings& video, const PhotoShrinkSettings& photo)
{
    const ShrinkPreset p = kind == ShrinkInfo::Kind::Video ? videoPreset(video) : photoPreset(photo);
    return p == ShrinkPreset::Custom ? QStringLiteral("Your settings") : presetName(p);
}

// Sizes below 1 count as unknown and give 0, which also avoids dividing by zero. From 200 to 150
// is 25; a file that grew gives a negative number.
int savingPercent(int64_t before, int64_t after)
{
    if (before < 1 || after < 1)
        return 0;
    return int(roundHalfAway(double(before - after) / double(before) * 100));
}

QString sizeLine(ShrinkInfo::Kind kind, int64_t size, int64_t after, bool error)
{
    // No result size yet. On an error the line is a single space rather than a message or a
    // promise that work is still going on.
    if (after <= 0)
        return error ? QStringLiteral(" ") : QStringLiteral("Working out the size…");
    const int saving = size > 0 ? savingPercent(size, after) : 0;
    // The check uses the rounded percentage: 1000 to 904 bytes is 9.6, rounds to 10 and is shown,
    // while 1000 to 910 is 9 and reads "hardly smaller". Unknown original sizes and files that
    // grew end there too. Only videos get "about" in front of the size.
    if (saving > 9)
        return (kind == ShrinkInfo::Kind::Video ? QStringLiteral("about ") : QString()) + Fmt::bytes(after) + kDot +
               QString::number(saving) + QStringLiteral("% smaller");
    return Fmt::bytes(after) + QStringLiteral(" · hardly smaller");
}

}  // namespace korvane::ShrinkTexts
