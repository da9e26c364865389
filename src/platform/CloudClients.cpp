/*
 * Gathers the cloud folders of a home from text sources and directory names, and exchanges lines
 * with the Nextcloud client over its socket. discover() reads the mount table first, because the
 * FUSE mount points found there decide which folders may later be examined with lstat. Its sources
 * then add their finds through cloudAddRoot in a fixed order, and the first root for a path wins.
 * The static functions share one installed client and one remembered result behind a single mutex,
 * which is released while a discovery runs.
 */
#include "platform/CloudClients.h"

#include "platform/CheckedRead.h"
#include "platform/MountTable.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace korvane::platform {

namespace {

constexpr qint64 kCloudConfigCap = 4 * 1024 * 1024;

// Roots are compared as plain strings, so "/data/x//" must become "/data/x" first; a lone "/"
// stays whole.
QString cloudTrimSlash(QString p)
{
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

// A variable that is set but empty counts as unset.
QString cloudEnvFolder(const char* name, const QString& fallback)
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

// A failed read and an empty file both give an empty list, so callers simply find no settings.
// Trimming also drops the "\r" of CRLF files and lets callers test the first character of an
// indented line.
QList<QByteArray> cloudConfigLines(const QString& path)
{
    const CheckedRead r = readCheckedFile(path, kCloudConfigCap);
    if (!r.ok())
        return {};
    QList<QByteArray> out;
    for (QByteArray line : r.data.split('\n')) {
        line = line.trimmed();
        if (!line.isEmpty())
            out.append(line);
    }
    return out;
}

QString cloudUnquoted(QString v)
{
    v = v.trimmed();
    // The length test keeps a lone quote from serving as both the opening and the closing one.
    if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
        v = v.mid(1, v.size() - 2);
    return v;
}

// rclone remote name -> (type, vendor); empty when the file is missing,
// unreadable or encrypted (then nothing in it can be read).
QHash<QString, QPair<QString, QString>> cloudRcloneRemotes(const QString& configPath)
{
    QHash<QString, QPair<QString, QString>> remotes;
    // The whole file is searched for the encryption marker before any line is parsed, so no
    // half-read table can come back.
    const QList<QByteArray> lines = cloudConfigLines(configPath);
    for (const QByteArray& l : lines) {
        if (l.startsWith("RCLONE_ENCRYPT_V0:"))
            return {};
    }
    QString section;
    for (const QByteArray& l : lines) {
        if (l.startsWith('#') || l.startsWith(';'))
            continue;
        if (l.startsWith('[') && l.endsWith(']')) {
            section = QString::fromUtf8(l.mid(1, l.size() - 2)).trimmed();
            continue;
        }
        const int eq = l.indexOf('=');
        // Settings ahead of the first section header belong to no remote and are skipped.
        if (section.isEmpty() || eq < 0)
            continue;
        // Splits at the first "=", so a value may itself contain more of them.
        const QString key = QString::fromUtf8(l.left(eq)).trimmed();
        const QString value = QString::fromUtf8(l.mid(eq + 1)).trimmed();
        // Indexing creates the remote's entry on first use, so type and vendor may come in either
        // order, and a repeated key keeps its last value.
        if (key == QLatin1String("type"))
            remotes[section].first = value;
        else if (key == QLatin1String("vendor"))
            remotes[section].second = value;
    }
    return remotes;
}

bool cloudInsideAny(const QString& path, const QStringList& points)
{
    for (const QString& p : points) {
        // The added slash keeps the match to whole path parts: "/mnt/a" covers "/mnt/a/x" but not
        // "/mnt/ab". A mount at "/" covers everything and needs its own test.
        if (p == QLatin1String("/") || path == p || path.startsWith(p + QLatin1Char('/')))
            return true;
    }
    return false;
}

// Whether `path` is a folder, asked without following a link; never asked of
// anything on a FUSE mount (the mount point itself included).
bool cloudPlainFolder(const QString& path, const QStringList& fusePoints)
{
    // This test works on the text of the path alone and must stay ahead of the lstat, which could
    // block on a hung mount.
    if (path.isEmpty() || cloudInsideAny(path, fusePoints))
        return false;
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The names in `folder` (no "." or ".."), sorted, read with readdir only.
QStringList cloudEntryNames(const QString& folder)
{
    // A folder that cannot be opened gives the same empty list as an empty one. Sorting makes the
    // order of the roots independent of readdir's.
    QStringList names;
    DIR* d = ::opendir(QFile::encodeName(folder).constData());
    if (!d)
        return names;
    while (dirent* e = ::readdir(d)) {
        const QByteArray n(e->d_name);
        if (n != "." && n != "..")
            names.append(QFile::decodeName(n));
    }
    ::closedir(d);
    names.sort();
    return names;
}

// Keeps the first root of a path and drops later ones, so the order of the sources in discover()
// matters: a OneDrive sync_dir set to ~/Dropbox leaves the Dropbox root in place.
void cloudAddRoot(QList<CloudRoot>& roots, CloudRoot r)
{
    r.path = cloudTrimSlash(r.path);
    for (const CloudRoot& have : roots) {
        if (have.path == r.path)
            return;
    }
    roots.append(std::move(r));
}

// Guards both the client slot and the remembered roots; whoever touches either reference must hold
// it.
std::mutex& cloudClientsLock()
{
    static std::mutex lock;
    return lock;
}

// Never holds null, since install() swaps a null for a new Linux client; discoverNow() relies on
// this when it calls through current().
std::shared_ptr<CloudClients>& cloudClientsSlot()
{
    static std::shared_ptr<CloudClients> clients = std::make_shared<LinuxCloudClients>();
    return clients;
}

QList<CloudRoot>& lastCloudRoots()
{
    static QList<CloudRoot> roots;
    return roots;
}

}  // namespace

QString rcloneServiceName(const QString& type, const QString& vendor)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("drive"), QStringLiteral("Google Drive")}, {QStringLiteral("onedrive"), QStringLiteral("OneDrive")},
        {QStringLiteral("dropbox"), QStringLiteral("Dropbox")},    {QStringLiteral("box"), QStringLiteral("Box")},
        {QStringLiteral("pcloud"), QStringLiteral("pCloud")},      {QStringLiteral("protondrive"), QStringLiteral("ProtonDrive")},
        {QStringLiteral("mega"), QStringLiteral("MEGA")}};
    // A webdav remote of another vendor is not in the table, so it comes back empty like an
    // unknown type.
    if (type == QLatin1String("webdav") && vendor == QLatin1String("nextcloud"))
        return QStringLiteral("Nextcloud");
    return names.value(type);
}

