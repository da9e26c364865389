#include "model/shrink/ShrinkInPlace.h"

#include "model/shrink/ShrinkAudio.h"
#include "model/shrink/ShrinkFinder.h"
#include "model/shrink/ShrinkPhoto.h"
#include "model/shrink/ShrinkVideo.h"
#include "platform/FileSwap.h"
#include "platform/NoReplaceMove.h"
#include "platform/PermanentDelete.h"
#include "platform/Trash.h"

#include <QFile>
#include <QUuid>

namespace korvane::Shrinker {

namespace {
QString shownName(const QByteArray& path)
{
    return QFile::decodeName(path.mid(path.lastIndexOf('/') + 1));
}

// The name without its extension, as bytes (clip of clip.mov).
QByteArray baseOf(const QByteArray& fileName)
{
    const qsizetype dot = fileName.lastIndexOf('.');
    return dot > 0 && dot < fileName.size() - 1 ? fileName.left(dot) : fileName;
}

QString newExtensionFor(const QByteArray& path, const ShrinkSettings& s)
{
    const QString ext = ShrinkFinder::extensionOf(shownName(path));
    if (ShrinkFinder::photoExts().contains(ext) && s.photo.asHEIC)
        return QStringLiteral("heic");
    if (ShrinkFinder::audioExts().contains(ext) && s.audio.asM4A)
        return QStringLiteral("m4a");
    return ext;
}

void removeQuietly(const QByteArray& path)
{
    platform::removeEntryNoFollow(path.toStdString());
}

// The encoders by kind.
void encodeSmaller(const QByteArray& path, const QByteArray& copy, const ShrinkSettings& s,
                   const std::atomic<bool>* cancel)
{
    const QString ext = ShrinkFinder::extensionOf(shownName(path));
    if (ShrinkFinder::photoExts().contains(ext)) {
        savePhoto(path, copy, s.photo);
        return;
    }
    if (ShrinkFinder::audioExts().contains(ext)) {
        if (s.audio.asM4A)
            transcodeAudio(path, copy, s.audio.format, cancel);
        else
            resaveAudio(path, copy, ext != QLatin1String("wav"), s.audio, cancel);
        return;
    }
    const VideoFileType type = ext == QLatin1String("mp4") ? VideoFileType::Mpeg4
        : ext == QLatin1String("m4v")                      ? VideoFileType::M4v
                                                           : VideoFileType::QuickTime;
    try {
        transcodeVideo(path, copy, type, s.video, std::nullopt, cancel);
    } catch (const Failure&) {
        throw;
    } catch (const std::exception& e) {
        throw Failure::exportFailed(QString::fromLocal8Bit(e.what()));
    }
}

void reach(const ShrinkHooks& hooks, SwapStep step)
{
    if (hooks.reached)
        hooks.reached(step);
}

// The original went to the Trash but the swap failed: bring it back.
// Returns false when it could not, leaving it in the Trash.
bool putBack(const QString& trashPath, const QByteArray& path)
{
    const auto moved = platform::moveNoReplace(trashPath, QFile::decodeName(path));
    if (!moved.ok)
        return false;
    platform::forgetTrashRecord(trashPath);
    return true;
}

// A second name of the original in the Trash is no longer needed.
void dropTrashLink(const QString& trashPath)
{
    if (platform::removeEntryNoFollow(QFile::encodeName(trashPath).toStdString()))
        platform::forgetTrashRecord(trashPath);
}

QString sentence(const QString& systemText)
{
    return systemText.endsWith(QLatin1Char('.')) ? systemText : systemText + QLatin1Char('.');
}
}  // namespace

QByteArray hiddenCopyName(const QByteArray& fileName, const QString& newExtension)
{
    const QByteArray id = QUuid::createUuid().toString(QUuid::WithoutBraces).left(6).toUpper().toLatin1();
    return ".korvane-" + id + '-' + baseOf(fileName) + '.' + QFile::encodeName(newExtension);
}

QByteArray finalPath(const QByteArray& path, const ShrinkSettings& settings)
{
    const QString ext = ShrinkFinder::extensionOf(shownName(path));
    const QString newExt = newExtensionFor(path, settings);
    if (newExt == ext)
        return path;
    const qsizetype slash = path.lastIndexOf('/');
    return path.left(slash + 1) + baseOf(path.mid(slash + 1)) + '.' + QFile::encodeName(newExt);
}

QByteArray makeSmallerCopy(const QByteArray& path, const ShrinkSettings& settings, const std::atomic<bool>* cancel,
                           const ShrinkHooks& hooks)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray copy = path.left(slash + 1) + hiddenCopyName(path.mid(slash + 1), newExtensionFor(path, settings));
    try {
        if (hooks.makeCopy)
            hooks.makeCopy(path, copy);
        else
            encodeSmaller(path, copy, settings, cancel);
        const QString ext = ShrinkFinder::extensionOf(shownName(path));
        if (!ShrinkFinder::photoExts().contains(ext) && !hooks.makeCopy)
            sameLength(path, copy);  // removes the copy on a mismatch
    } catch (...) {
        removeQuietly(copy);
        throw;
    }
    return copy;
}

