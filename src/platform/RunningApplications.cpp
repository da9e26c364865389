/*
 * Finds which installed desktop applications the user has running. desktopEntries walks the
 * folders from applicationFolders and reads each entry through readDesktopEntry and
 * parseDesktopEntry; userProcesses collects names from /proc; matchApplications joins the two by
 * lower-case name. findDesktopEntry looks up a single id with the same reader and also tries the
 * Flatpak installations. Folder order matters throughout, because the first file found for an id
 * wins. Nothing is cached, so each call reads the disk again.
 */
#include "platform/RunningApplications.h"

#include "platform/AppPaths.h"
#include "platform/CheckedRead.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::platform {

namespace {
QString baseName(const QString& path)
{
    // Without a slash lastIndexOf gives -1, so the text comes back whole.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Splits an Exec line into words (double quotes group, backslash escapes).
QStringList execWords(const QString& exec)
{
    QStringList words;
    QString cur;
    // "any" records that a word has begun even if it is still empty, so a quoted "" yields an
    // empty word while a run of spaces yields none.
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        // Applies inside quotes too, so \" adds a quote mark without closing the group. A lone
        // backslash at the end is kept as it is.
        if (c == QLatin1Char('\\') && i + 1 < exec.size()) {
            cur += exec[++i];
            any = true;
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
            any = true;
        } else if (c.isSpace() && !quoted) {
            if (any)
                words.append(cur);
            cur.clear();
            any = false;
        } else {
            cur += c;
            any = true;
        }
    }
    // The last word has no space after it to end it; an unclosed quote also ends here, with the
    // rest of the line as one word.
    if (any)
        words.append(cur);
    return words;
}

// The program an Exec line starts, past "env" and its VAR=value words.
QString execProgram(const QString& exec)
{
    // For example, "env LANG=C /usr/bin/viewer %U" skips two words and gives "viewer". An empty
    // line, or env with only assignments, gives empty text, which matchApplications ignores as a
    // key.
    const QStringList words = execWords(exec);
    qsizetype i = 0;
    if (i < words.size() && baseName(words[i]) == QLatin1String("env")) {
        ++i;
        while (i < words.size() && words[i].contains(QLatin1Char('=')))
            ++i;
    }
    return i < words.size() ? baseName(words[i]) : QString();
}

// Exec words without the field codes a launcher fills in (%f, %U, %i, …);
// "%%" is a plain "%". The program is started with nothing to fill in.
QStringList execArguments(const QString& exec)
{
    QStringList out;
    for (const QString& word : execWords(exec)) {
        QString arg;
        bool hadCode = false;
        for (qsizetype i = 0; i < word.size(); ++i) {
            if (word[i] == QLatin1Char('%') && i + 1 < word.size()) {
                // The index moves past the character after "%" in both cases, so a code's letter
                // never reaches the argument.
                if (word[++i] == QLatin1Char('%'))
                    arg += QLatin1Char('%');
                else
                    hadCode = true;
                continue;
            }
            arg += word[i];
        }
        // Drops a word only if removing codes emptied it: "%U" goes, "--title=%c" stays as
        // "--title=", and a deliberately quoted empty argument is kept.
        if (!(hadCode && arg.isEmpty()))
            out.append(arg);
    }
    return out;
}

// Launchers that start many different applications: naming one tells nothing.
bool isLauncher(const QString& program)
{
    // Compared with lower-case names in matchApplications. If "python3" were a key, every script
    // run by that interpreter would pass for the one application that registered it.
    static const QSet<QString> launchers = {
        QStringLiteral("env"),  QStringLiteral("sh"),     QStringLiteral("bash"),   QStringLiteral("dash"),
        QStringLiteral("flatpak"), QStringLiteral("snap"), QStringLiteral("python"), QStringLiteral("python3"),
        QStringLiteral("perl"), QStringLiteral("java"),   QStringLiteral("gjs"),    QStringLiteral("sudo"),
        QStringLiteral("pkexec"), QStringLiteral("xdg-open")};
    return launchers.contains(program);
}

QString readSmallFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Reads at most 65536 bytes. A file that can't be opened gives empty text, just like an empty
    // file.
    return QString::fromUtf8(f.read(1 << 16));
}
}  // namespace