std::shared_ptr<CloudClients> CloudClients::install(std::shared_ptr<CloudClients> clients)
{
    std::lock_guard<std::mutex> hold(cloudClientsLock());
    // This copy keeps the replaced client alive past the assignment, so its destructor cannot run
    // under the lock.
    std::shared_ptr<CloudClients> old = cloudClientsSlot();
    cloudClientsSlot() = clients ? std::move(clients) : std::make_shared<LinuxCloudClients>();
    // The remembered roots came from the replaced client and would mislead callers of the new one.
    lastCloudRoots().clear();
    return old;
}

std::shared_ptr<CloudClients> CloudClients::current()
{
    std::lock_guard<std::mutex> hold(cloudClientsLock());
    // Returned as an owning copy, so a client in use survives an install() on another thread.
    return cloudClientsSlot();
}

QList<CloudRoot> CloudClients::lastDiscovery()
{
    std::lock_guard<std::mutex> hold(cloudClientsLock());
    return lastCloudRoots();
}

QList<CloudRoot> CloudClients::discoverNow(const QString& home)
{
    // Runs before the lock is taken, because discovery reads files and may be slow. Only this
    // function records a result; calling discover() on a client directly leaves lastDiscovery() as
    // it was.
    QList<CloudRoot> roots = current()->discover(home);
    std::lock_guard<std::mutex> hold(cloudClientsLock());
    lastCloudRoots() = roots;
    return roots;
}

LinuxCloudClients::LinuxCloudClients(std::function<QByteArray()> mountInfo) : m_mountInfo(std::move(mountInfo)) {}

QString LinuxCloudClients::nextcloudSocket()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return runtime.isEmpty() ? QString() : runtime + QStringLiteral("/Nextcloud/socket");
}

