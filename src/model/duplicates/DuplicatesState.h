#pragma once
// The duplicates area's part of the application state: the search for
// identical files after a scan (in the background, its progress polled five
// times a second), the groups it found and the copy to keep of each, the
// merge job that turns extra copies into clones, handing extra copies to
// the Trash, the comparison of cloud look-alikes by download, and the job
// that compresses the folders the person ticked (their list lives in the
// shrink part).
//
// Threads: main thread only. Searches, merges, downloads and compressing
// run on the thread pool; their answers come back here and are dropped when
// the scan they belong to is no longer the current one.
#include "model/duplicates/DuplicateTypes.h"
#include "model/state/FeatureState.h"
#include "model/state/Observable.h"

#include <QList>
#include <functional>
#include <memory>
#include <optional>

namespace korvane {

class CloudState;
class TrashState;
class ShrinkState;

class DuplicatesState : public FeatureState {
public:
    // The shrink part holds the list of folders to compress; the cloud part
    // says whether the scan is of a cloud drive and keeps what was fetched.
    DuplicatesState(FeatureContext& context, ShrinkState& shrink, CloudState& cloud, TrashState& trash);
    ~DuplicatesState() override;

    StateValue<std::optional<DupComparing>> dupComparing{notifier(), "dupComparing"};
    StateValue<std::optional<QString>> dupCompareNote{notifier(), "dupCompareNote"};
    StateValue<QList<DuplicateGroup>> dupGroups{notifier(), "dupGroups"};
    StateValue<bool> dupSearching{notifier(), "dupSearching", false};
    StateValue<double> dupProgress{notifier(), "dupProgress", 0};
    StateValue<bool> dupDidRun{notifier(), "dupDidRun", false};
    // Why the last search found nothing because it could not search (no
    // digest can be made); nothing when it ran.
    StateValue<std::optional<QString>> dupSearchError{notifier(), "dupSearchError"};
    // Sets of identical copies that share all their storage: found so by
    // the search (merged earlier, or copied by `cp` on btrfs) or merged
    // since. Their copies are all there, and no group lists them. Their
    // bytes stored apart and shared are set before their number.
    StateValue<int> dupSharedGroups{notifier(), "dupSharedGroups", 0};
    StateValue<int64_t> dupSharedApart{notifier(), "dupSharedApart", 0};
    StateValue<int64_t> dupSharedTogether{notifier(), "dupSharedTogether", 0};
    // The latest search (not observed).
    std::shared_ptr<DuplicateSearch> dupSearch;

    // ---- The outside world, replaceable by tests (any thread) ----
    // How the search reads files; null: the disk.
    std::shared_ptr<DuplicateReader> reader;
    // Merges one copy into a clone of the keeper; throws
    // DuplicateResolver::Failure. Default: DuplicateResolver::merge.
    std::function<void(const QByteArray& keeper, const QByteArray& copy, double expectedMtime)> mergeCopy;
    // Private size of a file, the scan size when unknown.
    std::function<int64_t(const QByteArray& path, int64_t scanSize)> privateSizeOf;
    // Compresses one folder in place; returns the bytes saved.
    // Default: FolderCompressor::compress.
    std::function<int64_t(const QByteArray& folder, CompressProgress& progress)> compressFolder;
    // Reads one cloud file for the comparison: the digest, or nothing when
    // it could not be read whole at `expectedSize`. Default: the disk.
    std::function<std::optional<QByteArray>(const QByteArray& path, int64_t expectedSize)> cloudDigest;

    // ---- Search ----
    void findDuplicates();
    void cancelDuplicates();
    // Bytes the verified groups could free.
    int64_t dupReclaimable() const;
    // The groups whose copies can share storage, in dupGroups order.
    QList<DuplicateGroup> dupMergeable() const;
    // Makes files[index] the copy kept in the stored group with group's id;
    // an index outside its files changes nothing.
    void setKeeper(const DuplicateGroup& group, int index);

    // ---- Getting the space back ----
    void mergeDuplicates(const QList<DuplicateGroup>& groups);
    void trashDuplicateExtras(const QList<DuplicateGroup>& groups);
    // Compares the look-alike groups among `groups` by downloading their
    // files one at a time.
    void compareDuplicates(const QList<DuplicateGroup>& groups);
    // Compresses the folders as one job.
    void compress(const QList<CompressFolder>& folders);

    void reset() override;
    void forget(const Covered& covered) override;
    void heldNodes(QList<FileNode*>& out) const override;
    int64_t potential(PanelTab tab) const override;
    // The search starts with the results.
    void resultsComing(FileNode* root, bool ai) override { findDuplicates(); }

private:
    TrashState& m_trash;
    ShrinkState& m_shrink;
    CloudState& m_cloud;
    struct MergeRun;
    struct CompareRun;
    struct CompressRun;
    void mergeNext(const std::shared_ptr<MergeRun>& run);
    void finishMerge(const std::shared_ptr<MergeRun>& run);
    void compareNext(const std::shared_ptr<CompareRun>& run);
    void finishCompare(const std::shared_ptr<CompareRun>& run);
    void closeCompareGroup(const std::shared_ptr<CompareRun>& run);
    void compressNext(const std::shared_ptr<CompressRun>& run);
    void finishCompress(const std::shared_ptr<CompressRun>& run);
    // Whether a job of the duplicates (or the compress) area runs.
    bool jobRunning(bool compressArea) const;
    // Appends a merged (or compressed) line to the history and saves it.
    void addHistory(const QString& name, const QString& path, int64_t size, bool compressed);
};

}  // namespace korvane
