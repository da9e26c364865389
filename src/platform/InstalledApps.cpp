/*
 * Gathers facts about programs from separate sources: dpkg-query's output, two XML lists, the run
 * folders of Flatpaks and the environments in /proc. For the package and XML sources one function
 * fetches the bytes and hands them to a parser that touches no file, so the parsers also work on
 * text from elsewhere. A source that can't be read gives an empty result, which callers can't tell
 * from one that holds nothing. The only state kept between calls is the path of the query program,
 * behind a mutex.
 */
#include "platform/InstalledApps.h"

#include "platform/CheckedRead.h"
#include "platform/RunningApplications.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QSet>
#include <QXmlStreamReader>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::platform {

namespace {
// Guards g_dpkgQuery: a QString must not be read while another thread assigns it.
QMutex g_dpkgLock;
QString g_dpkgQuery;

QString dpkgQueryProgram()
{
    QMutexLocker guard(&g_dpkgLock);
    return g_dpkgQuery.isEmpty() ? QStringLiteral("/usr/bin/dpkg-query") : g_dpkgQuery;
}

// Caps for the files read back: the shell's state is a few kilobytes, a
// long-used recently-used list some megabytes.
constexpr qint64 kStateCap = 4 << 20;
constexpr qint64 kRecentCap = 64 << 20;

QString appsLastComponent(const QString& path)
{
    // Without a slash lastIndexOf gives -1, so mid(0) returns the whole text; a trailing slash
    // gives an empty name.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The program an exec line of the recently-used list starts: its first word
// without quotes (the list writes "'firefox %u'").
QString recentProgram(QString exec)
{
    exec = exec.trimmed();
    if (exec.startsWith(QLatin1Char('\'')) || exec.startsWith(QLatin1Char('"')))
        exec = exec.mid(1);
    const QString first = exec.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    QString out = appsLastComponent(first);
    // The closing quote sticks to the first word only when there are no arguments:
    // "'/usr/bin/gedit'" arrives here as "gedit'", while "'firefox %u'" is already "firefox".
    while (out.endsWith(QLatin1Char('\'')) || out.endsWith(QLatin1Char('"')))
        out.chop(1);
    return out;
}

// Compares ASCII ranges, so accented letters are refused. An empty text passes, so the caller has
// to rule that out first.
bool flatpakRefChars(const QString& s, bool dashAllowed)
{
    for (const QChar c : s) {
        const bool ok = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                        (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') ||
                        (dashAllowed && c == QLatin1Char('-'));
        if (!ok)
            return false;
    }
    return true;
}
}  // namespace

QHash<QString, OwningPackage> parseOwningPackages(const QByteArray& output, const QStringList& wanted)
{
    const QSet<QString> want(wanted.begin(), wanted.end());
    QHash<QString, OwningPackage> out;
    OwningPackage current;
    for (const QByteArray& raw : output.split('\n')) {
        if (raw.isEmpty())
            continue;
        // Lines starting with a space are files and belong to the last header seen; a file listed
        // by several packages goes to the first.
        if (raw.startsWith(' ')) {
            const QString file = QString::fromUtf8(raw.trimmed());
            if (!current.package.isEmpty() && want.contains(file) && !out.contains(file))
                out.insert(file, current);
            continue;
        }
        // A package's header line: name, a tab, its size in KiB.
        const QList<QByteArray> parts = raw.split('\t');
        current = {};
        current.package = QString::fromUtf8(parts.value(0)).trimmed();
        // A header without a tab or with an unreadable size gives 0 here; the package is still
        // used.
        current.installedKiB = parts.value(1).trimmed().toLongLong();
    }
    return out;
}

QHash<QString, OwningPackage> owningPackages(const QStringList& files)
{
    if (files.isEmpty())
        return {};
    const QString program = dpkgQueryProgram();
    if (!QFileInfo(program).isExecutable())
        return {};
    QProcess p;
    p.setProgram(program);
    // No package is named, so the query lists them all and the parser picks out the wanted files.
    // No shell is involved: the "${...}" fields and the backslash escapes reach dpkg-query as
    // written, and it expands them.
    p.setArguments({QStringLiteral("-W"), QStringLiteral("-f"),
                    QStringLiteral("${binary:Package}\\t${Installed-Size}\\n${db-fsys:Files}")});
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start();
    if (!p.waitForStarted(10000))
        return {};
    QByteArray output;
    // Read while it runs, since a full pipe would stop the program from finishing.
    // waitForReadyRead also returns false when the process ends, so the state decides when to
    // leave, not that result.
    while (p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(60000);
        output += p.readAllStandardOutput();
        if (output.size() > (256 << 20)) {  // far beyond any real package database
            p.kill();
            // Waits for the killed process to be gone before the QProcess is destroyed.
            p.waitForFinished();
            return {};
        }
    }
    // Picks up what arrived between the last read and the exit.
    output += p.readAllStandardOutput();
    // A failed run may have printed part of the list; none of it is used.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return parseOwningPackages(output, files);
}

// An empty program brings back the default path.
void setDpkgQueryForTesting(const QString& program)
{
    QMutexLocker guard(&g_dpkgLock);
    g_dpkgQuery = program;
}

QHash<QString, double> parseGnomeLastSeen(const QByteArray& xml)
{
    QHash<QString, double> out;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        // Malformed XML ends the loop too, since atEnd() turns true on an error; entries read
        // before it are kept.
        if (r.readNext() != QXmlStreamReader::StartElement || r.name() != QLatin1String("application"))
            continue;
        const QString id = r.attributes().value(QLatin1String("id")).toString();
        bool ok = false;
        const double seen = r.attributes().value(QLatin1String("last-seen")).toDouble(&ok);
        if (id.isEmpty() || !ok || seen <= 0)
            continue;
        // An id that occurs twice keeps its later time: 100 and then 90 leaves 100.
        out[id] = std::max(out.value(id, 0.0), seen);
    }
    return out;
}

QHash<QString, double> gnomeLastSeen(const QString& applicationStateFile)
{
    const CheckedRead read = readCheckedFile(applicationStateFile, kStateCap);
    return read.ok() ? parseGnomeLastSeen(read.data) : QHash<QString, double>{};
}

std::vector<RecentApplication> parseRecentApplications(const QByteArray& xml)
{
    // One record per (name, program), the newest stamp kept.
    QHash<QString, int> index;
    // Keeps the order of first appearance. The index holds positions rather than pointers, because
    // push_back may move the records.
    std::vector<RecentApplication> out;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        // name() leaves out the prefix, so the prefix is compared apart; it is the literal
        // "bookmark", not the namespace behind it.
        if (r.readNext() != QXmlStreamReader::StartElement || r.name() != QLatin1String("application")
            || r.prefix() != QLatin1String("bookmark"))
            continue;
        const auto attrs = r.attributes();
        const QString name = attrs.value(QLatin1String("name")).toString();
        const QString program = recentProgram(attrs.value(QLatin1String("exec")).toString());
        QDateTime when = QDateTime::fromString(attrs.value(QLatin1String("modified")).toString(), Qt::ISODateWithMs);
        double stamp = when.isValid() ? double(when.toSecsSinceEpoch()) : 0;
        if (!when.isValid()) {
            bool ok = false;
            stamp = attrs.value(QLatin1String("timestamp")).toDouble(&ok);  // the older format
            if (!ok)
                stamp = 0;
        }
        if ((name.isEmpty() && program.isEmpty()) || stamp <= 0)
            continue;
        // The newline keeps pairs apart that would otherwise join to the same text, such as "ab"
        // with "c" and "a" with "bc".
        const QString key = name + QLatin1Char('\n') + program;
        const auto it = index.constFind(key);
        if (it == index.constEnd()) {
            index.insert(key, int(out.size()));
            out.push_back({name, program, stamp});
        } else {
            out[size_t(*it)].lastUsed = std::max(out[size_t(*it)].lastUsed, stamp);
        }
    }
    return out;
}