QList<CloudRoot> LinuxCloudClients::discover(const QString& homeIn)
{
    const QString home = cloudTrimSlash(homeIn);
    QByteArray text;
    if (m_mountInfo) {
        text = m_mountInfo();
    } else {
        QFile f(QStringLiteral("/proc/self/mountinfo"));
        if (f.open(QIODevice::ReadOnly))
            text = f.readAll();
    }
    const QList<MountEntry> mounts = parseMountInfo(text);
    QStringList fusePoints;
    for (const MountEntry& m : mounts) {
        // The prefix takes in "fuse", "fuse.rclone" and "fuseblk" alike. The list must be complete
        // before the first cloudPlainFolder call.
        if (m.fsType.startsWith(QLatin1String("fuse")))
            fusePoints.append(m.mountPoint);
    }
    const QString configHome = cloudEnvFolder("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    QList<CloudRoot> roots;

    // rclone mounts, in the mount table's order.
    const auto remotes =
        cloudRcloneRemotes(cloudEnvFolder("RCLONE_CONFIG", configHome + QStringLiteral("/rclone/rclone.conf")));
    for (const MountEntry& m : mounts) {
        if (m.fsType != QLatin1String("fuse.rclone"))
            continue;
        // A source such as "gdrive:Photos" names the remote "gdrive"; without a colon the whole
        // source is the name.
        const int colon = m.source.indexOf(QLatin1Char(':'));
        const QString remote = colon < 0 ? m.source : m.source.left(colon);
        CloudRoot r;
        r.client = CloudRoot::Client::Rclone;
        const auto found = remotes.value(remote);
        r.service = rcloneServiceName(found.first, found.second);
        // An unknown remote or type shows the remote's own name as the service and leaves the
        // account empty. A remote "gdrive" of type "drive" gives the service "Google Drive" and
        // the account "gdrive".
        if (r.service.isEmpty())
            r.service = remote;
        if (remote != r.service)
            r.account = remote;
        r.path = m.mountPoint;
        r.fuse = true;
        cloudAddRoot(roots, r);
    }

    // GNOME's Google Drive: one folder per account at the gvfs mount's top
    // level (that listing is gvfs's own; nothing remote is read).
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        const QString gvfs = runtime + QStringLiteral("/gvfs");
        for (const QString& name : cloudEntryNames(gvfs)) {
            if (!name.startsWith(QLatin1String("google-drive:")))
                continue;
            QString host, user;
            // 13 is the length of "google-drive:". The rest is a comma-separated list:
            // "host=h,user=u" gives the account "u@h", and one part alone stands without the "@".
            for (const QString& pair : name.mid(13).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                if (pair.startsWith(QLatin1String("host=")))
                    host = pair.mid(5);
                else if (pair.startsWith(QLatin1String("user=")))
                    user = pair.mid(5);
            }
            CloudRoot r;
            r.client = CloudRoot::Client::Gnome;
            r.service = QStringLiteral("Google Drive");
            r.account = user.isEmpty() ? host : host.isEmpty() ? user : user + QLatin1Char('@') + host;
            r.path = gvfs + QLatin1Char('/') + name;
            r.fuse = true;
            cloudAddRoot(roots, r);
        }
    }

    // Nextcloud: the sync folders of its config, in the file's order.
    bool nextcloudListed = false;
    for (const QByteArray& l : cloudConfigLines(configHome + QStringLiteral("/Nextcloud/nextcloud.cfg"))) {
        const int eq = l.indexOf('=');
        if (eq < 0)
            continue;
        // A wanted key has four parts, as in "0\Folders\1\localPath"; the second tells ordinary
        // sync folders from those with virtual files.
        const QList<QByteArray> key = l.left(eq).trimmed().split('\\');
        if (key.size() != 4 || key[3] != "localPath" || (key[1] != "Folders" && key[1] != "FoldersWithPlaceholders"))
            continue;
        CloudRoot r;
        r.client = CloudRoot::Client::Nextcloud;
        r.service = QStringLiteral("Nextcloud");
        r.path = cloudTrimSlash(cloudUnquoted(QString::fromUtf8(l.mid(eq + 1))));
        r.placeholders = key[1] == "FoldersWithPlaceholders";
        // Only an entry that passes sets nextcloudListed, so a config naming nothing but vanished
        // folders still falls back to ~/Nextcloud.
        if (r.path.startsWith(QLatin1Char('/')) && cloudPlainFolder(r.path, fusePoints)) {
            cloudAddRoot(roots, r);
            nextcloudListed = true;
        }
    }
    // Read once and shared by the folder lookups below; homeFolder answers an empty string for a
    // name that is absent, a link or on a FUSE mount.
    const QStringList homeNames = cloudEntryNames(home);
    auto homeFolder = [&](const QString& name) {
        const QString p = home + QLatin1Char('/') + name;
        return homeNames.contains(name) && cloudPlainFolder(p, fusePoints) ? p : QString();
    };
    if (!nextcloudListed) {
        const QString p = homeFolder(QStringLiteral("Nextcloud"));
        if (!p.isEmpty())
            cloudAddRoot(roots, {CloudRoot::Client::Nextcloud, QStringLiteral("Nextcloud"), {}, p, false, false});
    }

    // Dropbox: ~/Dropbox and ~/Dropbox (Account).
    for (const QString& name : homeNames) {
        // "Dropbox (" has 9 characters, so "Dropbox (Work)", 14 long, yields the 4 from position
        // 9: "Work". The length test rejects empty brackets.
        QString account;
        if (name == QLatin1String("Dropbox"))
            account.clear();
        else if (name.startsWith(QLatin1String("Dropbox (")) && name.endsWith(QLatin1Char(')')) && name.size() > 10)
            account = name.mid(9, name.size() - 10);
        else
            continue;
        const QString p = homeFolder(name);
        if (!p.isEmpty())
            cloudAddRoot(roots, {CloudRoot::Client::Dropbox, QStringLiteral("Dropbox"), account, p, false, false});
    }

    // OneDrive: the config's sync_dir, else ~/OneDrive.
    QString oneDrive;
    for (const QByteArray& l : cloudConfigLines(configHome + QStringLiteral("/onedrive/config"))) {
        const int eq = l.indexOf('=');
        if (l.startsWith('#') || eq < 0 || l.left(eq).trimmed() != "sync_dir")
            continue;
        QString dir = cloudUnquoted(QString::fromUtf8(l.mid(eq + 1)));
        // Only the user's own "~" is expanded: "~/Cloud" becomes home plus "/Cloud". A form like
        // "~other" stays relative and is refused below.
        if (dir == QLatin1String("~") || dir.startsWith(QLatin1String("~/")))
            dir = home + dir.mid(1);
        // There is no break, so the last sync_dir in the file wins.
        oneDrive = cloudTrimSlash(dir);
    }
    if (oneDrive.isEmpty() || !oneDrive.startsWith(QLatin1Char('/')) || !cloudPlainFolder(oneDrive, fusePoints))
        oneDrive = homeFolder(QStringLiteral("OneDrive"));
    if (!oneDrive.isEmpty())
        cloudAddRoot(roots, {CloudRoot::Client::OneDrive, QStringLiteral("OneDrive"), {}, oneDrive, false, false});

    // pCloud: ~/pCloudDrive only while its FUSE mount is up.
    const QString pcloud = home + QStringLiteral("/pCloudDrive");
    for (const MountEntry& m : mounts) {
        // The mount table alone decides here, as the folder itself lies on FUSE. If rclone is
        // mounted at this path, its root was added earlier and stays.
        if (m.mountPoint == pcloud && m.fsType.startsWith(QLatin1String("fuse"))) {
            cloudAddRoot(roots, {CloudRoot::Client::PCloud, QStringLiteral("pCloud"), {}, pcloud, true, false});
            break;
        }
    }

    const QString mega = homeFolder(QStringLiteral("MEGA"));
    if (!mega.isEmpty())
        cloudAddRoot(roots, {CloudRoot::Client::Mega, QStringLiteral("MEGA"), {}, mega, false, false});
    return roots;
}

