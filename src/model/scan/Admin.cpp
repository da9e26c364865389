#include "model/scan/Admin.h"

#include "model/cleanup/Cleaner.h"
#include "platform/AdminPrompt.h"
#include "platform/AppPaths.h"
#include "platform/DirReader.h"
#include "platform/NoReplaceMove.h"
#include "platform/PermanentDelete.h"
#include "platform/PrivateFiles.h"
#include "platform/ProcessInfo.h"
#include "platform/RealPath.h"
#include "platform/Trash.h"
#include "platform/TrashRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUuid>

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
    // A real name that text can't keep never matches what the shell finds.
    const QString real = QFileInfo(trashFiles).canonicalFilePath();  // text only: compared
    if (real.isEmpty())
        throw Failure::failed(QStringLiteral("The Trash folder could not be found."));
    return QStringLiteral("cd -P -- ") + quote(trashFiles) + QStringLiteral(" || exit 1; if [ \"$(pwd -P)\" != ")
           + quote(real) + QStringLiteral(" ] || [ \"$(/usr/bin/stat -c %u .)\" != ")
           + QString::number(platform::realUserId()) + QStringLiteral(" ]; then echo ") + quote(nothingDone)
           + QStringLiteral(" >&2; exit 1; fi; ");
}

// Defined first in every command that names items: `k_bytes ESCAPES` sets
// k_p to exactly the bytes the escapes spell (a trailing newline included),
// so no name is ever decoded to text and encoded again on its way.
const QString kBytesFunction = QStringLiteral("k_bytes() { k_p=$(printf \"$1\"x); k_p=${k_p%x}; }; ");

// The words that set k_p to `bytes`.
QString setBytes(const QByteArray& bytes)
{
    return QStringLiteral("k_bytes ") + quote(octalEscapes(bytes)) + QStringLiteral("; ");
}

