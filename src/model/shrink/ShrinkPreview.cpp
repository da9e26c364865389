/*
 * Makes before/after samples by running the real photo and video routines on a fresh file name in
 * a private folder. Each sample call picks its name first, lets the encoder write there, and on
 * the failures it catches removes the partial file before throwing on. The caller owns a returned
 * sample; tidyPreviews clears the whole folder.
 */
#include "model/shrink/ShrinkPreview.h"

#include "model/shrink/ShrinkFailure.h"
#include "model/shrink/ShrinkFinder.h"
#include "model/shrink/ShrinkPhoto.h"
#include "platform/AppPaths.h"
#include "platform/MediaProbe.h"
#include "platform/PermanentDelete.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <algorithm>
#include <cmath>

namespace korvane::Shrinker {

namespace {
// A new, not yet existing file in the samples' folder.
QByteArray previewFile(const QString& ext)
{
    // The folder is made again on each call if needed, so samples can still be written after
    // tidyPreviews has removed it.
    const QString dir = previewDir();
    if (dir.isEmpty() || !QDir().mkpath(dir))
        throw Failure::exportFailed(QStringLiteral("Korvane couldn't make a folder for the preview."));
    return QFile::encodeName(dir + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                             QLatin1Char('.') + ext);
}

// Rounds to the nearest 1/600 s: 1.0004 s is 600.24 steps, so 600 steps, or exactly 1 s.
double toSixHundredths(double seconds)
{
    return std::round(seconds * 600.0) / 600.0;
}
}  // namespace

QString previewDir()
{
    // Worked out once per process; an empty answer is kept as well.
    static const QString dir = [] {
        const QString base = AppPaths::privateTempDir();
        return base.isEmpty() ? QString() : base + QStringLiteral("/Korvane-preview");
    }();
    return dir;
}

void tidyPreviews()
{
    const QString dir = previewDir();
    if (!dir.isEmpty())
        platform::removeTree(QFile::encodeName(dir).toStdString());
}

QByteArray previewPhoto(const QByteArray& path, const PhotoShrinkSettings& settings)
{
    const QString name = QFile::decodeName(path.mid(path.lastIndexOf('/') + 1));  // text only: its extension
    const QByteArray out = previewFile(settings.asHEIC ? QStringLiteral("heic") : ShrinkFinder::extensionOf(name));
    try {
        savePhoto(path, out, settings);
    } catch (...) {
        platform::removeEntryNoFollow(out.toStdString());
        throw;
    }
    return out;
}

SampleRange sampleRange(double duration, double seconds)
{
    // With 10 s asked for, a 30 s video gives 10 to 20. A 12 s video starts at 2 rather than 4, so
    // the sample ends with the video, and a 4 s video is taken whole from 0.
    const double len = std::min(duration, seconds);
    const double start = std::max(0.0, std::min(duration - len, duration / 3));
    return {toSixHundredths(start), toSixHundredths(len)};
}

VideoSample previewVideo(const QByteArray& path, const VideoShrinkSettings& settings, double seconds,
                         const std::atomic<bool>* cancel)
{
    const auto facts = platform::probeMedia(path, platform::MediaContainer::Movie);
    // The video's own length: a file's duration also counts a late start
    // (a stretch cut from a longer recording keeps its old clock).
    double d = facts ? facts->durationSeconds : 0;
    if (facts && facts->video && facts->video->seconds > 0)
        d = facts->video->seconds;
    // Written as a negation so that NaN is refused along with 0 and negative lengths.
    if (!(d > 0))
        throw Failure::cantRead();
    const SampleRange range = sampleRange(d, seconds);
    const QByteArray out = previewFile(QStringLiteral("mov"));
    try {
        transcodeVideo(path, out, VideoFileType::QuickTime, settings, range, cancel);
    } catch (const Failure&) {
        platform::removeEntryNoFollow(out.toStdString());
        throw;
    } catch (const std::exception& e) {
        // Other standard exceptions are turned into a Failure, the one type callers expect; a
        // Failure passes through the handler above unchanged.
        platform::removeEntryNoFollow(out.toStdString());
        throw Failure::exportFailed(QString::fromLocal8Bit(e.what()));
    }
    return {out, range};
}

}  // namespace korvane::Shrinker
