#pragma once
// The online photo library model: everything the Google Photos window shows
// (state line, listed library, look-over results, storage figures, pictures
// also on this computer, ticks) and the operations on it. Every call to the
// service goes through the PhotoChannel; previews come through a
// PreviewSession (with the web session's in-page fallback); nothing here
// sees a password, a token or a cookie's value beyond the mirror it copies.
//
// This file holds the state and the look-over run; GooglePhotosTrash.cpp the
// move to the service's trash, GooglePhotosStorage.cpp the storage figures,
// GooglePhotosMatch.cpp the pictures also on this computer,
// GooglePhotosScan.cpp the library scan. The web session (PhotoWeb.h, in the web module:
// page, sign-in, channel) plugs in from outside: it sets `state`, `account`
// and `pageHost` and answers the channel's calls.
//
// Threads: main thread only. Long work runs on the photo pool and hands its
// results back here; the PhotoRun carries the progress between them.
#include "model/photos/GPhotoItem.h"
#include "model/photos/PhotoAnalyzer.h"
#include "model/photos/PhotoItem.h"
#include "model/photos/PhotoReport.h"
#include "model/state/Observable.h"
#include "platform/Trash.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <memory>
#include <optional>

class QNetworkCookie;

namespace korvane {

class PagePreviewFetch;
class PhotoChannel;
class PreviewSession;
struct PhotoLookOver;
class PhotoRun;
class PhotoSource;

class GooglePhotos : public StateNotifier {
    Q_OBJECT
public:
    enum class Phase { Scanning, Failed, Loading, SignIn, Ready, Done };
    // The header's state; `text` only for Scanning (progress) and Failed (sentence).
    struct State {
        Phase phase = Phase::Loading;
        QString text;
        static State scanning(const QString& line) { return {Phase::Scanning, line}; }
        static State failed(const QString& sentence) { return {Phase::Failed, sentence}; }
        static State of(Phase p) { return {p, {}}; }
        friend bool operator==(const State&, const State&) = default;
    };
    struct Quota {
        int64_t used = 0;
        int64_t total = 0;
        int64_t photos = 0;
        friend bool operator==(const Quota&, const Quota&) = default;
    };
    struct Bin {
        int count = 0;
        int64_t bytes = 0;
        friend bool operator==(const Bin&, const Bin&) = default;
    };
    struct CompressEstimate {
        int count = 0;
        int64_t takes = 0;
        int64_t frees = 0;
        friend bool operator==(const CompressEstimate&, const CompressEstimate&) = default;
    };
    // A candidate picture on this computer.
    struct MacPicture {
        QString path;
        int64_t size = 0;
        friend bool operator==(const MacPicture&, const MacPicture&) = default;
    };
    // An online still as the matching sees it.
    struct OnlineStill {
        QString id;
        int width = 0;
        int height = 0;
    };

    // The outside world, replaceable in tests.
    struct Services {
        std::shared_ptr<PhotoChannel> channel;
        // The signed-in page's fetch for previews the plain download can't get; may be null.
        PagePreviewFetch* pageFetch = nullptr;
        // The profile's cookies at this moment (unset: CookieMirror::shared()).
        std::function<QList<QNetworkCookie>()> cookies;
        // Cached previews for the analysis (unset: GooglePreviews).
        std::shared_ptr<PhotoSource> previews;
        // The folders looked through for pictures on this computer, in order
        // (unset: the desktop's Pictures, Desktop, Downloads, Documents).
        std::function<QStringList()> macFolders;
        // Moves one of the person's files to the Trash (unset: the freedesktop Trash move).
        std::function<platform::TrashMove(const QString& path)> moveToTrash;
        // Makes sure the signed-in photos page is loaded before a scan's calls
        // (the web session's); unset: nothing to wait for.
        std::function<QFuture<void>()> ensurePhotosPage;
        PhotoAnalyzer::Options analyzer;
        int progressIntervalMs = 300;
        int previewTimeoutMs = 30000;
    };

    explicit GooglePhotos(Services services, QObject* parent = nullptr);
    ~GooglePhotos() override;

