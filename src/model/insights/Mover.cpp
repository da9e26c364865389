/*
 * Moves one item into an archive folder on a drive or in a cloud folder and words the result for
 * the person. move() runs its refusals first, then creates the target's parent folders, picks a
 * free name, moves, and leaves a link if asked. Each failure comes back as an Outcome with a
 * message and no target. Paths stay raw bytes for the file operations and are decoded for messages
 * and comparisons, since a file name need not be valid text.
 */
#include "model/insights/Mover.h"

#include "model/scan/Fmt.h"
#include "platform/ArchiveMove.h"
#include "platform/NoReplaceMove.h"
#include "platform/PermanentDelete.h"

#include <QDateTime>
#include <QFile>

namespace korvane::Mover {

namespace {

QString moverDisplayName(const QByteArray& path)
{
    return QFile::decodeName(path.mid(path.lastIndexOf('/') + 1));
}

QString moverSystemFailure(const QByteArray& item, const QString& why)
{
    return QStringLiteral("Couldn't move “") + moverDisplayName(item) + QStringLiteral("”: ") + why;
}

// "<stem> (moved 2026-12-16).<ext>" beside the taken target.
QByteArray moverDatedTarget(const QByteArray& target, const QDate& day)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray dir = target.left(slash + 1);
    const QByteArray name = target.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf('.');
    // A leading or trailing dot starts no extension, so ".bashrc" and "notes." get the date at the
    // end. "a.tar.gz" splits at its last dot and becomes "a.tar (moved 2026-12-16).gz".
    const bool hasExt = dot > 0 && dot + 1 < name.size();
    const QByteArray stem = hasExt ? name.left(dot) : name;
    const QByteArray dated = stem + " (moved " + day.toString(Qt::ISODate).toUtf8() + ")";
    return dir + dated + (hasExt ? name.mid(dot) : QByteArray());
}

Outcome moverRefusal(const QString& why)
{
    return {std::nullopt, why, {}};
}

}  // namespace

// Keeps the item's place below the home folder: "Pictures/2019" in the home folder lands at
// "Pictures/2019" inside the archive folder. An item from elsewhere keeps just its last name, so
// two of these with equal names compete for one target.
QByteArray archiveTarget(const QByteArray& item, const Destination& to)
{
    const QByteArray home = QFile::encodeName(Fmt::home()) + '/';
    const QByteArray relative = item.startsWith(home) ? item.mid(home.size()) : item.mid(item.lastIndexOf('/') + 1);
    return QFile::encodeName(to.url) + '/' + QFile::encodeName(kArchiveName) + '/' + relative;
}

Outcome move(const QByteArray& item, int64_t size, const Destination& to, bool leaveLink, const Options& options,
             const FileIdentity& identity)
{
    const QString path = QFile::decodeName(item);
    if (path == Fmt::home())
        return moverRefusal(moverSystemFailure(item, QStringLiteral("it is your home folder.")));
    if (platform::isMountPoint(item))
        return moverRefusal(moverSystemFailure(item, QStringLiteral("it is a drive of its own.")));
    if (options.refusal) {
        if (const auto why = options.refusal(path))
            return moverRefusal(*why);
    }
    if (to.kind == Destination::Kind::Drive) {
        // The figure is read again for every item: the items before it used
        // some of the room the listing saw.
        const std::optional<int64_t> free = options.freeSpace ? options.freeSpace(to.url) : to.free;
        // An unknown figure lets the move go ahead. Otherwise the margin has to fit as well;
        // having exactly size plus margin free is enough.
        if (free && *free < size + kRoomMargin)
            return moverRefusal(QStringLiteral("Not enough room on ") + to.name + QLatin1Char('.'));
    }
    QByteArray target = archiveTarget(item, to);
    const platform::ArchiveMoveResult folders = platform::makeFolders(target.left(target.lastIndexOf('/')));
    if (!folders.ok)
        return moverRefusal(folders.error);
    // Links aren't followed, so even a link pointing nowhere counts as a taken name.
    if (platform::existsNoFollow(target.toStdString())) {
        const QDate day = options.todayUtc.isValid() ? options.todayUtc : QDateTime::currentDateTimeUtc().date();
        target = moverDatedTarget(target, day);  // tried once; a taken dated name fails below
    }
    // The device and inode go along with the path, so the item is named by its identity as well as
    // by its location.
    const platform::ArchiveMoveResult moved = platform::moveItem(item, {identity.device, identity.inode}, target);
    if (!moved.ok)
        return moverRefusal(moverSystemFailure(item, moved.error));
    if (leaveLink)
        platform::makeLink(item, target);  // the move stands without a link when this fails
    // The target is returned twice, decoded for display and as raw bytes, because decoding may not
    // be reversible.
    return {QFile::decodeName(target), {}, target};
}

// Words the result. For a cloud target, bytes still waiting for upload are added to the total and
// explained in the note: 3 GB freed and 2 GB waiting show as 5 GB. With nothing waiting, a cloud
// move gets no note unless a link was left.
Summary summary(const Destination& to, int64_t freedNow, int64_t waiting, bool leaveLink)
{
    Summary s;
    s.freed = freedNow;
    const bool cloud = to.kind == Destination::Kind::Cloud;
    if (cloud && waiting > 0) {
        s.headline = QStringLiteral("moved to ") + to.name;
        s.freed = freedNow + waiting;
        s.note = QStringLiteral("It's in “Korvane Archive” in ") + to.name
            + QStringLiteral(". The space here is freed as soon as it's uploaded; keep Korvane open or check back later.");
    } else if (!cloud) {
        s.note = QStringLiteral("It's in “Korvane Archive” on ") + to.name + QLatin1Char('.');
    }
    if (leaveLink) {
        const QString link = QStringLiteral("A link stays in the old place, so apps still find it")
            + (cloud ? QStringLiteral(".") : QStringLiteral(" while ") + to.name + QStringLiteral(" is connected."));
        // The note may still be unset here, in which case the link sentence stands alone.
        s.note = s.note ? *s.note + QLatin1Char(' ') + link : link;
    }
    return s;
}

QString jobTitle(int count, const Destination& to)
{
    return QStringLiteral("Moving ") + QString::number(count) + (count == 1 ? QStringLiteral(" item") : QStringLiteral(" items"))
        + QStringLiteral(" to ") + to.name;
}

QString itemStatus(const QString& name, const Destination& to)
{
    return QStringLiteral("Moving ") + name + QStringLiteral(" to ") + to.name + QStringLiteral("…");
}

}  // namespace korvane::Mover
