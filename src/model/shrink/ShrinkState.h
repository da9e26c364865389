#pragma once
// The shrink area's part of the application state: the media files that
// could be re-encoded smaller, the folders that could be compressed, the
// person's shrink settings (kept across launches), which part of the Shrink
// tab is shown and the before/after comparisons; the search that fills the
// lists after a scan, the shrink job (one per media kind) and the download
// of an online-only file to compare (ShrinkJob.cpp).
//
// Threads: main thread. Probes, downloads and conversions run on the pool
// and report back through queued callbacks that hold the tree's handle and
// check that their scan is still the current one.
#include "model/cloud/CloudFiles.h"
#include "model/duplicates/DuplicateTypes.h"
#include "model/shrink/ShrinkEntry.h"
#include "model/shrink/ShrinkInPlace.h"
#include "model/shrink/ShrinkSettings.h"
#include "model/state/FeatureState.h"
#include "model/state/Observable.h"

#include <QList>
#include <QSet>
#include <QUuid>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace korvane {

class AdvisorState;
class CloudState;
class TrashState;
struct UserRule;

class ShrinkState : public FeatureState {
public:
    // Reads the stored settings (a stored value that does not decode stays
    // in place until the person changes the setting).
    // The advisor's keep rules take items off the lists; the cloud part
    // fetches online-only files for a comparison; the Trash is measured
    // again after a shrink.
    ShrinkState(FeatureContext& context, AdvisorState& advisor, CloudState& cloud, TrashState& trash);
    ~ShrinkState() override;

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

    // What shrinking one entry saves with the current settings.
    int64_t estimate(const ShrinkEntry& entry) const;
    int64_t shrinkPotential(ShrinkInfo::Kind kind) const;
    int64_t compressPotential() const;
    // The media kind whose before/after comparison is on screen, if any.
    std::optional<ShrinkInfo::Kind> shrinkCompareKind() const;
    std::optional<ShrinkEntry> shrinkCompareEntry() const;

    // The three settings records taken together for one shrink or preview.
    ShrinkSettings shrinkSettings() const { return {videoShrink(), photoShrink(), audioShrink()}; }

    // Fills shrinkItems (and compressItems on disk scans) for the scan of
    // `root`; publishes the media list every 25 entries. Started after a scan.
    void findShrinkable(FileNode* root);
    // Starts one background job over the entries of the first entry's kind
    // that no running job uses; does nothing while that kind's job runs.
    void shrink(const QList<ShrinkEntry>& entries);
    // Downloads an online-only candidate to compare it, then probes it.
    void fetchForCompare(const ShrinkEntry& entry);
    // "1 video", "0 videos", "2 recordings".
    static QString count(int n, ShrinkInfo::Kind kind);

    // Replaceable engine pieces (tests put fakes in); unset: the real ones.
    // `cancel` is set when the application quits.
    std::function<Shrinker::ShrinkResult(const QByteArray& path, const ShrinkSettings& settings,
                                         const std::atomic<bool>* cancel)>
        shrinker;
    std::function<std::optional<ShrinkInfo>(const QByteArray& path, int64_t size)> prober;
    // Gives a downloaded cloud file's local copy back; false when it can't
    // (CloudFiles'; tests replace it). Unset: no local copies are given back.
    std::function<bool(const QString& path)> removeDownload = &CloudFiles::removeDownload;

    // Takes files and folders covered by the person's keep rules off both lists.
    void dropKept();
    // Takes the entries these keep rules cover off both lists (the ticks stay).
    void dropCoveredBy(const std::vector<UserRule>& keeps);

    void reset() override;
    void forget(const Covered& covered) override;
    void heldNodes(QList<FileNode*>& out) const override;
    int64_t potential(PanelTab tab) const override;
    // Stopping the compress job stops the folder being compressed.
    void jobStopping(const Job& job) override;

private:
    struct Search;
    struct JobRun;
    struct Outcome;
    void probeNext(const std::shared_ptr<Search>& search);
    void endSearch(const std::shared_ptr<Search>& search, bool publish);
    void runNext(const std::shared_ptr<JobRun>& run);
    void shrinkOne(const std::shared_ptr<JobRun>& run);
    void finishOne(const std::shared_ptr<JobRun>& run, const Outcome& outcome);
    void endJob(const std::shared_ptr<JobRun>& run);
    std::optional<ShrinkInfo> probeFile(const QByteArray& path, int64_t size) const;

    std::shared_ptr<std::atomic<bool>> m_quit = std::make_shared<std::atomic<bool>>(false);
    AdvisorState& m_advisor;
    CloudState& m_cloud;
    TrashState& m_trash;

    static void persistShrinkCompare(StateNotifier& owner, const bool& v);
    static void persistVideoShrink(StateNotifier& owner, const VideoShrinkSettings& v);
    static void persistPhotoShrink(StateNotifier& owner, const PhotoShrinkSettings& v);
    static void persistAudioShrink(StateNotifier& owner, const AudioShrinkSettings& v);
};

}  // namespace korvane