    // Observed state (see the window); main thread.
    StateValue<State> state{this, "state"};
    StateValue<QList<GPhotoItem>> items{this, "items"};
    StateValue<std::optional<Quota>> quota{this, "quota"};
    StateValue<std::optional<QString>> account{this, "account"};
    StateValue<std::optional<PhotoReport>> report{this, "report"};
    StateValue<QList<PhotoGroup>> duplicates{this, "duplicates"};
    StateValue<QSet<QString>> selected{this, "selected"};
    StateValue<bool> trashing{this, "trashing", false};
    StateValue<std::optional<QString>> trashNote{this, "trashNote"};
    StateValue<std::optional<bool>> storageSaver{this, "storageSaver"};
    StateValue<bool> savingSetting{this, "savingSetting", false};
    StateValue<std::optional<Bin>> bin{this, "bin"};
    StateValue<bool> emptyingBin{this, "emptyingBin", false};
    StateValue<std::optional<QList<MacMatch>>> macMatches{this, "macMatches"};
    StateValue<std::optional<QString>> matching{this, "matching"};
    StateValue<MatchSide> matchSide{this, "matchSide", MatchSide::Mac};
    StateValue<QSet<QString>> matchTicked{this, "matchTicked"};
    StateValue<int> pageRequest{this, "pageRequest", 0};
    StateValue<std::optional<QString>> pageHost{this, "pageHost"};
    // Not observed: a stop was asked for (read between steps), and the
    // look-over's progress while it runs.
    bool stopping = false;
    std::shared_ptr<PhotoRun> run;

    const Services& services() const { return m_services; }
    PhotoChannel& channel() const;

    // The window's stop control: asks the scan and the look-over to stop.
    void stop();

    // ---- the library scan (GooglePhotosScan.cpp) ----
    // Quota, storage saver, the listing, the items' details in chunks of
    // 2,000, the look-over, then the service's trash; ends `done` (also after
    // a stop) or `failed` with the failing step's sentence. Does nothing while
    // a scan runs.
    void scan();

    // ---- look-over (previews, copies, analysis) ----
    // Fetches missing previews (batches of 6), then finds copies and runs the
    // analysis off the main thread and stores report, duplicates and the
    // proposed selection. Fails with a GooglePhotosFailure when too many
    // previews failed; a stop ends it quietly.
    QFuture<void> lookAtPhotos();
    // The look-over's last step, on the main thread: picks each look-alike
    // group's keeper (the smallest in the library, then the earliest),
    // stores report and copies and proposes every extra that isn't a
    // favourite.
    void settleLookOver(PhotoReport report, QList<PhotoGroup> copies);
    static PhotoItem photoItem(const GPhotoItem& item);
    // A fresh preview session for one use (a look-over run, one large
    // preview shown, a command): a snapshot of the profile's cookies and the
    // page's fallback. The caller owns it; dropping it ends its fetches.
    std::unique_ptr<PreviewSession> previewSession() const;
    // The listed item with this id (the first one listed); null when none.
    // Built once per change of `items`.
    const GPhotoItem* byID(const QString& id) const;

    // ---- the service's trash ----
    // Moves the items with these ids to the service's trash in batches of 250.
    void trash(const QStringList& ids);
    // Removes the items from every list of the model.
    void forget(const QSet<QString>& ids);

    // ---- storage ----
    QFuture<void> readBin();  // never fails; sets `bin`
    QFuture<std::optional<bool>> readStorageSaver();  // fails with the channel's error
    QFuture<std::optional<Quota>> readQuota();        // fails with the channel's error
    void turnOnStorageSaver();
    void emptyBin();
    // Cached per version of `items`.
    CompressEstimate compressEstimate() const;
    QList<PhotoItem> bigItems() const;

    // ---- pictures also on this computer ----
    void findOnMac();
    // Pictures of at least 30,000 bytes in the folders (no hidden entries,
    // node_modules, packages or links; online-only files left out), at most 30,000.
    static QList<MacPicture> macPhotos(const QStringList& folders);
    static QList<MacMatch> match(const QList<MacPicture>& mac, const QList<OnlineStill>& online,
                                 const PhotoSource& previews);
    void tickMatches();
    void trashOnMac(const QStringList& paths);

    static constexpr int kPreviewSize = 512;
    static constexpr int kPreviewBatch = 6;
    static constexpr int kTrashBatch = 250;
    static constexpr int kDetailsChunk = 2000;
    static constexpr int kMinPictureBytes = 30000;
    static constexpr int kMaxMacPictures = 30000;

private:
    // Figures worked out from `items`, kept until the items change.
    struct Derived {
        quint64 version = ~quint64(0);
        QHash<QString, qsizetype> index;
        std::optional<CompressEstimate> estimate;
        std::optional<QList<PhotoItem>> big;
    };
    const Derived& derived() const;
    QFuture<void> analyseAfterPreviews(const std::shared_ptr<PhotoLookOver>& look);
    void finishTrash(const QList<GPhotoItem>& requested, const QSet<QString>& moved, const QString& error);

    Services m_services;
    mutable std::unique_ptr<Derived> m_derived;
    quint64 m_itemsVersion = 0;
};

QString photoNumber(qint64 n);  // the locale's grouping: 1,234

}  // namespace korvane