std::vector<RecentApplication> recentApplications(const QString& xbelFile)
{
    const CheckedRead read = readCheckedFile(xbelFile, kRecentCap);
    return read.ok() ? parseRecentApplications(read.data) : std::vector<RecentApplication>{};
}

QStringList runningFlatpaks(const QString& runtimeDir)
{
    QStringList out;
    if (runtimeDir.isEmpty())
        return out;
    const QString base = runtimeDir + QStringLiteral("/.flatpak");
    for (const QString& instance : QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString folder = base + QLatin1Char('/') + instance;
        const CheckedRead pidFile = readCheckedFile(folder + QStringLiteral("/pid"), 64);
        const CheckedRead info = readCheckedFile(folder + QStringLiteral("/info"), 1 << 16);
        if (!pidFile.ok() || !info.ok())
            continue;
        bool ok = false;
        const int pid = QString::fromLatin1(pidFile.data).trimmed().toInt(&ok);
        // Signal 0 sends nothing and only tests that the process exists; EPERM means it does but
        // belongs to someone else. Zero and negative numbers are refused first, because kill()
        // takes them as process groups. A folder left behind by an ended instance is skipped this
        // way.
        if (!ok || pid <= 0 || (::kill(pid, 0) != 0 && errno != EPERM))
            continue;
        bool inApplication = false;
        for (const QByteArray& raw : info.data.split('\n')) {
            const QByteArray line = raw.trimmed();
            if (line.startsWith('[')) {
                inApplication = line == "[Application]";
                continue;
            }
            if (inApplication && line.startsWith("name=")) {
                const QString id = QString::fromUtf8(line.mid(5)).trimmed();
                // One application can run as several instances, each with its own folder, but is
                // listed once.
                if (isFlatpakId(id) && !out.contains(id))
                    out.append(id);
            }
        }
    }
    return out;
}