std::vector<QString> applicationFolders()
{
    std::vector<QString> out;
    QString dataHome = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    if (dataHome.isEmpty())
        dataHome = AppPaths::home() + QStringLiteral("/.local/share");
    // The user's own folder comes first, so an entry there takes precedence over a system one with
    // the same id.
    out.push_back(dataHome + QStringLiteral("/applications"));
    QString dirs = QString::fromLocal8Bit(qgetenv("XDG_DATA_DIRS"));
    if (dirs.isEmpty())
        dirs = QStringLiteral("/usr/local/share:/usr/share");
    // Empty parts are skipped because they would turn into "/applications" at the root.
    for (const QString& d : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        out.push_back(d + QStringLiteral("/applications"));
    return out;
}

std::vector<QString> flatpakApplicationFolders(const QString& id)
{
    QString dataHome = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    if (dataHome.isEmpty())
        dataHome = AppPaths::home() + QStringLiteral("/.local/share");
    std::vector<QString> out;
    // The user's installation comes before the system-wide one. Each adds its shared exports
    // folder and the folder inside the application itself, such as
    // "/var/lib/flatpak/app/org.example.App/current/active/export/share/applications".
    for (const QString& installation : {dataHome + QStringLiteral("/flatpak"), QStringLiteral("/var/lib/flatpak")}) {
        out.push_back(installation + QStringLiteral("/exports/share/applications"));
        out.push_back(installation + QStringLiteral("/app/") + id
                      + QStringLiteral("/current/active/export/share/applications"));
    }
    return out;
}

std::optional<DesktopEntry> readDesktopEntry(const QString& file, const QString& id)
{
    // Entry folders hold links to the package's or the Flatpak's own file:
    // follow those once, then read the file reached as a checked regular file.
    const QFileInfo info(file);
    // canonicalFilePath is empty for a link whose target doesn't exist, which the next check turns
    // into nothing. The entry still records the path in the application folder, not the target.
    const QString target = info.isSymLink() ? info.canonicalFilePath() : file;
    if (target.isEmpty())
        return std::nullopt;
    const CheckedRead read = readCheckedFile(target, 1 << 20);
    if (!read.ok())
        return std::nullopt;
    return parseDesktopEntry(QString::fromUtf8(read.data), file, id);
}

std::optional<DesktopEntry> parseDesktopEntry(const QString& text, const QString& file, const QString& id)
{
    if (text.isEmpty())
        return std::nullopt;
    const QString locale = QLocale().name();  // "de_CH"
    // For "de_CH" this is "de", the fallback when an entry has no name for the exact region.
    const QString lang = locale.section(QLatin1Char('_'), 0, 0);
    DesktopEntry e;
    e.id = id;
    e.file = file;
    QString name, nameLang, nameLocale, type;
    bool inGroup = false, sawGroup = false, noDisplay = false, hidden = false, terminal = false;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Other groups, such as those for extra actions, have their own Name and Exec lines,
            // which must not overwrite the main ones.
            inGroup = line == QLatin1String("[Desktop Entry]");
            sawGroup = sawGroup || inGroup;
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips lines with no "=" and lines with nothing before it.
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        // Only the exact text "true" counts; "True" or "1" reads as false.
        const auto isTrue = [&] { return value == QLatin1String("true"); };
        if (key == QLatin1String("Name"))
            name = value;
        else if (key == QStringLiteral("Name[%1]").arg(locale))
            nameLocale = value;
        else if (key == QStringLiteral("Name[%1]").arg(lang))
            nameLang = value;
        else if (key == QLatin1String("Type"))
            type = value;
        else if (key == QLatin1String("Exec")) {
            e.program = execProgram(value);
            e.execArgs = execArguments(value);
        }
        else if (key == QLatin1String("TryExec")) {
            e.tryExec = baseName(value);
            e.tryExecPath = value;
        } else if (key == QLatin1String("Icon"))
            e.icon = value;
        else if (key == QLatin1String("StartupWMClass"))
            e.wmClass = value;
        else if (key == QLatin1String("NoDisplay"))
            noDisplay = isTrue();
        else if (key == QLatin1String("Hidden"))
            hidden = isTrue();
        else if (key == QLatin1String("Terminal"))
            terminal = isTrue();
    }
    // Text without the main group is not a desktop entry, whereas one with the group but no usable
    // name is returned with shown false.
    if (!sawGroup)
        return std::nullopt;
    e.plainName = name;
    // Takes the name for the exact locale, then for the language, then the plain one; for de_CH
    // that is Name[de_CH], Name[de], Name.
    e.name = !nameLocale.isEmpty() ? nameLocale : (!nameLang.isEmpty() ? nameLang : name);
    // matchApplications passes over entries where this is false, but desktopEntries and
    // findDesktopEntry still return them.
    e.shown = type == QLatin1String("Application") && !noDisplay && !hidden && !terminal && !e.name.isEmpty();
    return e;
}

std::optional<DesktopEntry> findDesktopEntry(const QString& id)
{
    // A slash would let the id lead out of the folder it is joined to.
    if (id.isEmpty() || id.contains(QLatin1Char('/')))
        return std::nullopt;
    for (const QString& folder : applicationFolders()) {
        const QString file = folder + QLatin1Char('/') + id + QStringLiteral(".desktop");
        // The first folder that has the file decides: if that file can't be read, the result is
        // nothing and later folders are not tried.
        if (QFileInfo(file).isFile())
            return readDesktopEntry(file, id);
    }
    // A Flatpak installed since the session began (or with its exports left
    // off XDG_DATA_DIRS) still carries its own entry in its installation.
    for (const QString& folder : flatpakApplicationFolders(id)) {
        const QString file = folder + QLatin1Char('/') + id + QStringLiteral(".desktop");
        if (QFileInfo(file).isFile())
            return readDesktopEntry(file, id);
    }
    return std::nullopt;
}

