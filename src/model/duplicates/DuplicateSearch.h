#pragma once
// The search for byte-identical files among the person's own files below a
// scan root: files of 1,000,000 bytes or more are bucketed by exact length,
// then by a quick print of their first and last 32 KiB, and only survivors
// are read whole: each such set is compared byte for byte with its first
// member, so a group holds only files proven identical. Members that differ
// from their first are read once more for a fast print (XXH3-128) that says
// which of them may be equal, and those sets are proven the same way. Each stage works through
// every bucket's files in one parallel pass on all cores (128 KiB of buffer per
// worker, two while comparing), then regroups them in bucket order. On a cloud drive nothing is opened: files of equal size and
// extension become unconfirmed look-alike groups (at most 500).
//
// Threads: run() blocks one background thread; the main thread polls
// progress() and may cancel() at any time (one lock guards the three
// fields). The tree's shared lock is held only while candidates are
// collected. The state's duplicates part owns the search object and stores
// its groups; nothing here reaches the application otherwise.
#include "model/duplicates/DuplicateGroup.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace korvane {

class DuplicateSearch;

// One candidate file: its node, the path the walk built, and what the scan
// recorded of it, copied while the tree was locked.
struct DuplicateCandidate {
    FileNode* node = nullptr;
    QString path;
    QByteArray pathBytes;  // exact name bytes, for system calls
    int64_t scanSize = 0;
    double mtime = 0;
    QString name;
    // A file the scan counted as almost nothing because its blocks were
    // already counted on a reflinked clone (a `cp` copy on btrfs): compared
    // only to tell identical copies that share their storage, never listed.
    bool sharedOnly = false;
    int64_t length = 0;  // exact length in bytes, once bucketed

    // Reads the node's facts (hold the tree lock or be on the main thread).
    static DuplicateCandidate of(FileNode* node, const QString& path);
};

// How the search reads files; tests replace it to count or refuse reads.
class DuplicateReader {
public:
    virtual ~DuplicateReader() = default;
    virtual std::optional<QByteArray> quickPrint(const QByteArray& path);
    // The whole-file grouping print (DuplicateSearch::groupingPrint).
    virtual std::optional<QByteArray> fullHash(const QByteArray& path, DuplicateSearch* progress);
    // Which files hold the same bytes as the first (DuplicateSearch::sameAsFirst).
    virtual std::vector<bool> sameAsFirst(const QList<QByteArray>& paths, DuplicateSearch* progress);
};

// Sets of identical copies that already share all their storage (reflinked
// clones: merged earlier, or copied by `cp` on btrfs): nothing to free, but
// not "no copies" either.
struct SharedCopies {
    int sets = 0;               // files that have identical copies
    int64_t apartBytes = 0;     // what every copy would take stored apart
    int64_t togetherBytes = 0;  // what they take shared: one copy of each set
};

class DuplicateSearch {
public:
    static constexpr int64_t kMinimumSize = 1'000'000;
    static constexpr int64_t kQuickPrintUnits = 65'536;
    static constexpr int kCloudGroupLimit = 500;
    // Files compared side by side at most, so a huge set can't use up descriptors.
    static constexpr int kCompareBatch = 32;

    explicit DuplicateSearch(std::shared_ptr<DuplicateReader> reader = {});

    // The groups below `root` (largest reclaimable first); empty when
    // cancelled. `tree` is locked shared while candidates are collected and
    // is kept by every group.
    QList<DuplicateGroup> run(const TreeHandle& tree, FileNode* root, bool cloud);

    // The only constructor of groups (the cloud comparison uses it too).
    static DuplicateGroup makeGroup(const QList<DuplicateCandidate>& entries, bool cloud, bool verified,
                                    const TreeHandle& tree = {});
    static std::optional<QByteArray> quickPrint(const QByteArray& path);
    // SHA-256 of the whole file. Nothing when the file cannot be read to its
    // end or `progress` is cancelled.
    static std::optional<QByteArray> fullHash(const QByteArray& path, DuplicateSearch* progress);
    // XXH3-128 of the whole file, read like fullHash: equal prints are only
    // candidates for sameBytes.
    static std::optional<QByteArray> groupingPrint(const QByteArray& path, DuplicateSearch* progress);
    // Whether two regular files hold the same bytes; nothing when either
    // cannot be read to its end or `progress` is cancelled. Not counted in
    // progress (the prints before it are).
    static std::optional<bool> sameBytes(const QByteArray& a, const QByteArray& b, DuplicateSearch* progress);
    // For each path, whether its file holds the same bytes as the first
    // path's, all read side by side once; false for any that can't be read,
    // all false when the first can't be or `progress` is cancelled. The bytes
    // read count toward progress while it countsComparing().
    static std::vector<bool> sameAsFirst(const QList<QByteArray>& paths, DuplicateSearch* progress);
    // Bytes of a file that no clone shares; the scan size when the file
    // system does not say.
    static int64_t privateSizeOr(const QByteArray& path, int64_t scanSize);

    // The identical copies the last run found sharing their storage (they
    // are not among its groups). Read after run() returned.
    SharedCopies sharedCopies() const;

    // Progress units done and expected, read together.
    std::pair<int64_t, int64_t> progress() const;
    double fraction() const;
    void addHashed(int64_t units);
    void cancel() { setCancelled(true); }
    void setCancelled(bool value);
    bool cancelled() const;
    // Whether the bytes compared count toward progress now (the first
    // comparison, which stands in for a whole-file print).
    bool countsComparing() const { return m_countComparing; }

private:
    // run()'s reading stages, each over sets of indices into the candidates
    // and narrowing them; nothing when cancelled.
    using CandidateSets = std::vector<std::vector<size_t>>;
    std::optional<CandidateSets> quickPrintSets(const std::vector<DuplicateCandidate>& found,
                                                const CandidateSets& buckets);
    std::optional<CandidateSets> fullHashSets(const std::vector<DuplicateCandidate>& found,
                                              const CandidateSets& fullSets);
    std::optional<CandidateSets> provenSets(const std::vector<DuplicateCandidate>& found, CandidateSets pending);
    bool compareRound(const std::vector<DuplicateCandidate>& found, const CandidateSets& pending,
                      CandidateSets& proven, CandidateSets& parted);

    void setTotal(int64_t total);

    std::shared_ptr<DuplicateReader> m_reader;
    mutable std::mutex m_lock;
    int64_t m_hashed = 0;
    int64_t m_total = 1;
    bool m_cancelled = false;
    std::atomic_bool m_countComparing{false};
    SharedCopies m_shared;  // guarded by m_lock
};

}  // namespace korvane
