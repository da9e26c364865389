#include "model/scan/Admin.h"

#include "model/cleanup/Cleaner.h"
#include "platform/AdminPrompt.h"
#include "platform/DirReader.h"
#include "platform/PrivateFiles.h"
#include "platform/ProcessInfo.h"
#include "platform/Trash.h"
#include "platform/TrashRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace korvane::Admin {

namespace {

QString lastComponent(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// An entry exists at the path, also when it is a (dangling) link.
QString existsTest(const QString& quoted)
{
    return QStringLiteral("{ [ -e %1 ] || [ -L %1 ]; }").arg(quoted);
}

bool entryExists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// "device:inode" of the entry itself (a link is not followed), as
// `stat -c %d:%i` prints it; empty when there is none.
QString entryIdentity(const QString& path)
{
    const platform::PathStat st = platform::statPath(QFile::encodeName(path).toStdString());
    if (!st.ok)
        return {};
    return QString::number(qulonglong(st.dev)) + QLatin1Char(':') + QString::number(qulonglong(st.ino));
}

// The shell words that make the administrator stand in the person's Trash
// "files" folder, after checking it is that very folder (its real path and
// owner): a link put in its place, or swapped in later, cannot aim the run
// elsewhere, and names used afterwards ("./name") are taken inside it.
QString enterTrashFiles(const QString& trashFiles, const QString& nothingDone)
{
    const QString real = QFileInfo(trashFiles).canonicalFilePath();
    if (real.isEmpty())
        throw Failure::failed(QStringLiteral("The Trash folder could not be found."));
    return QStringLiteral("cd -P -- ") + quote(trashFiles) + QStringLiteral(" || exit 1; if [ \"$(pwd -P)\" != ")
           + quote(real) + QStringLiteral(" ] || [ \"$(/usr/bin/stat -c %u .)\" != ")
           + QString::number(platform::realUserId()) + QStringLiteral(" ]; then echo ") + quote(nothingDone)
           + QStringLiteral(" >&2; exit 1; fi; ");
}

// One move as the administrator that treats `to` as a plain name (never
// entering a folder or following a link there) and never replaces anything
// (GNU mv -T -n renames with RENAME_NOREPLACE). It counts only when `from`
// is gone and `to` is the same entry `from` was (device and inode); prints
// `okLine` with that identity appended, else `failLine`.
QString confirmedMove(const QString& from, const QString& to, const QString& okLine, const QString& failLine)
{
    return QStringLiteral("if id=$(/usr/bin/stat -c %d:%i -- ") + from + QStringLiteral(") && /bin/mv -T -n -- ")
           + from + QLatin1Char(' ') + to + QStringLiteral(" && [ \"$(/usr/bin/stat -c %d:%i -- ") + to
           + QStringLiteral(" 2>/dev/null)\" = \"$id\" ] && ! ") + existsTest(from) + QStringLiteral("; then echo ")
           + okLine + QStringLiteral("\"$id\"; else echo ") + failLine + QStringLiteral("; fi");
}

}  // namespace

Failure::Failure(Kind kind, const QString& text)
    : m_kind(kind), m_text(text), m_what(description().toUtf8())
{
}

QString Failure::description() const
{
    return m_kind == Kind::Cancelled ? QStringLiteral("You cancelled the password prompt.") : m_text;
}

QString quote(const QString& text)
{
    QString inner = text;
    inner.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

QString run(const QString& command)
{
    const platform::AdminPromptRun result = platform::runWithAdminPrompt(command);
    if (!result.started)
        throw Failure::failed(result.startError);
    if (result.dismissed)
        throw Failure::cancelled();
    if (result.exitCode != 0)
        throw Failure::failed(QString::fromUtf8(result.err).trimmed());
    return QString::fromUtf8(result.out);
}

QString logPath()
{
    QString state = QString::fromLocal8Bit(qgetenv("XDG_STATE_HOME"));
    if (state.isEmpty() || !state.startsWith(QLatin1Char('/')))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    const QString folder = state + QStringLiteral("/Korvane");
    QDir().mkpath(folder);
    return folder + QStringLiteral("/admin-scan.log");
}

QByteArray logEntry(const QStringList& lines, const QDateTime& when)
{
    QByteArray entry = "[";
    entry += when.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
    entry += " +0000]\n";
    entry += lines.join(QLatin1Char('\n')).toUtf8();
    entry += "\n\n";
    return entry;
}

void log(const QStringList& lines)
{
    // Never through a link planted at the log's name.
    platform::appendPrivateFile(logPath(), logEntry(lines, QDateTime::currentDateTimeUtc()));
}

QString trashDestination(const QString& source, qint64 stamp, int index)
{
    const QString suffix = index == 0 ? QStringLiteral(" (%1)").arg(stamp)
                                      : QStringLiteral(" (%1-%2)").arg(stamp).arg(index);
    return platform::homeTrashDir() + QStringLiteral("/files/") + lastComponent(source) + suffix;
}

TrashResult trash(const QStringList& sources)
{
    TrashResult result;
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 stamp = now.toSecsSinceEpoch();
    const QString trashBase = platform::homeTrashDir();

    struct Planned {
        QString source;
        QString destination;
    };
    QList<Planned> planned;
    QStringList lines;
    auto fail = [&](const QString& source, const QString& reason) {
        result.failed << source;
        result.reasons.insert(source, reason);
    };
    QSet<QString> seen;
    for (int i = 0; i < sources.size(); ++i) {
        const QString& source = sources[i];
        if (seen.contains(source))
            continue;  // one item, one move
        seen.insert(source);
        const QString name = lastComponent(source);
        if (!source.startsWith(QLatin1Char('/')) || name.isEmpty() || name == QLatin1String("..")
            || name == QLatin1String(".")) {
            fail(source, QStringLiteral("“%1” could not be moved to the Trash.").arg(source));
            continue;
        }
        const QString destination = trashDestination(source, stamp, i);
        QString error;
        // The record goes in first and exclusively: it claims the Trash name
        // for this item and is written by the person, not the administrator.
        if (!platform::reserveTrashRecord(trashBase, QFileInfo(destination).fileName(), source, now, &error)) {
            fail(source, error);
            continue;
        }
        // The move is made inside the checked Trash folder, to a plain name
        // there; the failure or success names the item by its number: a
        // path may hold a newline, which would break a line-based answer.
        const QString index = QString::number(planned.size());
        lines << confirmedMove(quote(source), quote(QStringLiteral("./") + QFileInfo(destination).fileName()),
                               QStringLiteral("MOVED:") + index + QLatin1Char(':'), QStringLiteral("FAILED:") + index);
        planned.append({source, destination});
    }

    if (!planned.isEmpty()) {
        QString output;
        try {
            output = run(enterTrashFiles(trashBase + QStringLiteral("/files"),
                                         QStringLiteral("The Trash folder is not the one expected, so nothing was moved."))
                         + lines.join(QStringLiteral("; ")));
        } catch (...) {
            for (const Planned& p : planned)
                QFile::remove(platform::trashRecordFile(trashBase, QFileInfo(p.destination).fileName()));
            throw;
        }
        // Only an item reported moved counts, and only when the person sees
        // that very entry (device and inode) at the place its record names.
        QHash<int, QString> movedIds;
        const auto outLines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& line : outLines) {
            if (!line.startsWith(QLatin1String("MOVED:")))
                continue;
            const qsizetype colon = line.indexOf(QLatin1Char(':'), 6);
            bool ok = false;
            const int index = line.mid(6, colon - 6).toInt(&ok);
            if (ok && colon > 0 && index >= 0 && index < planned.size())
                movedIds.insert(index, line.mid(colon + 1).trimmed());
        }
        for (int i = 0; i < planned.size(); ++i) {
            const Planned& p = planned[i];
            if (movedIds.contains(i) && !movedIds.value(i).isEmpty() && entryIdentity(p.destination) == movedIds.value(i)) {
                result.destinations.insert(p.source, p.destination);
                continue;
            }
            QFile::remove(platform::trashRecordFile(trashBase, QFileInfo(p.destination).fileName()));
            fail(p.source, QStringLiteral("“%1” could not be moved to the Trash.").arg(lastComponent(p.source)));
        }
        // Keep the failures in input order.
        QStringList ordered;
        for (const QString& s : sources) {
            if (result.failed.contains(s) && !ordered.contains(s))
                ordered << s;
        }
        result.failed = ordered;
    }
    return result;
}

void putBack(const QString& trashPath, const QString& formerPath)
{
    const QString name = lastComponent(formerPath);
    const auto refused = [&name](const QString& why) {
        return Failure::failed(QStringLiteral("“%1” could not be put back: %2").arg(name, why));
    };
    // A history entry is data: everything is checked before the password is
    // asked for. The item must lie directly in the person's Trash, and its
    // place must be one the administrator may write to.
    const QString trashFiles = platform::homeTrashDir() + QStringLiteral("/files");
    const QString itemName = trashPath.mid(trashPath.lastIndexOf(QLatin1Char('/')) + 1);
    if (!trashPath.startsWith(trashFiles + QLatin1Char('/')) || itemName.isEmpty() || itemName == QLatin1String(".")
        || itemName == QLatin1String("..") || trashPath != trashFiles + QLatin1Char('/') + itemName)
        throw refused(QStringLiteral("it is not an item of your Trash."));
    if (!formerPath.startsWith(QLatin1Char('/')) || name.isEmpty() || name == QLatin1String(".")
        || name == QLatin1String(".."))
        throw refused(QStringLiteral("its former place is not a full path."));
    if (const auto why = Cleaner::adminBlockedReason(formerPath))
        throw refused(*why);
    // The folder it goes back to, with every link resolved, must pass too.
    const QString parent = formerPath.left(formerPath.lastIndexOf(QLatin1Char('/')));
    const QString realParent = QFileInfo(parent.isEmpty() ? QStringLiteral("/") : parent).canonicalFilePath();
    if (realParent.isEmpty())
        throw refused(QStringLiteral("the folder it goes back to no longer exists."));
    const QString realPlace = (realParent == QLatin1String("/") ? QString() : realParent) + QLatin1Char('/') + name;
    if (const auto why = Cleaner::adminBlockedReason(realPlace))
        throw refused(*why);
    const QString before = entryIdentity(trashPath);
    if (before.isEmpty())
        throw refused(QStringLiteral("it is no longer in the Trash."));

    const QString item = quote(QStringLiteral("./") + itemName);
    const QString command =
        enterTrashFiles(trashFiles, QStringLiteral("The Trash folder is not the one expected, so nothing was moved."))
        + QStringLiteral("if ") + existsTest(quote(realPlace)) + QStringLiteral("; then echo PUTBACK:TAKEN; exit 0; fi; ")
        + confirmedMove(item, quote(realPlace), QStringLiteral("PUTBACK:MOVED:"), QStringLiteral("PUTBACK:STUCK"));
    const QString output = run(command);
    if (output.contains(QLatin1String("PUTBACK:TAKEN")))
        throw refused(QStringLiteral("an item with that name is already in its former place."));
    // The administrator saw the very item (the entry we saw in the Trash) at
    // its place; this side confirms it too where it may look (a locked folder
    // hides it), and that the Trash no longer holds it.
    const QString seen = entryIdentity(realPlace);
    const QStringList answer = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!answer.contains(QStringLiteral("PUTBACK:MOVED:") + before) || (!seen.isEmpty() && seen != before)
        || entryExists(trashPath))
        throw Failure::failed(QStringLiteral("“%1” could not be put back.").arg(name));
    if (const auto record = platform::trashInfoPath(trashPath))
        QFile::remove(*record);
}

