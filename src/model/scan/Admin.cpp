#include "model/scan/Admin.h"

#include "platform/AdminPrompt.h"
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
    QFile file(logPath());
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(logEntry(lines, QDateTime::currentDateTimeUtc()));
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
        const QString s = quote(source);
        const QString d = quote(destination);
        // mv -n reports success without moving when the target exists, so
        // the move only counts when the target is there and the source gone
        // afterwards. The failure names the item by its number: a path may
        // hold a newline, which would break a line-based answer.
        // (Built by concatenation: a path may itself contain "%1".)
        const QString marker = QStringLiteral("echo FAILED:") + QString::number(planned.size());
        lines << QStringLiteral("if ") + existsTest(d) + QStringLiteral("; then ") + marker
                     + QStringLiteral("; elif /bin/mv -n ") + s + QLatin1Char(' ') + d + QStringLiteral(" && ")
                     + existsTest(d) + QStringLiteral(" && ! ") + existsTest(s) + QStringLiteral("; then :; else ")
                     + marker + QStringLiteral("; fi");
        planned.append({source, destination});
    }

    if (!planned.isEmpty()) {
        QString output;
        try {
            output = run(lines.join(QStringLiteral("; ")));
        } catch (...) {
            for (const Planned& p : planned)
                QFile::remove(platform::trashRecordFile(trashBase, QFileInfo(p.destination).fileName()));
            throw;
        }
        QSet<int> failedIndexes;
        const auto outLines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& line : outLines) {
            if (!line.startsWith(QLatin1String("FAILED:")))
                continue;
            bool ok = false;
            const int index = line.mid(7).trimmed().toInt(&ok);
            if (ok && index >= 0 && index < planned.size())
                failedIndexes.insert(index);
        }
        for (int i = 0; i < planned.size(); ++i) {
            const Planned& p = planned[i];
            // Checked once more from this side: the Trash is the person's own.
            if (!failedIndexes.contains(i) && entryExists(p.destination)) {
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
    // A relative path would be taken from the administrator's own folder.
    if (!trashPath.startsWith(QLatin1Char('/')) || !formerPath.startsWith(QLatin1Char('/')))
        throw Failure::failed(QStringLiteral("“%1” could not be put back.").arg(lastComponent(formerPath)));
    const QString t = quote(trashPath);
    const QString f = quote(formerPath);
    const QString command =
        QStringLiteral("if %1; then echo PUTBACK:TAKEN; exit 0; fi; /bin/mv -n %2 %3 || exit 1; "
                       "if %4 || ! %1; then echo PUTBACK:STUCK; fi")
            .arg(existsTest(f), t, f, existsTest(t));
    const QString output = run(command);
    const QString name = lastComponent(formerPath);
    if (output.contains(QLatin1String("PUTBACK:TAKEN")))
        throw Failure::failed(
            QStringLiteral("“%1” could not be put back: an item with that name is already in its former place.").arg(name));
    if (output.contains(QLatin1String("PUTBACK:STUCK")) || !entryExists(formerPath) || entryExists(trashPath))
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
    const QString real = QFileInfo(trashFiles).canonicalFilePath();
    if (real.isEmpty())
        throw Failure::failed(QStringLiteral("The Trash folder could not be found."));
    QStringList words;
    for (const QString& name : names)
        words << quote(QStringLiteral("./") + name);
    const QString list = words.join(QLatin1Char(' '));
    const QString command =
        QStringLiteral("cd -P -- %1 || exit 1; "
                       "if [ \"$(pwd -P)\" != %2 ] || [ \"$(/usr/bin/stat -c %u .)\" != %3 ]; then "
                       "echo 'The Trash folder is not the one expected, so nothing was deleted.' >&2; exit 1; fi; "
                       "for n in %4; do [ -L \"$n\" ] || /usr/bin/chattr -R -i -a -- \"$n\" 2>/dev/null; done; "
                       "/bin/rm -rf -- %4")
            .arg(quote(trashFiles), quote(real), QString::number(platform::realUserId()), list);
    run(command);
    for (const QString& name : names) {
        if (!entryExists(trashFiles + QLatin1Char('/') + name))
            QFile::remove(platform::trashRecordFile(trashBase, name));
    }
}

}  // namespace korvane::Admin
