/*
 * Proposes folders to compress and then compresses a chosen one. The search makes two passes over
 * the scanned tree: a bottom-up pass totals each folder's compressible bytes and newest file date,
 * then a top-down pass takes the highest folders that qualify and samples their files on disk. The
 * measuring must be complete before the picking, which reads its totals. Compressing is separate
 * from the search: it lists the files, shares them out among threads, and restores folder dates
 * once those threads have ended.
 */
#include "model/duplicates/FolderCompressor.h"

#include "model/scan/PersonalFiles.h"
#include "model/cloud/CloudFiles.h"
#include "model/scan/DiskScanner.h"
#include "platform/CompressInPlace.h"
#include "platform/DirReader.h"

#include <QFile>
#include <QHash>
#include <algorithm>
#include <shared_mutex>
#include <thread>
#include <vector>

namespace korvane {

namespace {

struct CompressStats {
    double newest = 0;
    int64_t compressible = 0;
};

QString compressExt(const QString& name)
{
    // Only the last suffix counts, in lower case: "logs.tar.GZ" gives "gz", ".DS_Store" gives
    // "ds_store", and a name without a dot or ending in one gives an empty string.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? name.mid(dot + 1).toLower() : QString();
}

QString compressChildPath(const QString& parent, const QString& name)
{
    // The root already ends in a slash, so joining it like other parents would give "//home",
    // which would never equal a path compared as text.
    return parent == QLatin1String("/") ? QLatin1Char('/') + name : parent + QLatin1Char('/') + name;
}

// Post-order over the folder's subtree, without recursion (trees can be deep).
void compressMeasure(const FileNode* start, QHash<const FileNode*, CompressStats>& out)
{
    // One open folder: the index of the next child to visit and the totals gathered so far. The
    // totals are final only when the index reaches the child count.
    struct Frame {
        const FileNode* node;
        size_t next;
        CompressStats stats;
    };
    std::vector<Frame> stack;
    stack.push_back({start, 0, {}});
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.node->childCount()) {
            // Copied before the pop, because the reference into the stack dies with the popped
            // frame. The finished totals are then added to the parent, now on top of the stack.
            const Frame done = top;
            stack.pop_back();
            out.insert(done.node, done.stats);
            if (!stack.empty()) {
                stack.back().stats.compressible += done.stats.compressible;
                stack.back().stats.newest = std::max(stack.back().stats.newest, done.stats.newest);
            }
            continue;
        }
        // The index advances before a subfolder is pushed. The push may move the vector's storage,
        // so nothing may use this frame's reference after it.
        const FileNode* child = top.node->child(top.next++);
        if (child->isSynthetic())
            continue;
        if (child->isDirectory()) {
            stack.push_back({child, 0, {}});
            continue;
        }
        const QString name = child->name();
        // This file's date is ignored, so a rewrite of it alone does not make a quiet folder look
        // recently changed. Its size is still judged like that of other files.
        if (name != QLatin1String(".DS_Store"))
            top.stats.newest = std::max(top.stats.newest, child->mtime);
        if (child->size < FolderCompressor::kSmallFile)
            continue;
        if (!FolderCompressor::skipExts().contains(compressExt(name)))
            top.stats.compressible += child->size;
    }
}

const QSet<QString>& compressStandardHomeFolders()
{
    static const QSet<QString> names{"Desktop", "Documents", "Downloads", "Movies",
                                     "Music",   "Pictures",  "Public",    "Applications"};
    return names;
}

// State of the top-down pass. It refers to the probe and the totals without owning them, so both
// must outlive it.
struct CompressPicker {
    QString home;
    double cutoff;
    FolderCompressor::Probe& probe;
    const QHash<const FileNode*, CompressStats>& stats;
    QList<CompressFolder> found;
    TreeHandle tree;