ShrinkResult shrink(const QByteArray& path, const ShrinkSettings& settings, const std::atomic<bool>* cancel,
                    const ShrinkHooks& hooks)
{
    // No file system here keeps online-only placeholders, so there is no
    // dataless state to refuse.
    const auto original = platform::fileState(path);
    if (!original || !original->regular)
        throw Failure::cantRead();
    const QByteArray copy = makeSmallerCopy(path, settings, cancel, hooks);
    reach(hooks, SwapStep::CopyMade);
    const auto fail = [&](const Failure& f) -> Failure {
        removeQuietly(copy);
        return f;
    };

    const int64_t oldSize = original ? original->allocated : 0;
    const auto made = platform::fileState(copy);
    const int64_t newSize = made ? made->allocated : 0;
    if (newSize <= 0 || !(double(oldSize) * 0.9 > double(newSize)))
        throw fail(Failure::noGain());

    platform::carryTimesAndMode(*original, copy);
    if (!platform::syncFileAndFolder(copy))
        throw fail(Failure::exportFailed(QStringLiteral("The new copy couldn't be saved safely.")));
    reach(hooks, SwapStep::CopyDurable);

    const QByteArray dest = finalPath(path, settings);
    const bool renamed = dest != path;
    if (renamed && platform::existsNoFollow(QFile::decodeName(dest)))
        throw fail(Failure::exportFailed(QStringLiteral("A file named %1 is already there.").arg(shownName(dest))));
    const ShrinkResult done{QFile::decodeName(dest), std::nullopt, oldSize - newSize};
    const QString pathText = QFile::decodeName(path);

    // 1. A second name in the Trash: the original is whole in both places.
    const auto linked = (!hooks.allowHardLink || hooks.allowHardLink()) ? platform::linkIntoTrash(pathText)
                                                                         : platform::TrashMove{};
    if (linked.ok) {
        reach(hooks, SwapStep::OriginalInTrash);
        const auto swapped = renamed ? platform::renameNoReplace(copy, dest)
                                     : platform::replaceIfSame(copy, path, original->id);
        if (!swapped.ok) {
            dropTrashLink(linked.trashPath);
            throw fail(Failure::exportFailed(sentence(swapped.error)));
        }
        reach(hooks, SwapStep::NewInPlace);
        if (renamed) {
            platform::unlinkIfSame(path, original->id);
            reach(hooks, SwapStep::OldNameRemoved);
        }
        return {done.newPath, linked.trashPath, done.saved};
    }

    // 2. No hard links here: move the original, put it back if the copy
    // can't take its place.
    const auto moved = (!hooks.allowTrashMove || hooks.allowTrashMove()) ? platform::moveToTrash(pathText)
                                                                         : platform::TrashMove{};
    if (moved.ok) {
        reach(hooks, SwapStep::OriginalInTrash);
        const auto swapped = platform::renameNoReplace(copy, dest);
        if (!swapped.ok) {
            const bool back = putBack(moved.trashPath, path);
            reach(hooks, SwapStep::PuttingBack);
            QString text = sentence(swapped.error);
            if (!back)
                text += QStringLiteral(" The original is in the Trash as “%1”.").arg(shownName(QFile::encodeName(moved.trashPath)));
            throw fail(Failure::exportFailed(text));
        }
        reach(hooks, SwapStep::NewInPlace);
        return {done.newPath, moved.trashPath, done.saved};
    }

    // 3. Nothing takes the original to a Trash: a copy of it goes there,
    // and its own bytes are rewritten.
    std::optional<QString> kept;
    try {
        kept = trashCopy(path);
    } catch (const Failure& f) {
        throw fail(f);
    }
    reach(hooks, SwapStep::OriginalInTrash);
    const QByteArray keptBytes = QFile::encodeName(*kept);
    const auto restore = [&](const QString& why) -> Failure {
        // The original's bytes go back first; only then is its Trash copy dropped.
        reach(hooks, SwapStep::PuttingBack);
        if (platform::overwriteContents(path, keptBytes).ok) {
            platform::carryTimesAndMode(*original, path);
            dropTrashLink(*kept);
            return fail(Failure::exportFailed(why));
        }
        return fail(Failure::exportFailed(
            why + QStringLiteral(" The original is in the Trash as “%1”.").arg(shownName(keptBytes))));
    };
    if (const auto w = platform::overwriteContents(path, copy); !w.ok)
        throw restore(sentence(w.error));
    platform::carryTimesAndMode(*original, path);
    reach(hooks, SwapStep::NewInPlace);
    if (renamed) {
        if (const auto r = platform::renameNoReplace(path, dest); !r.ok)
            throw restore(sentence(r.error));
    }
    removeQuietly(copy);
    return {done.newPath, kept, done.saved};
}

std::optional<QString> trashCopy(const QByteArray& path)
{
    const auto r = platform::copyIntoHomeTrash(QFile::decodeName(path));
    if (!r.ok)
        throw Failure::exportFailed(r.error);
    return r.trashPath;
}

void overwrite(const QByteArray& target, const QByteArray& source)
{
    if (const auto r = platform::overwriteContents(target, source); !r.ok)
        throw Failure::exportFailed(sentence(r.error));
}

}  // namespace korvane::Shrinker