bool LinuxCloudClients::readOneByte(const QString& path)
{
    // O_NOFOLLOW makes the open fail when the last part of the path is a link.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    char byte = 0;
    ssize_t n;
    do {
        n = ::read(fd, &byte, 1);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    // An empty file reads 0 bytes and still counts as success.
    return n >= 0;
}

std::optional<QByteArray> LinuxCloudClients::askNextcloud(const QByteArray& line, const QByteArray& answerPrefix,
                                                          int waitMs)
{
    QByteArray answer;
    const QByteArray socketPath = QFile::encodeName(nextcloudSocket());
    sockaddr_un addr {};
    // A path that fills sun_path is refused too, which leaves room for the closing zero that the
    // zeroed struct supplies.
    if (socketPath.isEmpty() || size_t(socketPath.size()) >= sizeof(addr.sun_path))
        return std::nullopt;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, socketPath.constData(), size_t(socketPath.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::nullopt;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray out = line;
    if (!out.endsWith('\n'))
        out.append('\n');
    qsizetype sent = 0;
    while (sent < out.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE, which would
        // end the process. A partial send continues from `sent`.
        const ssize_t n = ::send(fd, out.constData() + sent, size_t(out.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return std::nullopt;
        }
        sent += n;
    }
    QByteArray buffer;
    // With an empty prefix nothing is awaited, and the empty answer only says that the line was
    // sent.
    while (!answerPrefix.isEmpty() && answer.isEmpty()) {
        pollfd p {fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, waitMs);
        if (ready < 0 && errno == EINTR)
            continue;
        // A timeout, an error or a closed connection ends in an empty answer, not in none, because
        // the client was reached.
        if (ready <= 0)
            break;
        char chunk[4096];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        buffer.append(chunk, n);
        qsizetype nl;
        // A chunk may end in mid-line, so only whole lines are tested and the tail waits for the
        // next recv. Lines that do not match are dropped.
        while (answer.isEmpty() && (nl = buffer.indexOf('\n')) >= 0) {
            if (buffer.startsWith(answerPrefix))
                answer = buffer.left(nl);
            buffer.remove(0, nl + 1);
        }
        // Without an answer, only an unfinished line is left here, so this bounds a peer that
        // sends no newline to about 1 MiB.
        if (buffer.size() > 1024 * 1024)
            break;
    }
    ::close(fd);
    return answer;
}

}  // namespace korvane::platform