QStringList runningAppImages()
{
    QStringList out;
    const uid_t me = getuid();
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        // Only the folders of /proc with a number for a name are processes.
        entry.toInt(&ok);
        if (!ok)
            continue;
        const QByteArray dir = "/proc/" + entry.toLatin1();
        struct stat st {};
        // A process may end between the listing and this call; stat then fails and it is passed
        // over.
        if (::stat(dir.constData(), &st) != 0 || st.st_uid != me)
            continue;
        QFile env(QString::fromLatin1(dir + "/environ"));
        if (!env.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& var : env.read(1 << 20).split('\0')) {
            if (var.startsWith("APPIMAGE=")) {
                const QString path = QFile::decodeName(var.mid(9));
                // Child processes inherit the variable, so the same path usually turns up several
                // times.
                if (path.startsWith(QLatin1Char('/')) && !out.contains(path))
                    out.append(path);
                break;
            }
        }
    }
    return out;
}

bool isFlatpakId(const QString& id)
{
    if (id.isEmpty() || id.size() > 255)
        return false;
    const QStringList parts = id.split(QLatin1Char('.'));
    if (parts.size() < 3)
        return false;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        // A dash is allowed in the last part only: "org.example.my-app" passes, "org.my-app.Tool"
        // doesn't, and neither does "org.7zip.App", whose second part starts with a digit.
        if (part.isEmpty() || part[0].isDigit() || !flatpakRefChars(part, i == parts.size() - 1))
            return false;
    }
    return true;
}

bool isFlatpakRefPart(const QString& part)
{
    // A leading dash could be taken for an option on a command line. Unlike in an id, a leading
    // digit is fine here: "23.08" passes.
    if (part.isEmpty() || part.size() > 255 || part.startsWith(QLatin1Char('-')) || part.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : part) {
        // isLetterOrNumber() accepts letters of every script, so the bound of 128 is what keeps
        // this to ASCII.
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_') && c != QLatin1Char('-') &&
            c != QLatin1Char('.'))
            return false;
    }
    return true;
}

}  // namespace korvane::platform