std::vector<DesktopEntry> desktopEntries()
{
    std::vector<DesktopEntry> out;
    QSet<QString> seen;
    for (const QString& folder : applicationFolders()) {
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        std::vector<QString> files;
        while (it.hasNext())
            files.push_back(it.next());
        // The iterator promises no order; sorting makes the outcome repeatable when two files in
        // one folder give the same id.
        std::sort(files.begin(), files.end());
        for (const QString& file : files) {
            // The desktop file id: the path below the folder with "/" as "-".
            QString id = file.mid(folder.size() + 1);
            // Cuts ".desktop", 8 characters: "kde/viewer.desktop" becomes "kde/viewer" and then
            // the id "kde-viewer".
            id.chop(8);
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (seen.contains(id))
                continue;
            // Marked before reading, so an unreadable entry in an earlier folder still hides one
            // with the same id in a later folder.
            seen.insert(id);
            if (auto e = readDesktopEntry(file, id))
                out.push_back(*e);
        }
    }
    return out;
}

std::vector<ProcessInfo> userProcesses()
{
    std::vector<ProcessInfo> out;
    const uid_t me = getuid();
    QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        // Process folders are the ones with numeric names; others, such as "self", fail the
        // conversion.
        const int pid = entry.toInt(&ok);
        if (!ok)
            continue;
        const QByteArray dir = "/proc/" + entry.toLatin1();
        struct stat st {};
        // A process may end at any moment during the scan, so a failed stat or open just skips it.
        if (stat(dir.constData(), &st) != 0 || st.st_uid != me)
            continue;
        QFile cmd(QString::fromLatin1(dir + "/cmdline"));
        if (!cmd.open(QIODevice::ReadOnly))
            continue;
        const QByteArray cmdline = cmd.read(4096);
        if (cmdline.isEmpty())
            continue;  // kernel threads and zombies
        ProcessInfo p;
        p.pid = pid;
        // Arguments are separated by NUL bytes, so the part before the first one is the program as
        // it was called: "/usr/bin/viewer" gives "viewer".
        p.argv0 = baseName(QString::fromLocal8Bit(cmdline.left(cmdline.indexOf('\0'))));
        p.exe = baseName(QFileInfo(QString::fromLatin1(dir + "/exe")).symLinkTarget());
        // The newline at the end must go, or neither the key lookup nor the 15-character test in
        // matchApplications would work.
        p.comm = readSmallFile(QString::fromLatin1(dir + "/comm")).trimmed();
        out.push_back(p);
    }
    std::sort(out.begin(), out.end(), [](const ProcessInfo& a, const ProcessInfo& b) { return a.pid < b.pid; });
    return out;
}

std::vector<RunningApplication> matchApplications(const std::vector<ProcessInfo>& processes,
                                                  const std::vector<DesktopEntry>& entries)
{
    // Every key that names a shown entry, lower case → the entry.
    QHash<QString, const DesktopEntry*> byKey;
    // The map holds pointers into entries, which must stay unchanged during the call; the results
    // copy id and name, so they don't depend on it afterwards.
    for (const DesktopEntry& e : entries) {
        if (!e.shown)
            continue;
        // The part after the last dot, so "org.example.Viewer" is also found as "viewer". An id
        // without dots is used whole.
        const QString idTail = e.id.section(QLatin1Char('.'), -1);
        for (const QString& key : {e.program, e.tryExec, e.wmClass, idTail}) {
            const QString k = key.toLower();
            // The first entry to claim a key keeps it, so earlier entries win when two share a
            // program name.
            if (!k.isEmpty() && !isLauncher(k) && !byKey.contains(k))
                byKey.insert(k, &e);
        }
    }
    std::vector<RunningApplication> out;
    QSet<QString> listed;
    for (const ProcessInfo& p : processes) {
        const DesktopEntry* hit = nullptr;
        // Tried from the executable file to the name the process goes by. For a script the
        // executable is the interpreter, which is not a key if isLauncher lists it, so the later
        // names get their chance.
        for (const QString& key : {p.exe, p.argv0, p.comm}) {
            const QString k = key.toLower();
            if (k.isEmpty())
                continue;
            if ((hit = byKey.value(k)))
                break;
        }
        if (!hit && p.comm.size() == 15) {
            // The kernel cuts names to 15 characters.
            for (auto it = byKey.cbegin(); it != byKey.cend() && !hit; ++it) {
                // A process named "photo-organizer" (15 characters) matches the key
                // "photo-organizer-gui". Shorter keys are left out because the exact lookup above
                // has already covered them.
                if (it.key().size() > 15 && it.key().startsWith(p.comm.toLower()))
                    hit = it.value();
            }
        }
        // An application with several processes is listed once, at the place of its first match;
        // with input from userProcesses that is the lowest matching pid.
        if (hit && !listed.contains(hit->id)) {
            listed.insert(hit->id);
            out.push_back({hit->id, hit->name});
        }
    }
    return out;
}

std::vector<RunningApplication> runningApplications()
{
    return matchApplications(userProcesses(), desktopEntries());
}

}  // namespace korvane::platform