    void pick(const FileNode* folder, const QString& path)
    {
        for (FileNode* child : folder->children()) {
            // A folder that fails here is dropped with its whole subtree; the recursion never
            // reaches what lies below it.
            if (!child->isDirectory() || child->isSynthetic() || child->size < FolderCompressor::kMinimumFolder)
                continue;
            const QString name = child->name();
            const QString childPath = compressChildPath(path, name);
            // These folders are neither proposed nor entered. The tests on names and paths run
            // before the cloud test, which may have to ask the probe about the mount.
            if (childPath == home + QLatin1String("/Library") || name.startsWith(QLatin1Char('.'))
                || FolderCompressor::skipPackages().contains(compressExt(name)) || PersonalFiles::cloudName(childPath)
                || FolderCompressor::isCloudSynced(childPath, probe) || !stats.contains(child))
                continue;
            // Standard folders directly in the home folder are not proposed themselves, but the
            // search still descends into them, so "Documents/old-project" can be found. The same
            // name deeper down gets no such treatment.
            const bool standard = path == home && compressStandardHomeFolders().contains(name);
            const CompressStats s = stats.value(child);
            if (!standard && s.newest < cutoff && s.compressible >= FolderCompressor::kMinimumCompressible) {
                const double share = FolderCompressor::uncompressedShare(child, childPath, probe);
                // The sampled share scales the measured bytes. With 300,000,000 compressible
                // bytes, a share of 0.5 estimates 150,000,000 and the folder is proposed; a share
                // of 0.3 estimates 90,000,000 and it is not.
                const auto estimate = int64_t(share * double(s.compressible));
                if (estimate >= FolderCompressor::kMinimumCompressible) {
                    CompressFolder f;
                    f.node = child;
                    f.tree = tree;
                    f.compressible = estimate;
                    f.lastChanged = s.newest;
                    found.append(f);
                }
                continue;  // considered whole: nothing inside is looked at
            }
            // A package can be proposed as a whole, but its inside is never searched for smaller
            // candidates.
            if (!child->isPackage())
                pick(child, childPath);
        }
    }
};

}  // namespace

bool FolderCompressor::Probe::canCompress(const QByteArray& path)
{
    return platform::pathCompressesTransparently(path);
}

std::optional<bool> FolderCompressor::Probe::isCompressed(const QByteArray& path)
{
    const int c = platform::storedCompressed(path);
    // A negative answer means unknown and must stay apart from "not compressed": the sampling
    // leaves unknown files out instead of counting them as plain.
    if (c < 0)
        return std::nullopt;
    return c == 1;
}

bool FolderCompressor::Probe::isSyncMount(const QByteArray& path)
{
    return platform::pathOnFuse(path);
}

const QSet<QString>& FolderCompressor::skipExts()
{
    static const QSet<QString> exts{
        "jpg",  "jpeg", "png",  "heic",  "heif", "gif",   "webp", "avif",        "jxl",  "mp4",
        "mov",  "m4v",  "mkv",  "avi",   "webm", "mp3",   "m4a",  "aac",         "flac", "ogg",
        "opus", "zip",  "gz",   "tgz",   "bz2",  "xz",    "zst",  "7z",          "rar",  "lz4",
        "br",   "dmg",  "pkg",  "xip",   "sparseimage",   "jar",  "apk",         "ipa",  "aab",
        "whl",  "woff2", "pdf", "docx",  "xlsx", "pptx",  "key",  "pages",       "numbers", "car",
        "pack"};
    return exts;
}

const QSet<QString>& FolderCompressor::skipPackages()
{
    static const QSet<QString> exts{"photoslibrary", "musiclibrary", "fcpbundle", "imovielibrary", "tvlibrary",
                                    "logicx",        "sparsebundle", "vmwarevm",  "pvm",           "utm"};
    return exts;
}

FileNode* FolderCompressor::find(const QString& path, FileNode* node)
{
    return nodeAtPath(node, path.toUtf8());
}

bool FolderCompressor::availableFor(FileNode* root, const std::shared_ptr<Probe>& probe)
{
    if (!root)
        return false;
    const std::shared_ptr<Probe> disk = probe ? probe : std::make_shared<Probe>();
    // When the home folder is not in the scanned tree, the scanned root is tested instead.
    FileNode* start = find(PersonalFiles::home(), root);
    return disk->canCompress((start ? start : root)->pathBytes());
}

bool FolderCompressor::isCloudSynced(const QString& path, Probe& probe)
{
    static const char* const prefixes[] = {"dropbox", "google drive", "onedrive", "box", "icloud drive"};
    // Only the last path component is compared, in lower case and by its beginning, so "OneDrive -
    // Work" matches "onedrive". The mount is asked about only when no prefix fits.
    const QString last = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1).toLower();
    for (const char* p : prefixes) {
        if (last.startsWith(QLatin1String(p)))
            return true;
    }
    return probe.isSyncMount(QFile::encodeName(path));
}

