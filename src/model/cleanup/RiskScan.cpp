/*
 * Judges from the scan tree alone how risky removing an item would be. inspect() first settles the
 * actions whose answer doesn't depend on the node, then looks at the item's own extension, and
 * last has walk() tally personal files and git folders below it. Findings add up, each with its
 * own warning, while the risk only rises. isAlwaysDangerous() is a separate, cheaper test on
 * action, name and path that never walks the tree.
 */
#include "model/cleanup/RiskScan.h"

#include "model/cleanup/SafetyCheck.h"
#include "model/scan/Fmt.h"

#include <QLocale>
#include <vector>

namespace korvane::RiskScan {

namespace {
// Sizes are in decimal bytes: 500 MB for a disk image, 100 MB and 1 GB for personal files. A limit
// must be exceeded to count, so exactly 200 files or exactly 100 MB gives no warning yet.
constexpr int64_t kVmDisk = 500000000;
constexpr int64_t kPersonalBytes = 100000000;
constexpr int64_t kPersonalFiles = 200;
constexpr int64_t kPersonalDanger = 1000000000;
constexpr int64_t kMaxVisits = 200000;

QSet<QString> setOf(std::initializer_list<const char*> items)
{
    QSet<QString> s;
    for (const char* i : items)
        s.insert(QLatin1String(i));
    return s;
}

QString extensionOf(const QString& fullName)
{
    // A scan root's name is its whole path: look at the last component only.
    const QString name = fullName.mid(fullName.lastIndexOf(QLatin1Char('/')) + 1);
    // A dot in first place marks a hidden file, not an extension: ".png" gives nothing,
    // "Photo.JPG" gives "jpg" and "a.tar.gz" gives "gz".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? QString() : name.mid(dot + 1).toLower();
}

bool isPersonal(const QString& ext)
{
    return photo().contains(ext) || video().contains(ext) || docs().contains(ext) || audio().contains(ext);
}

struct Tally {
    int64_t visits = 0;
    bool git = false;
    int64_t files = 0;
    int64_t bytes = 0;
};

// Depth first, largest children first, with an explicit stack so a very
// deep tree cannot exhaust the thread's stack.
void walk(const FileNode* start, Tally& t)
{
    std::vector<const FileNode*> stack{start};
    while (!stack.empty()) {
        const FileNode* n = stack.back();
        stack.pop_back();
        // When the visit limit runs out the tally keeps what it has so far, so on a huge tree its
        // counts are a lower bound.
        if (++t.visits > kMaxVisits)
            return;
        if (n->isDirectory()) {
            // The history folder is noted but not entered, so files inside it use up no visits and
            // don't count as personal.
            if (n->nameBytes() == ".git") {
                t.git = true;
                continue;
            }
            // Pushed in reverse so that the first child is popped first; the limited visits then
            // go to the largest folders.
            const auto kids = n->children();
            for (auto it = kids.rbegin(); it != kids.rend(); ++it)
                stack.push_back(*it);
        } else if (isPersonal(extensionOf(n->name()))) {
            t.bytes += n->size;
            t.files += 1;
        }
    }
}
}  // namespace

const QSet<QString>& photo()
{
    static const QSet<QString> s = setOf(
        {"jpg", "jpeg", "heic", "png", "raw", "cr2", "cr3", "nef", "arw", "dng", "psd", "tif", "tiff", "gif"});
    return s;
}
const QSet<QString>& video()
{
    static const QSet<QString> s = setOf({"mov", "mp4", "m4v", "avi", "mkv", "prproj", "aep", "braw", "r3d"});
    return s;
}
const QSet<QString>& docs()
{
    static const QSet<QString> s = setOf({"pdf", "doc", "docx", "pages", "key", "numbers", "xls", "xlsx", "ppt",
                                          "pptx", "rtf", "md", "txt", "sketch", "fig", "blend", "kra", "procreate"});
    return s;
}
const QSet<QString>& audio()
{
    static const QSet<QString> s = setOf({"mp3", "wav", "aiff", "aif", "flac", "m4a", "logicx", "als", "band"});
    return s;
}
const QSet<QString>& vmDisks()
{
    // "raw" is also in photo(). A 600 MB "disk.raw" therefore gets the disk warning and, being
    // over 100 MB of personal data too, the personal files warning; the risk stays at Warn.
    static const QSet<QString> s = setOf({"vmdk", "vdi", "qcow2", "utm", "pvm", "vmwarevm", "hdd", "vhdx", "raw"});
    return s;
}
const QSet<QString>& libraries()
{
    static const QSet<QString> s = setOf(
        {"photoslibrary", "musiclibrary", "fcpbundle", "tvlibrary", "imovielibrary", "lrcat", "lrdata"});
    return s;
}

Finding inspect(const FileNode* node, CleanAction action)
{
    // There is no default case, so a compiler that checks enum switches can point out a new action
    // that nobody has sorted in here.
    switch (action) {
    case CleanAction::Simulators:
    case CleanAction::Homebrew:
    case CleanAction::NpmCache:
    case CleanAction::NpxCache:
    case CleanAction::PnpmPrune:
    case CleanAction::YarnCache:
    case CleanAction::FlatpakUninstall:
        return {};  // the tool decides what it removes
    case CleanAction::EmptyTrash:
        return {Risk::Danger,
                {QStringLiteral("Emptying the Trash deletes everything in it for good. This can't be undone.")}};
    case CleanAction::Trash:
    case CleanAction::TrashContents:
    case CleanAction::AdminTrash:
    case CleanAction::None:
        break;
    }
    if (!node)
        return {};
    const QString ext = extensionOf(node->name());
    // Returns before the walk: the risk is already at Danger and counting the contents would add
    // nothing.
    if (libraries().contains(ext))
        return {Risk::Danger,
                {QStringLiteral("This is a whole library (photos, music or video projects). Everything in it would be gone.")}};
    Finding f;
    if (vmDisks().contains(ext) && node->size > kVmDisk) {
        f.warnings << QStringLiteral(
            "This looks like a virtual computer's disk. Everything installed and saved inside it goes with it.");
        f.risk = worse(f.risk, Risk::Warn);
    }
    if (ext == QLatin1String("app")) {
        f.warnings << QStringLiteral("This is an app. You'd have to download and install it again.");
        f.risk = worse(f.risk, Risk::Warn);
    }
    Tally t;
    walk(node, t);
    if (t.git) {
        f.warnings << QStringLiteral("Contains a coding project with its history. Make sure it's pushed or backed up.");
        f.risk = worse(f.risk, Risk::Warn);
    }
    const QString tilde = Fmt::tilde(node->path());
    // Media below these folders belongs to applications, so it isn't counted as personal; warnings
    // found above still stand. The slash in the prefix keeps a sibling such as
    // "~/Library/CachesOld" from matching.
    if (tilde == QLatin1String("~/Library/Caches") || tilde.startsWith(QLatin1String("~/Library/Caches/"))
        || tilde.startsWith(QLatin1String("~/Library/Logs/")))
        return f;
    // Passing either limit is enough: 250 small text files warn by count, a single 150 MB video by
    // size.
    if (t.bytes <= kPersonalBytes && t.files <= kPersonalFiles)
        return f;
    f.warnings << QStringLiteral("Contains ") + QLocale().toString(qlonglong(t.files))
            + QStringLiteral(" photos, videos, documents or music files (") + Fmt::bytes(t.bytes) + QStringLiteral(").");
    // Only size leads to Danger: 1.2 GB does, while thousands of small files stay at Warn.
    f.risk = t.bytes > kPersonalDanger ? Risk::Danger : worse(f.risk, Risk::Warn);
    return f;
}

bool isAlwaysDangerous(const CleanJob& job)
{
    // Tested before the node, because emptying the Trash is dangerous even for a job without one.
    if (job.action == CleanAction::EmptyTrash)
        return true;
    if (!job.node)
        return false;
    if (libraries().contains(extensionOf(job.node->name())))
        return true;
    // The home folder's own folders, by the names either system gives them
    // (videos are in ~/Videos on Linux desktops, ~/Movies on a Mac).
    static const QSet<QString> places =
        setOf({"~", "~/Documents", "~/Desktop", "~/Pictures", "~/Videos", "~/Movies", "~/Music"});
    // Matches these folders themselves, not what lies inside: "~/Documents" is listed,
    // "~/Documents/Old" isn't.
    return places.contains(Fmt::tilde(job.node->path()));
}

}  // namespace korvane::RiskScan