bool isExactText(const QByteArray& bytes)
{
    // A NUL ends a name for the system: text would name what comes before it.
    if (bytes.contains('\0'))
        return false;
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

// The identity an item must still have, as `stat -c %d:%i` prints it; empty
// when none is known.
QString identityText(const platform::ItemIdentity& id)
{
    if (!id.known() || id.device == 0)
        return {};
    return QString::number(qulonglong(id.device)) + QLatin1Char(':') + QString::number(qulonglong(id.inode));
}

// The item's identity as listed or, when it was listed without one, the
// entry the person's side finds at its exact name now (a link not followed).
platform::ItemIdentity knownIdentity(const Item& item)
{
    if (item.identity.known() && item.identity.device != 0)
        return item.identity;
    const platform::PathStat st = platform::statPath(item.path.toStdString());
    return st.ok ? platform::ItemIdentity{st.dev, st.ino} : platform::ItemIdentity{};
}

QString leftAloneSentence(const QString& name)
{
    return QStringLiteral("“%1” was left alone: Korvane couldn't tell it is still the item you chose.").arg(name);
}

// One move as the administrator that treats `to` as a plain name (never
// entering a folder or following a link there) and never replaces anything
// (GNU mv -T -n renames with RENAME_NOREPLACE). It starts only while `from`
// is the entry `expected` names (device and inode, a link not followed) and
// counts only when `from` is gone and `to` is that same entry; prints
// `okLine` with that identity appended, else `failLine`.
QString confirmedMove(const QString& from, const QString& to, const QString& expected, const QString& okLine,
                      const QString& failLine)
{
    return QStringLiteral("if id=$(/usr/bin/stat -c %d:%i -- ") + from + QStringLiteral(") && [ \"$id\" = ")
           + quote(expected) + QStringLiteral(" ] && /bin/mv -T -n -- ") + from + QLatin1Char(' ') + to
           + QStringLiteral(" && [ \"$(/usr/bin/stat -c %d:%i -- ") + to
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

QString octalEscapes(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size() * 4);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += QLatin1Char('\\');
        out += QLatin1Char(char('0' + (b >> 6)));
        out += QLatin1Char(char('0' + ((b >> 3) & 7)));
        out += QLatin1Char(char('0' + (b & 7)));
    }
    return out;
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
        state = AppPaths::home() + QStringLiteral("/.local/state");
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

TrashResult trash(const QList<Item>& sources)
{
    TrashResult result;
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 stamp = now.toSecsSinceEpoch();
    const QString trashBase = platform::homeTrashDir();

    struct Planned {
        QByteArray source;
        QString destination;
    };
    QList<Planned> planned;
    QStringList lines;
    auto fail = [&](const QByteArray& source, const QString& reason) {
        result.failed << source;
        result.reasons.insert(source, reason);
    };
    QSet<QByteArray> seen;
    for (int i = 0; i < sources.size(); ++i) {
        const QByteArray& source = sources[i].path;
        if (seen.contains(source))
            continue;  // one item, one move
        seen.insert(source);
        // Text only where it is exact: the record and the Trash name are made from it.
        const QString text = QString::fromUtf8(source);
        const QString name = lastComponent(text);
        if (!isExactText(source)) {
            fail(source, QStringLiteral("“%1” can't be handed exactly to the administrator (its name is not UTF-8), so "
                                        "it was left alone.").arg(name));
            continue;
        }
        if (!source.startsWith('/') || name.isEmpty() || name == QLatin1String("..") || name == QLatin1String(".")) {
            fail(source, QStringLiteral("“%1” could not be moved to the Trash.").arg(text));
            continue;
        }
        const QString expected = identityText(knownIdentity(sources[i]));
        if (expected.isEmpty()) {
            fail(source, leftAloneSentence(name));
            continue;
        }
        const QString destination = trashDestination(text, stamp, i);
        QString error;
        // The record goes in first and exclusively: it claims the Trash name
        // for this item and is written by the person, not the administrator.
        if (!platform::reserveTrashRecord(trashBase, QFileInfo(destination).fileName(), text, now, &error)) {
            fail(source, error);
            continue;
        }
        // The move is made inside the checked Trash folder, to a plain name
        // there; the failure or success names the item by its number: a
        // path may hold a newline, which would break a line-based answer.
        const QString index = QString::number(planned.size());
        lines << setBytes(source)
                     + confirmedMove(QStringLiteral("\"$k_p\""), quote(QStringLiteral("./") + QFileInfo(destination).fileName()),
                                     expected, QStringLiteral("MOVED:") + index + QLatin1Char(':'),
                                     QStringLiteral("FAILED:") + index);
        planned.append({source, destination});
    }

    if (!planned.isEmpty()) {
        QString output;
        try {
            output = run(kBytesFunction
                         + enterTrashFiles(trashBase + QStringLiteral("/files"),
                                           QStringLiteral("The Trash folder is not the one expected, so nothing was moved."))
                         + lines.join(QStringLiteral("; ")));
        } catch (...) {
            for (const Planned& p : planned)
                platform::forgetTrashRecord(QFile::encodeName(p.destination));  // the record reserved for it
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
            platform::forgetTrashRecord(QFile::encodeName(p.destination));  // the record reserved for it
            fail(p.source, QStringLiteral("“%1” could not be moved to the Trash.")
                               .arg(lastComponent(QString::fromUtf8(p.source))));
        }
    }
    // Keep the failures in input order.
    QList<QByteArray> ordered;
    for (const Item& s : sources) {
        if (result.failed.contains(s.path) && !ordered.contains(s.path))
            ordered << s.path;
    }
    result.failed = ordered;
    return result;
}

void putBack(const QByteArray& trashBytes, const QByteArray& formerBytes)
{
    const QString trashPath = QString::fromUtf8(trashBytes);
    const QString formerPath = QString::fromUtf8(formerBytes);
    const QString name = lastComponent(formerPath);
    const auto refused = [&name](const QString& why) {
        return Failure::failed(QStringLiteral("“%1” could not be put back: %2").arg(name, why));
    };
    // The checks below read both places as text, so only names that text
    // keeps exactly go to the administrator.
    if (!isExactText(trashBytes) || !isExactText(formerBytes))
        throw refused(QStringLiteral("its name can't be handed exactly to the administrator (it is not UTF-8)."));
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
    // It is resolved by its bytes: a real name that text can't keep would,
    // read as text, name a look-alike folder instead.
    const QByteArray parent = formerBytes.left(formerBytes.lastIndexOf('/'));
    const std::optional<QByteArray> resolved = platform::realPathBytes(parent.isEmpty() ? QByteArray("/") : parent);
    if (!resolved)
        throw refused(QStringLiteral("the folder it goes back to no longer exists."));
    const QByteArray& realParentBytes = *resolved;
    if (!isExactText(realParentBytes))
        throw refused(QStringLiteral("the folder it goes back to can't be handed exactly to the administrator (its "
                                     "name is not UTF-8)."));
    const QString realParent = QString::fromUtf8(realParentBytes);
    const QString realPlace = (realParent == QLatin1String("/") ? QString() : realParent) + QLatin1Char('/') + name;
    if (const auto why = Cleaner::adminBlockedReason(realPlace))
        throw refused(*why);
    const QString before = entryIdentity(trashPath);
    if (before.isEmpty())
        throw refused(QStringLiteral("it is no longer in the Trash."));

    // Both names reach the administrator as their bytes; the move starts only
    // while the Trash item is still the entry seen here.
    const QString command =
        kBytesFunction
        + enterTrashFiles(trashFiles, QStringLiteral("The Trash folder is not the one expected, so nothing was moved."))
        + setBytes(realPlace.toUtf8()) + QStringLiteral("k_to=$k_p; ") + setBytes(QByteArray("./") + itemName.toUtf8())
        + QStringLiteral("if ") + existsTest(QStringLiteral("\"$k_to\""))
        + QStringLiteral("; then echo PUTBACK:TAKEN; exit 0; fi; ")
        + confirmedMove(QStringLiteral("\"$k_p\""), QStringLiteral("\"$k_to\""), before, QStringLiteral("PUTBACK:MOVED:"),
                        QStringLiteral("PUTBACK:STUCK"));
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
    platform::forgetTrashRecord(trashBytes);
}

namespace {

// The privileged side of deleting for good, standing in the checked Trash
// "files" folder and reading one item a line ("ESCAPES DEVICE:INODE") from
// the list: each name is taken as its exact bytes and removed only while it
// holds that entry (checked again after its attributes are cleared; a link is
// never followed, only removed). Answers "DELETED:n", "CHANGED:n" (not the
// entry listed), "GONE:n" or "STUCK:n" per line number n.
const QString kDeleteLoop = QStringLiteral(
    "k_del() { k_bytes \"$1\"; k_n=./$k_p; "
    "k_id=$(/usr/bin/stat -c %d:%i -- \"$k_n\" 2>/dev/null) || { echo GONE:$3; return; }; "
    "[ \"$k_id\" = \"$2\" ] || { echo CHANGED:$3; return; }; "
    "[ -L \"$k_n\" ] || /usr/bin/chattr -R -i -a -- \"$k_n\" 2>/dev/null; "
    "[ \"$(/usr/bin/stat -c %d:%i -- \"$k_n\" 2>/dev/null)\" = \"$2\" ] || { echo CHANGED:$3; return; }; "
    "if /bin/rm -rf -- \"$k_n\"; then echo DELETED:$3; else echo STUCK:$3; fi; }; "
    "k_i=0; while read -r k_e k_x; do "
    "case $k_e in ''|*[!\\\\0-7]*) echo BAD:$k_i;; *) case $k_x in *[!0-9:]*|'') echo BAD:$k_i;; "
    "*) k_del \"$k_e\" \"$k_x\" $k_i;; esac;; esac; k_i=$((k_i+1)); done < ");

}  // namespace

QStringList deleteFromTrash(const QList<Item>& items)
{
    const QString trashBase = platform::homeTrashDir();
    const QByteArray trashFiles = QFile::encodeName(trashBase + QStringLiteral("/files"));
    QList<Item> chosen;
    QStringList leftAlone;
    QSet<QByteArray> seen;
    for (const Item& item : items) {
        const qsizetype slash = item.path.lastIndexOf('/');
        if (slash < 0)
            continue;
        const QByteArray name = item.path.mid(slash + 1);
        if (item.path.left(slash) != trashFiles || name.isEmpty() || name == "." || name == ".." || seen.contains(name))
            continue;
        seen.insert(name);
        const platform::ItemIdentity id = knownIdentity(item);
        if (identityText(id).isEmpty()) {
            // text only: named in a sentence
            leftAlone << leftAloneSentence(QString::fromUtf8(name));
            continue;
        }
        chosen.append({name, id});
    }
    if (chosen.isEmpty())
        return leftAlone;

    // The list travels as a private file, not on the command line: it may be
    // long, and other accounts can read a process's arguments.
    QByteArray list;
    for (const Item& item : std::as_const(chosen))
        list += octalEscapes(item.path).toLatin1() + ' ' + identityText(item.identity).toLatin1() + '\n';
    const QString folder = AppPaths::privateTempDir();
    if (folder.isEmpty())
        throw Failure::failed(QStringLiteral("Korvane's private folder could not be made, so nothing was deleted."));
    platform::ScratchFile listFile{folder + QStringLiteral("/korvane-admin-delete-")
                            + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".txt")};
    QString why;
    if (!platform::writeNewPrivateFile(listFile.path, list, platform::effectiveUserId(), std::nullopt, &why))
        throw Failure::failed(why);

    // The administrator removes by name inside the folder it stands in, after
    // checking that this folder is the person's own Trash: a link put in the
    // Trash folder's place, or swapped in later, cannot aim it elsewhere.
    const QString output = run(
        kBytesFunction
        + enterTrashFiles(trashBase + QStringLiteral("/files"),
                          QStringLiteral("The Trash folder is not the one expected, so nothing was deleted."))
        + kDeleteLoop + quote(listFile.path));
    QSet<int> changed;
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("CHANGED:")))
            changed.insert(line.mid(8).toInt());
    }
    for (int i = 0; i < chosen.size(); ++i) {
        const QByteArray path = trashFiles + '/' + chosen[i].path;
        // text only: named in a sentence
        const QString shown = QString::fromUtf8(chosen[i].path);
        if (changed.contains(i))
            leftAlone << QStringLiteral("“%1” was left alone: it changed after it was listed.").arg(shown);
        else if (!platform::existsNoFollow(path.toStdString()))
            platform::removeEntryNoFollow((QFile::encodeName(trashBase) + "/info/" + chosen[i].path + ".trashinfo").toStdString());
    }
    return leftAlone;
}

}  // namespace korvane::Admin