// Gives the share of sampled bytes that are stored uncompressed, from 0 to 1. Samples are the
// first suitable files in depth-first order, under the same size and extension rules as the
// measuring pass, so the share applies to the same kind of bytes.
double FolderCompressor::uncompressedShare(const FileNode* folder, const QString& path, Probe& probe)
{
    Q_UNUSED(path);
    std::vector<const FileNode*> samples;
    std::vector<std::pair<const FileNode*, size_t>> stack{{folder, 0}};
    while (!stack.empty() && int(samples.size()) < kSamples) {
        // A reference into the stack, so advancing the index is remembered in the frame. It must
        // not be used after the push below.
        auto& [node, next] = stack.back();
        if (next >= node->childCount()) {
            stack.pop_back();
            continue;
        }
        const FileNode* child = node->child(next++);
        if (child->isSynthetic())
            continue;
        if (child->isDirectory()) {
            stack.push_back({child, 0});
            continue;
        }
        if (child->size < kSmallFile || skipExts().contains(compressExt(child->name())))
            continue;
        samples.push_back(child);
    }
    int64_t total = 0, plain = 0;
    for (const FileNode* s : samples) {
        const std::optional<bool> compressed = probe.isCompressed(s->pathBytes());
        if (!compressed)
            continue;
        // Weighted by size, not by file count: 300 MB plain and 100 MB compressed give 0.75. Files
        // that could not be examined enter neither sum.
        total += s->size;
        if (!*compressed)
            plain += s->size;
    }
    // With no readable sample the share is 0, which makes the estimate 0 and keeps the folder from
    // being proposed.
    return total > 0 ? double(plain) / double(total) : 0.0;
}

QList<CompressFolder> FolderCompressor::candidates(const TreeHandle& tree, FileNode* root, double now,
                                                   const std::shared_ptr<Probe>& probe)
{
    if (!root)
        return {};
    const std::shared_ptr<Probe> disk = probe ? probe : std::make_shared<Probe>();
    // Declared outside the condition so that the lock lasts until the function returns, disk
    // sampling included. Without a tree handle it stays empty and locks nothing.
    std::shared_lock<std::shared_mutex> hold;
    if (tree)
        hold = std::shared_lock<std::shared_mutex>(tree->mutex());
    const QString home = PersonalFiles::home();
    FileNode* start = find(home, root);
    if (!start) {
        // A scan of the whole disk without the home folder yields nothing, rather than a search
        // through system folders. A scan of some other folder is searched from its own root.
        if (root->path() == QLatin1String("/"))
            return {};
        start = root;
    }
    if (!disk->canCompress(start->pathBytes()))
        return {};
    QHash<const FileNode*, CompressStats> stats;
    compressMeasure(start, stats);
    CompressPicker picker{home, now - kQuietSeconds, *disk, stats, {}, tree};
    // Only folders below the start are considered; the start itself is never proposed.
    picker.pick(start, start->path());
    std::stable_sort(picker.found.begin(), picker.found.end(),
                     [](const CompressFolder& a, const CompressFolder& b) {
                         return a.expectedSaving() > b.expectedSaving();
                     });
    return picker.found;
}

int64_t FolderCompressor::compressFile(const QByteArray& path)
{
    if (CloudFiles::isOnlineOnly(QFile::decodeName(path)))
        return 0;
    const platform::CompressFileResult r = platform::compressFile(path);
    // Every status other than Compressed counts as nothing saved, so failures and skipped files
    // look alike to the caller.
    return r.status == platform::CompressFileResult::Status::Compressed ? r.saved : 0;
}

int64_t FolderCompressor::compress(const QByteArray& folder, CompressProgress& progress, const FileStep& fileStep)
{
    const FileStep step = fileStep ? fileStep : FileStep(&FolderCompressor::compressFile);
    // The first filter decides which folders are entered, the second which files are listed.
    // Packages are left out by both the extension list and the scanner's own rule.
    const platform::CompressListing listing = platform::listForCompression(
        folder,
        [](const QByteArray& name) {
            const QString n = QFile::decodeName(name);
            return !skipPackages().contains(compressExt(n)) && !DiskScanner::isPackageName(name.toStdString());
        },
        [](const QByteArray& name) { return !skipExts().contains(compressExt(QFile::decodeName(name))); });
    const int n = int(listing.files.size());
    progress.setTotal(n);
    // At least one worker even for an empty list; its loop then ends at once.
    const int workers = std::max(1, std::min(n, kWorkers));
    std::vector<std::thread> threads;
    threads.reserve(size_t(workers));
    for (int k = 0; k < workers; ++k) {
        // The worker number is copied because the loop variable changes; the rest is captured by
        // reference and stays alive until the joins below. The step must not throw, since an
        // exception leaving a thread ends the program.
        threads.emplace_back([&, k] {
            // With 14 files, worker 0 takes 0, 6 and 12, and worker 1 takes 1, 7 and 13. With
            // fewer than six files there is one worker per file, so the fixed stride still covers
            // each position exactly once.
            for (int i = k; i < n; i += kWorkers) {
                if (progress.cancelled())
                    return;
                // A negative result is raised to 0, so a step cannot lower the reported total.
                progress.fileDone(std::max<int64_t>(0, step(listing.files.at(size_t(i)))));
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    // Must follow the joins: a worker still running could change the folders again after their
    // dates were restored. It also runs after a cancellation.
    platform::restoreFolderDates(listing);
    return progress.counts().saved;
}

}  // namespace korvane
