#pragma once
// The shrink area's part of the application state: the media files that
// could be re-encoded smaller, the folders that could be compressed, the
// person's shrink settings (kept across launches), which part of the Shrink
// tab is shown and the before/after comparisons. The checks themselves come
// with the shrink feature.
#include "model/duplicates/DuplicateTypes.h"
#include "model/shrink/ShrinkEntry.h"
#include "model/shrink/ShrinkSettings.h"
#include "model/state/FeatureState.h"
#include "model/state/Observable.h"

#include <QList>
#include <QSet>
#include <QUuid>
#include <memory>
#include <optional>

namespace korvane {

class ShrinkState : public FeatureState {
public:
    // Reads the stored settings (a stored value that does not decode stays
    // in place until the person changes the setting).
    explicit ShrinkState(AppState& app);

    StateValue<ShrinkTab> shrinkTab{notifier(), "shrinkTab"};
    StateValue<bool> shrinkChecking{notifier(), "shrinkChecking", false};
    StateValue<bool> shrinkDidRun{notifier(), "shrinkDidRun", false};
    StateValue<QList<ShrinkEntry>> shrinkItems{notifier(), "shrinkItems"};
    StateValue<QSet<QUuid>> shrinkSelected{notifier(), "shrinkSelected"};
    StateValue<std::optional<QUuid>> shrinkPreviewID{notifier(), "shrinkPreviewID"};
    StateValue<bool> shrinkCompare{notifier(), "shrinkCompare", true, &persistShrinkCompare};
    StateValue<bool> shrinkCompareZoomed{notifier(), "shrinkCompareZoomed", false};
    StateValue<QList<CompressFolder>> compressItems{notifier(), "compressItems"};
    StateValue<QSet<QUuid>> compressSelected{notifier(), "compressSelected"};
    StateValue<std::shared_ptr<CompressProgress>> compressProgress{notifier(), "compressProgress"};
    StateValue<VideoShrinkSettings> videoShrink{notifier(), "videoShrink", {}, &persistVideoShrink};
    StateValue<PhotoShrinkSettings> photoShrink{notifier(), "photoShrink", {}, &persistPhotoShrink};
    StateValue<AudioShrinkSettings> audioShrink{notifier(), "audioShrink", {}, &persistAudioShrink};
    StateValue<std::optional<ShrunkPairs>> testCompare{notifier(), "testCompare"};

    // Fills the lists of the Shrink tab for the scan at `root`: the folders
    // worth compressing (none on a cloud drive), searched off the main
    // thread and stored only while `root` is still the state's root.
    // shrinkChecking is true meanwhile; shrinkDidRun true at the end.
    void findShrinkable(FileNode* root);

    // What shrinking one entry saves with the current settings.
    int64_t estimate(const ShrinkEntry& entry) const;
    int64_t shrinkPotential(ShrinkInfo::Kind kind) const;
    int64_t compressPotential() const;
    // The media kind whose before/after comparison is on screen, if any.
    std::optional<ShrinkInfo::Kind> shrinkCompareKind() const;
    std::optional<ShrinkEntry> shrinkCompareEntry() const;

    void reset() override;
    void forget(const Covered& covered) override;
    void heldNodes(QList<FileNode*>& out) const override;
    int64_t potential(PanelTab tab) const override;

private:
    static void persistShrinkCompare(StateNotifier& owner, const bool& v);
    static void persistVideoShrink(StateNotifier& owner, const VideoShrinkSettings& v);
    static void persistPhotoShrink(StateNotifier& owner, const PhotoShrinkSettings& v);
    static void persistAudioShrink(StateNotifier& owner, const AudioShrinkSettings& v);
};

}  // namespace korvane
