/*
 * Builds both sides of a comparison on pool threads and publishes them through the observable
 * values. load() waits out a short pause, then loadPhoto() or loadVideo() makes a sample;
 * loadPair() takes two finished files. Each run keeps the value m_generation had when it began,
 * and its result is dropped once that number has moved on. For videos, start() waits for both
 * players, seeks them to one time and sets the clock that keepInStep() measures them against.
 * clear() ends the current comparison and has to run before another candidate is shown.
 */
#include "model/shrink/ComparePreview.h"

#include "model/cloud/CloudFiles.h"
#include "model/shrink/ShrinkFailure.h"
#include "model/shrink/ShrinkFinder.h"
#include "model/shrink/ShrinkPreview.h"
#include "model/state/FutureWatch.h"
#include "platform/CheckedRead.h"
#include "platform/DirReader.h"
#include "platform/HeifReader.h"
#include "platform/MediaProbe.h"
#include "platform/MemoryRelease.h"
#include "platform/NoFollowWalk.h"
#include "platform/PermanentDelete.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <mutex>

namespace korvane {

namespace {
constexpr int kLongestSide = 8000;
constexpr qint64 kPictureMaxBytes = 1'000'000'000;
constexpr double kSampleSeconds = 4;
// A large original can take seconds to load (more on a busy computer): the
// start waits up to two minutes for both players before leaving them paused.
constexpr int kReadyStepMs = 50;
// 120,000 ms in steps of 50 ms gives 2,400 tries.
constexpr int kReadyTries = 120'000 / kReadyStepMs;
constexpr int kStartLeadMs = 100;
constexpr double kInStepTolerance = 0.12;  // about three frames at 25 fps

// What a photo task hands back: an error, or the pictures. `original` stays null when the one
// already shown is kept, and loadPair() leaves `bytes` at 0 and does not publish it.
struct PhotoLoad {
    std::shared_ptr<const QImage> original;
    std::shared_ptr<const QImage> shrunk;
    int64_t bytes = 0;
    std::optional<QString> error;
};

// Shared by both video paths: loadVideo() fills `sample`, and the size and turn only when the
// original side is new; loadPair() fills `duration` and has no sample.
struct VideoLoad {
    Shrinker::VideoSample sample;
    QSize pixels;
    int rotation = 0;
    double duration = 0;
    std::optional<QString> error;
};

// The picture size of a movie's first video track as shown (a phone's
// portrait clip, stored on its side, reads taller than wide), and its turn.
QSize moviePixels(const QByteArray& path, double* duration = nullptr, int* rotation = nullptr)
{
    const auto facts = platform::probeMedia(path, platform::MediaContainer::Movie);
    if (duration)
        *duration = facts ? facts->durationSeconds : 0;
    if (!facts || !facts->video)
        return {};
    // Written only when there is a video track; otherwise the caller's value stays as it was.
    if (rotation)
        *rotation = facts->video->rotation;
    const QSize stored(int(std::abs(facts->video->width)), int(std::abs(facts->video->height)));
    // 90 and 270 both leave 90 here, so a stored 1920×1080 becomes 1080×1920; 0 and 180 keep the
    // stored shape.
    return facts->video->rotation % 180 == 90 ? stored.transposed() : stored;
}

// An empty path means no sample was made, so callers can use this without checking first.
void removeSample(const QByteArray& path)
{
    if (!path.isEmpty())
        platform::removeEntryNoFollow(path.toStdString());
}

// Rethrows the stored exception to sort it by type, so `e` must hold one. Failure comes first so
// that its own message() is used rather than a general text.
QString failureText(const std::exception_ptr& e)
{
    try {
        std::rethrow_exception(e);
    } catch (const Shrinker::Failure& f) {
        return f.message();
    } catch (const std::exception& other) {
        return QString::fromLocal8Bit(other.what());
    } catch (...) {
        return Shrinker::Failure::cantRead().message();
    }
}
}  // namespace

ComparePreview::PlayerMaker& ComparePreview::playerMaker()
{
    // One maker for the whole process, empty until somebody assigns it; makePlayer() then returns
    // null.
    static PlayerMaker maker;
    return maker;
}

ComparePreview::ComparePreview(QObject* parent) : StateNotifier(parent)
{
    // The lambda shares ownership of the timer, so copies of `clock` keep it alive.
    auto steady = std::make_shared<QElapsedTimer>();
    steady->start();
    clock = [steady] { return double(steady->nsecsElapsed()) / 1e9; };
    m_stepTimer = new QTimer(this);
    connect(m_stepTimer, &QTimer::timeout, this, [this] { keepInStep(); });
}

ComparePreview::~ComparePreview()
{
    // Pool tasks hold their own share of this flag, so it outlives the object and a video sample
    // still being made can see it. clear() does not set it: a replaced load runs on and its result
    // is dropped afterwards.
    m_quit->store(true);
}

QImage ComparePreview::picture(const QByteArray& path)
{
    // By the exact name bytes: a decoded name could show a neighbour.
    const platform::HeldParent folder = platform::openParentNoFollow(path.toStdString());
    if (!folder.ok())
        return {};
    // Reads by name inside the folder held open above, not by the full path again.
    const auto read = platform::readCheckedFileAt(folder.fd(), QByteArray::fromStdString(folder.name()), kPictureMaxBytes);
    if (!read.ok())
        return {};
    const QString ext = ShrinkFinder::extensionOf(QFile::decodeName(path.mid(path.lastIndexOf('/') + 1)));  // text only: its extension
    QImage image;
    if (ext == QLatin1String("heic") || ext == QLatin1String("heif")) {
        image = platform::decodeHeic(read.data);
    } else {
        QBuffer in;
        in.setData(read.data);
        in.open(QIODevice::ReadOnly);
        QImageReader reader(&in);
        // Applies the orientation stored in the file; without it a photo taken sideways would be
        // shown sideways.
        reader.setAutoTransform(true);
        image = reader.read();
    }
    if (image.isNull())
        return {};
    // Tested first because scaled() would also enlarge small pictures. A 12000×9000 picture
    // becomes 8000×6000.
    if (std::max(image.width(), image.height()) > kLongestSide)
        image = image.scaled(kLongestSide, kLongestSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

// The preview is the parent, so players go with it at the latest. A maker may throw; callers catch
// that and delete a player already made.
ComparePlayer* ComparePreview::makePlayer()
{
    return playerMaker() ? playerMaker()(this) : nullptr;
}

void ComparePreview::load(const ShrinkEntry& entry, const ShrinkSettings& settings)
{
    // Samples an earlier run left behind go at the first load.
    static std::once_flag tidied;
    std::call_once(tidied, [] { Shrinker::tidyPreviews(); });

    // The same candidate with new settings keeps its original picture or player, and only the
    // shrunk side is made again. The id is set after clear(), which resets it.
    if (m_shownID != entry.id) {
        clear();
        m_shownID = entry.id;
    }
    // Taken after clear(), which raises the number too; a value read earlier would already be
    // stale.
    const int gen = ++m_generation;
    QByteArray path;
    if (entry.node) {
        // A cloud client may keep a downloaded file's bytes under another name.
        const QString named = entry.node->path();
        const QString readable = CloudFiles::readablePath(named);
        // The node's exact bytes are used when the path is unchanged, as a name that isn't valid
        // text would not survive the way through QString.
        path = readable == named ? entry.node->pathBytes() : QFile::encodeName(readable);
    }
    working.set(true);
    error.set(std::nullopt);
    const ShrinkInfo::Kind kind = entry.info.kind;
    // Each call sets its own timer, but only the latest still matches when it fires: three quick
    // loads make one sample, with the last settings.
    QTimer::singleShot(settleMs, this, [this, gen, path, kind, settings] {
        if (gen != m_generation)
            return;
        if (kind == ShrinkInfo::Kind::Video)
            loadVideo(path, settings.video, gen);
        else if (kind == ShrinkInfo::Kind::Photo)
            loadPhoto(path, settings.photo, gen);
        else
            working.set(false);  // sound has no comparison
    });
}

// A late failure from a replaced load must not put its error over the newer one or end that one's
// working state.
void ComparePreview::fail(int gen, const QString& sentence)
{
    if (gen != m_generation)
        return;
    error.set(sentence);
    working.set(false);
}

void ComparePreview::loadPhoto(const QByteArray& path, const PhotoShrinkSettings& settings, int gen)
{
    // Read here, before the task starts, so the pool thread does not touch the observable values.
    const bool needOriginal = !originalImage();
    // Captures values and not `this`, so the task may outlive the preview.
    auto future = QtConcurrent::run([path, settings, needOriginal] {
        PhotoLoad out;
        QByteArray sample;
        try {
            sample = Shrinker::previewPhoto(path, settings);
            // The size has to be read before the sample is removed below.
            const platform::PathStat st = platform::statPath(sample.toStdString());
            out.bytes = st.ok ? st.length : 0;
            QImage shrunk = picture(sample);
            // The decoded picture is in memory now, so the file can go before the result is even
            // looked at.
            removeSample(sample);
            if (shrunk.isNull())
                throw Shrinker::Failure::cantRead();
            out.shrunk = std::make_shared<const QImage>(std::move(shrunk));
            if (needOriginal) {
                QImage original = picture(path);
                if (original.isNull())
                    throw Shrinker::Failure::cantRead();
                out.original = std::make_shared<const QImage>(std::move(original));
            }
        } catch (...) {
            // `sample` is still empty when previewPhoto() itself threw, and nothing is removed
            // then.
            removeSample(sample);
            out.error = failureText(std::current_exception());
        }
        return out;
    });
    whenFinished(this, future, [this, gen](const PhotoLoad& r) {
        if (gen != m_generation)
            return;
        if (r.error) {
            fail(gen, *r.error);
            return;
        }
        // Null when the original side was kept; its picture and `pixels` then stay as they are.
        if (r.original) {
            originalImage.set(r.original);
            pixels.set(r.original->size());
        }
        shrunkImage.set(r.shrunk);
        shrunkBytes.set(r.bytes);
        working.set(false);
    });
}

void ComparePreview::loadVideo(const QByteArray& path, const VideoShrinkSettings& settings, int gen)
{
    const bool needOriginal = !originalPlayer();
    // A share of the flag rather than a pointer into this object, which may be gone before the
    // encoding ends.
    auto quit = m_quit;
    auto future = QtConcurrent::run([path, settings, needOriginal, quit] {
        VideoLoad out;
        try {
            out.sample = Shrinker::previewVideo(path, settings, kSampleSeconds, quit.get());
            if (needOriginal) {
                out.pixels = moviePixels(path, nullptr, &out.rotation);
                if (out.pixels.isEmpty()) {
                    // Not adopted: the next run's first load tidies it away.
                    throw Shrinker::Failure::cantRead();
                }
            }
        } catch (...) {
            out.error = failureText(std::current_exception());
        }
        // The sample's decoder and encoder buffers, freed but still held.
        platform::releaseFreedMemory();
        return out;
    });
    whenFinished(this, future, [this, gen, path](const VideoLoad& r) {
        // This result is the last holder of the sample's path, so the file has to be removed here
        // or it would stay behind.
        if (gen != m_generation) {
            removeSample(r.sample.path);
            return;
        }
        if (r.error) {
            fail(gen, *r.error);
            return;
        }
        ComparePlayer* original = nullptr;
        ComparePlayer* shrunk = nullptr;
        // Both makers run before any shown value changes, so a throw leaves the earlier players
        // and sample in place. `original` is the one that can already exist by then.
        try {
            if (!originalPlayer())
                original = makePlayer();
            if (!shrunkPlayer())
                shrunk = makePlayer();
        } catch (...) {
            delete original;
            removeSample(r.sample.path);
            fail(gen, failureText(std::current_exception()));
            return;
        }
        if (!originalPlayer()) {
            pixels.set(r.pixels);
            rotation.set(r.rotation);
            if (ComparePlayer* p = original) {
                // Opened on the sample's own range, so both players count from the same moment.
                // With a range starting at 10 s, position 1 is second 11 of the source and second
                // 1 of the sample.
                p->open(QFile::decodeName(path), r.sample.range.start, r.sample.range.duration);  // text only: the player reads, by text
                originalPlayer.set(p);
                loopAtEnd();
            }
        }
        // A player kept from the last load is given the new file; a new one is opened before it is
        // published, so views don't get an empty one.
        if (ComparePlayer* s = shrunkPlayer()) {
            s->open(QFile::decodeName(r.sample.path), 0, 0);  // text only: our own sample, read by the player
        } else if (ComparePlayer* p = shrunk) {
            p->open(QFile::decodeName(r.sample.path), 0, 0);  // text only: our own sample, read by the player
            shrunkPlayer.set(p);
        }
        // The old file is removed only after the shrunk player has been given the new one.
        const QByteArray old = m_sample;
        m_sample = r.sample.path;
        sampleSeconds.set(r.sample.range.duration);
        removeSample(old);
        // Goes on from where the original stands, so changing a setting doesn't throw the person
        // back to the beginning.
        start(originalPlayer() ? originalPlayer()->position() : 0);
        working.set(false);
    });
}

// The original's end restarts both sides; the shrunk player's own end is not listened to. Called
// once for each new original player, as a second connection would start the pair twice.
void ComparePreview::loopAtEnd()
{
    if (ComparePlayer* p = originalPlayer())
        connect(p, &ComparePlayer::ended, this, [this] { start(0); });
}

void ComparePreview::start(double at)
{
    ComparePlayer* a = originalPlayer();
    ComparePlayer* b = shrunkPlayer();
    if (!a || !b)
        return;
    // Stops keepInStep() from correcting players that are paused and being moved.
    stopClock();
    const int gen = m_generation;
    const int serial = ++m_startSerial;  // a newer start drops this one
    a->pause();
    b->pause();
    // Shared because the lambda is copied into the connection and also called directly below; both
    // must count on one number.
    auto tries = std::make_shared<int>(0);
    auto timer = new QTimer(this);
    timer->setInterval(kReadyStepMs);
    const auto attempt = [this, gen, serial, at, a, b, tries, timer] {
        // Compares the pointers before using them: after a clear() the captured players may
        // already be deleted.
        if (gen != m_generation || serial != m_startSerial || originalPlayer() != a || shrunkPlayer() != b) {
            timer->deleteLater();
            return;
        }
        const bool both = a->ready() && b->ready();
        if (!both && ++*tries <= kReadyTries)
            return;  // wait for the next step
        timer->deleteLater();
        if (!both)
            return;  // one never loaded: both stay paused
        const double end = a->duration();
        // A start in the last 0.2 s, or one that isn't a finite number, goes to the beginning.
        // With a duration of 4, 3.5 stays, 3.9 becomes 0 and -1 becomes 0.
        const double target = std::isfinite(at) && at < end - 0.2 ? std::max(0.0, at) : 0;
        a->seek(target);
        b->seek(target);
        if (!playing())
            return;  // paused on the same frame
        // One start instant for both, a moment ahead so both seeks can land.
        QTimer::singleShot(kStartLeadMs, this, [this, gen, serial, a, b, target] {
            // Checked again because a pause, a newer start or a clear() can come during the lead
            // time.
            if (gen != m_generation || serial != m_startSerial || !playing() || originalPlayer() != a
                || shrunkPlayer() != b)
                return;
            a->play();
            b->play();
            // From here the expected position is m_clockItem plus the time since m_clockOrigin, so
            // the two are set together.
            m_clockOrigin = clock();
            m_clockItem = target;
            m_clockRunning = true;
            m_stepTimer->start(stepCheckMs);
        });
    };
    connect(timer, &QTimer::timeout, this, attempt);
    timer->start();
    // The first try runs at once, so players that are already loaded don't wait for a timer step.
    attempt();
}

void ComparePreview::stopClock()
{
    m_clockRunning = false;
    if (m_stepTimer)
        m_stepTimer->stop();
}

void ComparePreview::keepInStep()
{
    ComparePlayer* a = originalPlayer();
    ComparePlayer* b = shrunkPlayer();
    if (!m_clockRunning || !playing() || !a || !b)
        return;
    const double now = clock();
    // Started at 1.0 with the clock at 50.0, the pair should be at 3.0 when it reads 52.0. If the
    // original is at 2.5, the clock is set to 2.5 and the shrunk side is measured against that.
    double expected = m_clockItem + (now - m_clockOrigin);
    // The original is what the person judges against: when it stalls or
    // jumps, the clock follows it rather than pushing it around.
    const double original = a->position();
    if (std::abs(original - expected) > kInStepTolerance) {
        m_clockOrigin = now;
        m_clockItem = original;
        expected = original;
    }
    // No seek at or past the shrunk file's end, as it may be a little shorter than the original.
    if (std::abs(b->position() - expected) > kInStepTolerance && expected < b->duration())
        b->seek(expected);
}

void ComparePreview::togglePlaying()
{
    // Flipped first because start() reads it. Without players just the choice changes, and the
    // next start() follows it.
    playing.set(!playing());
    ComparePlayer* a = originalPlayer();
    ComparePlayer* b = shrunkPlayer();
    if (!a || !b)
        return;
    if (playing()) {
        start(a->position());
        return;
    }
    stopClock();
    // Drops a start that is still waiting for its players or its lead time, which could otherwise
    // move them after the pause.
    ++m_startSerial;
    a->pause();
    b->pause();
    // Brings the shrunk side to the original's place, so the paused pictures show the same moment.
    b->seek(a->position());
}

void ComparePreview::clear()
{
    // Raised first, so results and starts still on their way no longer match.
    ++m_generation;
    stopClock();
    for (ComparePlayer* p : {originalPlayer(), shrunkPlayer()}) {
        if (p) {
            // Otherwise an `ended` signal arriving late would call start(0) for the next pair.
            p->disconnect(this);
            p->pause();
            // A player's decoders free hundreds of megabytes as it goes;
            // hand them back once it has gone, off the window's thread.
            connect(p, &QObject::destroyed, [] { (void)QtConcurrent::run([] { platform::releaseFreedMemory(); }); });
            // Deletion waits for the event loop, so the values below are null before the players
            // go.
            p->deleteLater();
        }
    }
    originalPlayer.set(nullptr);
    shrunkPlayer.set(nullptr);
    originalImage.set(nullptr);
    shrunkImage.set(nullptr);
    shrunkBytes.set(std::nullopt);
    sampleSeconds.set(0);
    pixels.set(QSize(0, 0));
    rotation.set(0);
    error.set(std::nullopt);
    working.set(false);
    m_shownID.reset();
    // loadPair() does not set m_sample, so the person's own two files are not touched here.
    removeSample(m_sample);
    m_sample.clear();
}

void ComparePreview::loadPair(const QString& original, const QString& shrunk, bool video)
{
    clear();
    // clear() has just raised the number, so it is read and not raised again.
    const int gen = m_generation;
    working.set(true);
    const QByteArray a = QFile::encodeName(original);
    const QByteArray b = QFile::encodeName(shrunk);
    if (video) {
        auto future = QtConcurrent::run([a] {
            VideoLoad out;
            try {
                // Only the original is probed; its size, turn and length stand for the pair.
                out.pixels = moviePixels(a, &out.duration, &out.rotation);
                if (out.pixels.isEmpty())
                    out.error = Shrinker::Failure::cantRead().message();
            } catch (...) {  // the media module could not be loaded
                out.error = failureText(std::current_exception());
            }
            return out;
        });
        whenFinished(this, future, [this, gen, original, shrunk](const VideoLoad& r) {
            if (gen != m_generation)
                return;
            if (r.error) {
                fail(gen, *r.error);
                return;
            }
            pixels.set(r.pixels);
            rotation.set(r.rotation);
            ComparePlayer* p = nullptr;
            ComparePlayer* q = nullptr;
            try {
                p = makePlayer();
                q = makePlayer();
            } catch (...) {
                delete p;
                fail(gen, failureText(std::current_exception()));
                return;
            }
            // Both or neither: one player alone would be nothing to compare. With no maker
            // installed both are null, and the comparison ends without an error.
            if (p && q) {
                p->open(original, 0, 0);
                q->open(shrunk, 0, 0);
                originalPlayer.set(p);
                shrunkPlayer.set(q);
                loopAtEnd();
                // Begins a third of the way in: a 90 s movie starts at 30 s.
                start(r.duration / 3);
            } else {
                delete p;
                delete q;
            }
            working.set(false);
        });
        return;
    }
    auto future = QtConcurrent::run([a, b] {
        PhotoLoad out;
        QImage first, second;
        try {
            first = picture(a);
            // The second file isn't read when the first failed, since either failure gives the
            // same error.
            second = first.isNull() ? QImage() : picture(b);
        } catch (...) {  // a HEIC photo, and the media module could not be loaded
            out.error = failureText(std::current_exception());
            return out;
        }
        if (first.isNull() || second.isNull()) {
            out.error = Shrinker::Failure::cantRead().message();
            return out;
        }
        out.original = std::make_shared<const QImage>(std::move(first));
        out.shrunk = std::make_shared<const QImage>(std::move(second));
        return out;
    });
    whenFinished(this, future, [this, gen](const PhotoLoad& r) {
        if (gen != m_generation)
            return;
        if (r.error) {
            fail(gen, *r.error);
            return;
        }
        originalImage.set(r.original);
        shrunkImage.set(r.shrunk);
        pixels.set(r.original->size());
        working.set(false);
    });
}

}  // namespace korvane
