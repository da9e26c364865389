// Pictures that are both on this computer and in the online library: the
// listing of the person's picture folders, the matching against the cached
// previews, the ticks and the move of computer copies to the Trash.
#include "model/photos/GooglePhotos.h"

#include "model/cloud/CloudFiles.h"
#include "model/photos/FolderPhotos.h"
#include "model/photos/MatchIndex.h"
#include "model/photos/PhotoHash.h"
#include "model/photos/PhotoPool.h"
#include "model/photos/PhotoSource.h"
#include "model/scan/DiskScanner.h"
#include "model/scan/Fmt.h"
#include "platform/FileWalk.h"

#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>
#include <numeric>

namespace korvane {

// Runs on a worker thread started by findOnMac, so it takes all it needs as arguments and touches
// no model state. The pictures come back in folder order, then walk order.
QList<GooglePhotos::MacPicture> GooglePhotos::macPhotos(const QStringList& folders)
{
    QList<MacPicture> out;
    // Keeps the walk out of hidden folders, node_modules and packages, so pictures stored inside
    // an application bundle, for instance, are never listed.
    auto enter = [](const QByteArray& name) {
        return !name.startsWith('.') && name != "node_modules"
               && !DiskScanner::isPackageName(std::string_view(name.constData(), size_t(name.size())));
    };
    auto want = [](const QByteArray& name) {
        if (name.startsWith('.'))
            return false;
        // A name without a dot gives -1 and is refused. The ending is lowercased before the
        // lookup, so "IMG_1.JPG" is tested as "jpg".
        const qsizetype dot = name.lastIndexOf('.');
        return dot > 0 && FolderPhotos::exts().contains(QString::fromUtf8(name.mid(dot + 1)).toLower());
    };
    for (const QString& folder : folders) {
        // The cap covers all folders together. Returning false below ends just the current walk,
        // so without this check each further folder would add one more picture past the limit.
        if (out.size() >= kMaxMacPictures)
            break;
        platform::walkRegularFiles(QFile::encodeName(folder), enter, want, [&](const platform::WalkedFile& f) {
            // Returning true skips the file and goes on with the walk; false is kept for the full
            // list.
            if (f.size < kMinPictureBytes)
                return true;
            const QString path = QFile::decodeName(f.path);
            if (CloudFiles::isOnlineOnly(path))
                return true;
            out.append({path, f.size});
            return out.size() < kMaxMacPictures;
        });
    }
    return out;
}

// Pairs each computer picture with at most one online still. Both sides are reduced to a hash and
// a width-to-height ratio, the online side first because the index must be complete before the
// second parallel pass searches it.
QList<MacMatch> GooglePhotos::match(const QList<MacPicture>& mac, const QList<OnlineStill>& online,
                                    const PhotoSource& previews)
{
    // Online fingerprints from the cached previews, in parallel, kept in list order.
    std::vector<std::optional<PhotoFingerprint>> slots(online.size());
    // blockingMap hands out elements, not positions, so it maps over a list of positions. Each
    // task writes only its own slot, which needs no lock and keeps the result independent of
    // thread timing.
    std::vector<int> indices(online.size());
    std::iota(indices.begin(), indices.end(), 0);
    QtConcurrent::blockingMap(photoPool(), indices, [&](int i) {
        const OnlineStill& s = online[i];
        // Without a height there is no ratio to divide out, so the slot stays empty and the still
        // can't be matched.
        if (s.height <= 0)
            return;
        if (const auto hash = PhotoHash::dHash(previews.thumbnail(s.id, 64)))
            slots[i] = PhotoFingerprint{s.id, *hash, double(s.width) / double(s.height)};
    });
    std::vector<PhotoFingerprint> prints;
    for (auto& s : slots)
        if (s)
            prints.push_back(std::move(*s));
    // With nothing to compare against, this returns before any computer picture is decoded.
    if (prints.empty())
        return {};
    const MatchIndex index(std::move(prints));

    std::vector<std::optional<MacMatch>> found(mac.size());
    std::vector<int> macIndices(mac.size());
    std::iota(macIndices.begin(), macIndices.end(), 0);
    QtConcurrent::blockingMap(photoPool(), macIndices, [&](int i) {
        const QImage thumb = FolderPhotos::thumbnail(mac[i].path, 64);
        if (thumb.isNull() || thumb.height() <= 0)
            return;
        const auto hash = PhotoHash::dHash(thumb);
        if (!hash)
            return;
        // The position refers to the compacted prints, not to `online`, since stills without a
        // hash were dropped. The id therefore has to come from the index.
        const int best = index.find(*hash, double(thumb.width()) / double(thumb.height()));
        if (best >= 0)
            found[i] = MacMatch{mac[i].path, mac[i].size, index.at(best).id};
    });
    // Counts how many computer pictures chose the same online item. Up to three are all kept; with
    // four or more, none of them is, because so many hits on one item make the match doubtful.
    QHash<QString, int> perOnline;
    for (const auto& m : found)
        if (m)
            ++perOnline[m->googleID];
    QList<MacMatch> out;
    for (const auto& m : found)
        if (m && perOnline.value(m->googleID) < 4)
            out.append(*m);
    std::stable_sort(out.begin(), out.end(), [](const MacMatch& a, const MacMatch& b) { return a.macSize > b.macSize; });
    return out;
}

// Lists and compares on worker threads, while the continuations bound to `this` run on its own
// thread and may set the properties. The text in `matching` doubles as the busy flag that turns
// away a second call.
void GooglePhotos::findOnMac()
{
    if (matching())
        return;
    // A snapshot of the stills, so the workers never read items() while it changes. Entries with a
    // duration are left out.
    QList<OnlineStill> online;
    for (const GPhotoItem& item : items())
        if (!item.duration)
            online.append({item.id, item.width, item.height});
    matching.set(QStringLiteral("Listing photos on this computer…"));
    const QStringList folders = m_services.macFolders();
    const std::shared_ptr<PhotoSource> previews = m_services.previews;
    QtConcurrent::run(&GooglePhotos::macPhotos, folders)
        .then(this,
              [this, online, previews](const QList<MacPicture>& mac) {
                  matching.set(QStringLiteral("Comparing ") + photoNumber(mac.size())
                               + QStringLiteral(" photos on this computer with Google Photos…"));
                  // This step itself returns a future; unwrap() flattens it so that the last step
                  // receives the matches. The captured shared pointer keeps the previews alive
                  // during the comparison.
                  return QtConcurrent::run([mac, online, previews] { return match(mac, online, *previews); });
              })
        .unwrap()
        .then(this, [this](const QList<MacMatch>& result) {
            // Must be set before tickMatches, which reads it.
            macMatches.set(result);
            matching.set(std::nullopt);
            tickMatches();
        });
}

// Builds the ticks afresh from the matches and the chosen side, replacing whatever was ticked
// before.
void GooglePhotos::tickMatches()
{
    QSet<QString> ticked;
    if (macMatches())
        for (const MacMatch& m : *macMatches()) {
            if (matchSide() == MatchSide::Google) {
                ticked.insert(m.id);
                continue;
            }
            // On the computer side a tick needs the online item to be still listed and known to be
            // original quality. An unknown quality compares unequal to true, so it leaves the
            // match unticked.
            const GPhotoItem* online = byID(m.googleID);
            if (online && online->isOriginalQuality == true)
                ticked.insert(m.id);
        }
    matchTicked.set(ticked);
}

void GooglePhotos::trashOnMac(const QStringList& paths)
{
    QSet<QString> moved;
    QString lastError;
    // One failure doesn't stop the rest; only the last error is kept for the note.
    for (const QString& path : paths) {
        const platform::TrashMove m = m_services.moveToTrash(path);
        if (m.ok)
            moved.insert(path);
        else
            lastError = m.error;
    }
    // Sizes come from the match list, so a moved path that isn't in it counts in the note but adds
    // no bytes. The lookup relies on a match's id being its path.
    int64_t freed = 0;
    if (macMatches()) {
        QList<MacMatch> rest;
        for (const MacMatch& m : *macMatches()) {
            if (moved.contains(m.id))
                freed += m.macSize;
            else
                rest.append(m);
        }
        macMatches.set(rest);
    }
    matchTicked.set(matchTicked() - moved);
    QString note = photoNumber(moved.size()) + QStringLiteral(" moved to the Trash on this computer (") + Fmt::bytes(freed)
                   + QStringLiteral("). Put Back restores them.");
    if (!lastError.isEmpty())
        note += QStringLiteral(" Some couldn't be moved: ") + lastError;
    trashNote.set(note);
}

}  // namespace korvane