void deleteFromTrash(const QStringList& paths)
{
    const QString trashBase = platform::homeTrashDir();
    const QString trashFiles = trashBase + QStringLiteral("/files");
    QStringList names;
    for (const QString& path : paths) {
        const int slash = path.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            continue;
        const QString parent = path.left(slash);
        const QString name = path.mid(slash + 1);
        if (parent != trashFiles || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        if (!names.contains(name))
            names << name;
    }
    if (names.isEmpty())
        return;

    // The administrator removes by name inside the folder it stands in, after
    // checking that this folder is the person's own Trash: a link put in the
    // Trash folder's place, or swapped in later, cannot aim it elsewhere.
    QStringList words;
    for (const QString& name : names)
        words << quote(QStringLiteral("./") + name);
    const QString list = words.join(QLatin1Char(' '));
    const QString command =
        enterTrashFiles(trashFiles, QStringLiteral("The Trash folder is not the one expected, so nothing was deleted."))
        + QStringLiteral("for n in ") + list
        + QStringLiteral("; do [ -L \"$n\" ] || /usr/bin/chattr -R -i -a -- \"$n\" 2>/dev/null; done; /bin/rm -rf -- ")
        + list;
    run(command);
    for (const QString& name : names) {
        if (!entryExists(trashFiles + QLatin1Char('/') + name))
            QFile::remove(platform::trashRecordFile(trashBase, name));
    }
}

}  // namespace korvane::Admin
