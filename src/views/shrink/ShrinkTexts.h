#pragma once
// The Shrink panel's and the comparisons' texts and small rules, as pure
// functions over values (no window, no state): segment titles, the summary
// and empty sentences, the other-format suggestions, the footer and its
// confirmation, the settings card's presets and sentences and the compare
// captions.
#include "model/shrink/ShrinkEntry.h"
#include "model/shrink/ShrinkSettings.h"

#include <QList>
#include <QString>
#include <optional>

namespace korvane::ShrinkTexts {

// "Videos" alone, or "Videos · 3.4 GB" from 1,000,000 bytes on.
QString segmentTitle(const QString& name, int64_t figure);
QString intro(ShrinkTab tab, const std::optional<QString>& cloudService);

// "12 files · about 3.4 GB to save · 2 only in the cloud, not counted yet · 5 already compact, left out"
QString summary(ShrinkInfo::Kind kind, int listed, int cloud, int64_t saving, int leftOut);
QString leftOutText(ShrinkInfo::Kind kind, int count);
QString leftOutTip(ShrinkInfo::Kind kind, int leftOut);

QString emptyText(ShrinkInfo::Kind kind, const PhotoShrinkSettings& photo, const AudioShrinkSettings& audio);
// With `leftOut` ≥ 1; `smallestHint` adds the "Smallest" sentence (videos).
QString emptyTextLeftOut(ShrinkInfo::Kind kind, int leftOut, bool smallestHint, const PhotoShrinkSettings& photo,
                         const AudioShrinkSettings& audio);
// Whether the "Smallest" hint applies to these videos with these settings.
bool smallestHelps(const QList<ShrinkEntry>& items, const ShrinkSettings& settings);

struct Suggestion {
    QString text;
    QString button;
};
// What saving photos as HEIC or audio as .m4a would free: nothing when the
// setting is on already or nothing of the kind would gain.
std::optional<Suggestion> otherFormat(ShrinkInfo::Kind kind, const QList<ShrinkEntry>& items,
                                      const ShrinkSettings& settings);

// The footer's button lines and the confirmation.
QString footerTitle(int ticked, int64_t saving, int placeholders);
QString footerSecondLine(int ticked, int placeholders, int64_t downloadSize);
QString confirmTitle(int ticked);
QString confirmText(ShrinkInfo::Kind kind, const PhotoShrinkSettings& photo, const AudioShrinkSettings& audio);
QString confirmMessage(ShrinkInfo::Kind kind, const PhotoShrinkSettings& photo, const AudioShrinkSettings& audio,
                       const std::optional<QString>& cloudService, int placeholders, int64_t downloadSize);

// Presets of the settings card.
QString presetName(ShrinkPreset preset);
ShrinkPreset videoPreset(const VideoShrinkSettings& s);
ShrinkPreset photoPreset(const PhotoShrinkSettings& s);
ShrinkPreset audioPreset(const AudioShrinkSettings& s);
VideoShrinkSettings applied(ShrinkPreset p, const VideoShrinkSettings& now);
PhotoShrinkSettings applied(ShrinkPreset p, const PhotoShrinkSettings& now);
AudioShrinkSettings applied(ShrinkPreset p, const AudioShrinkSettings& now);
QString presetDetails(ShrinkInfo::Kind kind, ShrinkPreset preset, bool asHEIC, bool asM4A);
QString hevcLine(const VideoShrinkSettings& s);
// "55%": value × 100 rounded half away from zero.
QString percent(double value);

// The row's facts line for a present file.
QString factsLine(const ShrinkInfo& info, int64_t estimate);
QString onlineLine(ShrinkInfo::Kind kind, bool fetching);
// The folder holding a path, "~"-relative.
QString folderOf(const QString& path, const QString& home);

// The compare pane's right caption: the preset label and the size line.
QString presetLabel(ShrinkInfo::Kind kind, const VideoShrinkSettings& video, const PhotoShrinkSettings& photo);
QString sizeLine(ShrinkInfo::Kind kind, int64_t size, int64_t after, bool error);
// (before − after) ÷ before in whole percent, 0 unless both are at least 1.
int savingPercent(int64_t before, int64_t after);


}  // namespace korvane::ShrinkTexts
