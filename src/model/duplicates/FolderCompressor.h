#pragma once
// Folders worth compressing with the file system's transparent compression:
// big folders (200,000,000 bytes or more) in which no file changed for 60
// days and which still hold at least 100,000,000 bytes that are neither
// compressed already nor in a compressed format. Works on the scanned tree;
// touches the disk only to sample at most 400 files per folder considered
// whole. Only btrfs compresses transparently here: elsewhere nothing is
// proposed. Runs on the calling (background) thread; the shrink-candidate
// search of the state stores the result as the folder list. compress()
// compresses a chosen folder in place, losing nothing if it is stopped or
// killed midway.
#include "model/duplicates/DuplicateTypes.h"

#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace korvane {

class FolderCompressor {
public:
    // What the search asks the disk; tests replace it.
    class Probe {
    public:
        virtual ~Probe() = default;
        // The folder's file system compresses transparently (btrfs).
        virtual bool canCompress(const QByteArray& path);
        // Whether the file is stored compressed already; nothing when it
        // cannot be examined (or is not a regular file).
        virtual std::optional<bool> isCompressed(const QByteArray& path);
        // A folder synced by a cloud client: a FUSE mount.
        virtual bool isSyncMount(const QByteArray& path);
    };

    static constexpr int64_t kMinimumFolder = 200'000'000;
    static constexpr int64_t kMinimumCompressible = 100'000'000;
    static constexpr int64_t kSmallFile = 8'192;
    static constexpr double kQuietSeconds = 5'184'000;  // 60 days
    static constexpr int kSamples = 400;

    static const QSet<QString>& skipExts();
    static const QSet<QString>& skipPackages();

    // Candidates below `root`, largest expected saving first (stable).
    // `now` is seconds since 1970. The tree's shared lock is held while it
    // is walked.
    static QList<CompressFolder> candidates(const TreeHandle& tree, FileNode* root, double now,
                                            const std::shared_ptr<Probe>& probe = {});
    static FileNode* find(const QString& path, FileNode* node);
    // Whether the place candidates() searches below `root` lies on a file
    // system that compresses transparently (the Folders tab says so when not).
    static bool availableFor(FileNode* root, const std::shared_ptr<Probe>& probe = {});
    static bool isCloudSynced(const QString& path, Probe& probe);
    static double uncompressedShare(const FileNode* folder, const QString& path, Probe& probe);

    // ---- Compressing a folder in place ----
    static constexpr int kWorkers = 6;
    // Compresses one file (the file system's transparent compression, see
    // platform/CompressInPlace.h); the bytes saved, 0 when it was left as
    // it was. Online-only files are never fetched to be compressed.
    using FileStep = std::function<int64_t(const QByteArray& path)>;
    static int64_t compressFile(const QByteArray& path);
    // Compresses every suitable file below `folder` with up to six workers,
    // each on its own stripe of the list (positions k, k + 6, …); sets the
    // progress's total once, counts every finished file and stops starting
    // files once cancelled. The folders' dates are put back afterwards.
    // Blocks; returns the bytes saved. `fileStep` replaces compressFile.
    static int64_t compress(const QByteArray& folder, CompressProgress& progress, const FileStep& fileStep = {});
};

}  // namespace korvane
