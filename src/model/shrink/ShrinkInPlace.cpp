#include "model/shrink/ShrinkInPlace.h"

#include "model/shrink/ShrinkAudio.h"
#include "model/shrink/ShrinkFinder.h"
#include "model/shrink/ShrinkPhoto.h"
#include "model/shrink/ShrinkVideo.h"
#include "model/trash/HistoryJournal.h"
#include "platform/CloneMerge.h"
#include "platform/CompressInPlace.h"
#include "platform/FileSwap.h"
#include "platform/NoReplaceMove.h"
#include "platform/PermanentDelete.h"
#include "platform/Trash.h"

#include <QFile>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace korvane::Shrinker {

namespace {
QString shownName(const QByteArray& path)
{
    return QFile::decodeName(path.mid(path.lastIndexOf('/') + 1));  // text only: shown, and its extension
}

platform::ItemIdentity itemIdentity(const platform::FileIdentity& id)
{
    return {id.device, id.inode};
}

FileMark markOf(const platform::FileState& s)
{
    return {s.id.device, s.id.inode, s.length, s.mtimeSec, s.mtimeNsec};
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

// A second name of the original (or its copy) in the Trash is no longer needed.
void dropTrashLink(const QString& trashPath)
{
    const QByteArray bytes = QFile::encodeName(trashPath);
    if (platform::removeEntryNoFollow(bytes.toStdString()))
        platform::forgetTrashRecord(bytes);
}

QString sentence(const QString& systemText)
{
    return systemText.endsWith(QLatin1Char('.')) ? systemText : systemText + QLatin1Char('.');
}

// One swap of a file by its smaller copy, with its record: the intent goes
// to the history's journal before anything moves (HistoryJournal), where the
// original went once it is in the Trash, and the finished entry (or that it
// was dropped) at the end, so a kill at any step is settled at the next start.
struct ShrinkSwap {
    const QByteArray& path;
    const QByteArray& dest;
    const QByteArray& copy;
    const platform::FileState& original;
    platform::FileIdentity made;
    FileMark madeMark;  // the new file as it is once durable
    const ShrinkHooks& hooks;
    std::function<Failure(const Failure&)> fail;
    HistoryEntry draft;

    void begin(int64_t saved)
    {
        const QString shownPath = QFile::decodeName(path);  // text only: shown and recorded beside the bytes
        const QString shownDest = QFile::decodeName(dest);  // text only: shown and recorded beside the bytes
        draft = HistoryEntry::make(shownName(path), shownPath, saved, HistoryEntry::Kind::Shrunk, std::nullopt, false,
                                   shownDest);
        draft.replacementBytes = dest;
        // Not on record, not swapped: a full disk stops the shrink here.
        if (!HistoryJournal::recordIntent(
                draft, {SwapSettle::Swap::Kind::Shrink, path, dest, copy, markOf(original), madeMark}))
            throw fail(Failure::exportFailed(HistoryJournal::diskFullSentence()));
    }
    void placed(const QString& trashPath)
    {
        // What lies there now: the original itself (a second name, or moved
        // there), or its copy. A later start acts on it only while it is that file.
        const auto there = platform::fileState(QFile::encodeName(trashPath));
        HistoryJournal::recordPlaced(draft.id, trashPath, there ? markOf(*there) : FileMark{});
        reach(hooks, SwapStep::OriginalInTrash);
    }
    Failure dropped(const Failure& f)
    {
        HistoryJournal::recordDropped(draft.id);
        return fail(f);
    }
    ShrinkResult finished(std::optional<QString> trashed)
    {
        ShrinkResult r;
        r.newPath = draft.replacement.value_or(QString());
        r.newPathBytes = dest;
        r.trashed = std::move(trashed);
        r.saved = draft.size;
        if (const auto now = platform::fileState(dest))
            r.replacement = markOf(*now);
        r.recordId = draft.id;
        HistoryEntry e = draft;
        e.trashPath = r.trashed;
        e.replacementMark = r.replacement;
        HistoryJournal::recordFinished(e);
        return r;
    }
    platform::SwapOutcome exchange() const
    {
        if (hooks.allowExchange && !hooks.allowExchange())
            return {false, EINVAL, QString::fromLocal8Bit(std::strerror(EINVAL))};
        return platform::exchangeIfSame(copy, path, original.id);
    }
    // Where hard links are refused: the new file takes the path (an
    // exchange, or its new name beside the original), and only then the
    // original goes to the Trash, recorded under its own path. The path
    // holds the whole original or the whole new file at every instant. When
    // the Trash takes nothing, the first step is undone and nothing is
    // returned.
    std::optional<QString> newFirst()
    {
        const platform::ItemIdentity id{original.id.device, original.id.inode};
        if (dest != path) {
            if (!platform::renameNoReplace(copy, dest).ok)
                return std::nullopt;
            reach(hooks, SwapStep::NewInPlace);
            const auto moved = platform::moveToTrash(path, id);
            if (moved.ok) {
                placed(moved.trashPath);
                return moved.trashPath;
            }
            platform::renameNoReplace(dest, copy);
            reach(hooks, SwapStep::PuttingBack);
            return std::nullopt;
        }
        // Held while the original stands under the twin's name, so no sweep
        // (of this process or another) takes it for a leftover.
        const platform::WorkingCopyLock held = platform::lockWorkingCopy(path);
        if (!held.held() || !exchange().ok)
            return std::nullopt;
        reach(hooks, SwapStep::NewInPlace);
        const auto moved = platform::moveToTrashAs(copy, id, path);
        if (moved.ok) {
            placed(moved.trashPath);
            return moved.trashPath;
        }
        platform::exchangeIfSame(copy, path, made);
        reach(hooks, SwapStep::PuttingBack);
        return std::nullopt;
    }
};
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

bool isHiddenCopyName(const QByteArray& fileName)
{
    static constexpr qsizetype kIdEnd = 9 + 6;  // ".korvane-" and six digits
    if (!fileName.startsWith(".korvane-") || fileName.size() <= kIdEnd + 1 || fileName.at(kIdEnd) != '-')
        return false;
    for (qsizetype i = 9; i < kIdEnd; ++i) {
        const char c = fileName.at(i);
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

bool isKorvaneCopyName(const QByteArray& fileName)
{
    const auto twin = [&](const char* prefix, qsizetype length) {
        const QByteArray p(prefix);
        if (!fileName.startsWith(p) || fileName.size() != p.size() + length)
            return false;
        return std::all_of(fileName.begin() + p.size(), fileName.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || c == '-';
        });
    };
    return isHiddenCopyName(fileName) || twin(platform::kMergeTwinPrefix, 36)
        || twin(platform::kCompressTwinPrefix, platform::kCompressTwinSuffix);
}

int sweepLeftoverCopiesOnce(const QByteArray& folder)
{
    static std::mutex lock;
    static QSet<QByteArray> swept;
    {
        std::lock_guard hold(lock);
        if (swept.contains(folder))
            return 0;
        swept.insert(folder);
    }
    // A killed run's swaps first: an original it left under a twin's name
    // goes to the Trash (or back) before any twin here is removed.
    HistoryJournal::mergeOrphans();
    return platform::sweepLeftoverCopies(folder, isKorvaneCopyName);
}

ShrinkResult shrink(const QByteArray& path, const ShrinkSettings& settings, const std::atomic<bool>* cancel,
                    const ShrinkHooks& hooks)
{
    // Every later step checks that the file is still this one.
    const auto original = platform::fileState(path);
    if (!original || !original->regular)
        throw Failure::cantRead();
    const qsizetype slash = path.lastIndexOf('/');
    sweepLeftoverCopiesOnce(slash <= 0 ? QByteArray("/") : path.left(slash));
    const QByteArray copy = makeSmallerCopy(path, settings, cancel, hooks);
    // Held until the copy has taken the original's place or is gone, so a
    // sweep (of this run or another) never takes it for a leftover.
    const platform::WorkingCopyLock held = platform::lockWorkingCopy(copy);
    reach(hooks, SwapStep::CopyMade);
    const auto fail = [&](const Failure& f) -> Failure {
        removeQuietly(copy);
        return f;
    };
    if (!held.held())
        throw fail(Failure::exportFailed(QStringLiteral("The new copy couldn't be saved safely.")));
    // The copy was made from what stood at the path; it replaces the
    // original only when that is still the very file first seen, unchanged.
    if (const auto now = platform::fileState(path);
        !now || !now->regular || !(markOf(*now) == markOf(*original)))
        throw fail(Failure::exportFailed(QStringLiteral("It changed while it was being shrunk, so it was left as it was.")));

    const int64_t oldSize = original->allocated;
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
    if (renamed && platform::fileState(dest).has_value())
        throw fail(Failure::exportFailed(QStringLiteral("A file named %1 is already there.").arg(shownName(dest))));
    // The twin as it stands now (its times carried over), which a later
    // start will look for.
    const auto durable = platform::fileState(copy);
    if (!durable || !durable->regular || !(durable->id == made->id))
        throw fail(Failure::exportFailed(QStringLiteral("The new copy couldn't be saved safely.")));
    ShrinkSwap swap{path, dest, copy, *original, made->id, markOf(*durable), hooks, fail, {}};
    swap.begin(oldSize - newSize);
    const platform::ItemIdentity id = itemIdentity(original->id);

    // 1. A second name in the Trash: the original is whole in both places.
    const auto linked = (!hooks.allowHardLink || hooks.allowHardLink()) ? platform::linkIntoTrash(path, id)
                                                                         : platform::TrashMove{};
    if (linked.ok) {
        swap.placed(linked.trashPath);
        const auto swapped = renamed ? platform::renameNoReplace(copy, dest)
                                     : platform::replaceIfSame(copy, path, original->id);
        if (!swapped.ok) {
            dropTrashLink(linked.trashPath);
            throw swap.dropped(Failure::exportFailed(sentence(swapped.error)));
        }
        reach(hooks, SwapStep::NewInPlace);
        if (renamed) {
            platform::unlinkIfSame(path, original->id);
            reach(hooks, SwapStep::OldNameRemoved);
        }
        return swap.finished(linked.trashPath);
    }

    // 2. No hard links here: the new file takes the name first, then the
    // original goes to the Trash.
    if (!hooks.allowTrashMove || hooks.allowTrashMove()) {
        if (auto moved = swap.newFirst())
            return swap.finished(*moved);
    }

    // 3. Nothing takes the original to a Trash: a durable copy of it goes to
    // the home Trash, then the twin takes its name in one step.
    std::optional<QString> kept;
    try {
        kept = trashCopy(path, original->id);
    } catch (const Failure& f) {
        throw swap.dropped(f);
    }
    swap.placed(*kept);
    const auto undo = [&](const platform::SwapOutcome& w) -> Failure {
        // The original never left its path: its Trash copy is not needed.
        reach(hooks, SwapStep::PuttingBack);
        dropTrashLink(*kept);
        const bool noExchange = w.errorCode == EINVAL || w.errorCode == EOPNOTSUPP || w.errorCode == ENOSYS;
        return swap.dropped(Failure::exportFailed(
            noExchange ? QStringLiteral("This drive can't swap the two files in one step, so the original was left as it was.")
                       : sentence(w.error)));
    };
    if (renamed) {
        if (const auto r = platform::renameNoReplace(copy, dest); !r.ok)
            throw undo(r);
        reach(hooks, SwapStep::NewInPlace);
        platform::unlinkIfSame(path, original->id);
        reach(hooks, SwapStep::OldNameRemoved);
        return swap.finished(kept);
    }
    const auto x = swap.exchange();
    if (!x.ok)
        throw undo(x);
    reach(hooks, SwapStep::NewInPlace);
    // The twin's name now holds the original, whose copy is in the Trash.
    platform::unlinkIfSame(copy, original->id);
    reach(hooks, SwapStep::OldNameRemoved);
    return swap.finished(kept);
}

std::optional<QString> trashCopy(const QByteArray& path, const platform::FileIdentity& expected)
{
    const auto r = platform::copyIntoHomeTrash(path, itemIdentity(expected));
    if (!r.ok)
        throw Failure::exportFailed(r.error);
    return r.trashPath;
}

}  // namespace korvane::Shrinker
