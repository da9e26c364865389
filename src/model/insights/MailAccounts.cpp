/*
 * Reads Thunderbird's profiles.ini and prefs.js, matches the server directories they name against
 * the folders of a scanned tree, and keeps the result for later questions about paths. Data runs
 * from profiles() through load() and parsePrefs() into annotate(), which titles the nodes and
 * stores accounts and removed folders in one shared cache. The path functions split a path by
 * profile first and then look it up in that cache. They recognise an account folder by its path
 * alone, even before annotate() has run, but account names and removed folders are known only
 * after it.
 */
#include "model/insights/MailAccounts.h"

#include "model/cleanup/CleanupExceptions.h"
#include "model/guards/GrowthCheck.h"
#include "model/scan/Fmt.h"
#include "platform/CheckedRead.h"

#include <QDir>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <mutex>
#include <shared_mutex>

namespace korvane::MailAccounts {

namespace {

// Size limits handed to the checked reader: 1 MiB (1,048,576 bytes) for profiles.ini and 16 MiB
// for prefs.js. A read that isn't ok skips that profiles.ini, or makes load() give nothing.
constexpr qint64 kProfilesIniCap = 1 << 20;
constexpr qint64 kPrefsCap = 16 << 20;

// Thunderbird's list of accounts.
const QString kMailAccountsPref = QStringLiteral("mail.accountmanager.accounts");

// The folder names that may stand between a profile and its account folders. The comparison is
// case-sensitive, and annotate(), the path functions and debug() share this list, so a name added
// here takes effect in all of them.
const QStringList& mailVersionFolderNames()
{
    static const QStringList names = {QStringLiteral("ImapMail"), QStringLiteral("Mail"), QStringLiteral("News")};
    return names;
}

// State shared between threads; hold `lock` for every access to the other fields. `accounts` and
// `leftoverPaths` come from the same annotate() run and are replaced together, while `profiles`
// and `profilesHome` can be refreshed on their own.
struct MailCache {
    QMutex lock;
    QHash<QString, Account> accounts;
    QSet<QString> leftoverPaths;
    QList<Profile> profiles;
    QString profilesHome;  // the home folder the list was read for
};

MailCache& mailCache()
{
    // A function-local static is built on first use, and the language makes that first call safe
    // from several threads at once.
    static MailCache cache;
    return cache;
}

// The profile list, read once and again by each annotate().
QList<Profile> knownProfiles()
{
    MailCache& c = mailCache();
    {
        QMutexLocker locker(&c.lock);
        // An empty profile list counts as cached too, because the home folder is the key. Without
        // it, a computer with no Thunderbird would have the files looked for again on each path
        // question.
        if (c.profilesHome == Fmt::home())
            return c.profiles;
    }
    // The files are read with the lock released, so a slow disk doesn't hold up other threads. Two
    // threads that both miss will both read, and the later store stands.
    const QList<Profile> found = profiles();
    QMutexLocker locker(&c.lock);
    c.profiles = found;
    c.profilesHome = Fmt::home();
    return found;
}

// The profile folder a path lies in (or is), with the rest split in components.
std::optional<std::pair<Profile, QStringList>> mailSplit(const QString& path)
{
    for (const Profile& p : knownProfiles()) {
        if (path == p.folder)
            return std::pair{p, QStringList()};
        // The added slash keeps a sibling apart: with the profile folder "/t/ab", the path
        // "/t/abc/Mail" must not match. For "/t/ab/Mail/pop.corp.example" the rest becomes [Mail,
        // pop.corp.example]. The first matching profile wins.
        if (path.startsWith(p.folder + QLatin1Char('/')))
            return std::pair{p, path.mid(p.folder.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts)};
    }
    return std::nullopt;
}

// The account folder a path lies in: <profile>/<ImapMail|Mail|News>/<server>.
std::optional<QString> mailAccountID(const QString& path)
{
    const auto split = mailSplit(path);
    // Two components are the least that name an account folder; deeper ones are dropped.
    // "<profile>/ImapMail/imap.corp.example/INBOX.sbd/Work" gives
    // "<profile>/ImapMail/imap.corp.example". This is judged from the text alone, so the path need
    // not exist or be a folder.
    if (!split || split->second.size() < 2 || !mailVersionFolderNames().contains(split->second[0]))
        return std::nullopt;
    return split->first.folder + QLatin1Char('/') + split->second[0] + QLatin1Char('/') + split->second[1];
}

// Turns a quoted prefs.js string into its value. The input must still have both quotes: the loop
// starts at 1 and stops before the last character, so that neither ends up in the result.
QString mailUnescape(const QString& quoted)
{
    QString out;
    for (qsizetype i = 1; i + 1 < quoted.size(); ++i) {
        const QChar c = quoted[i];
        // The size test leaves a backslash directly before the closing quote as a plain character,
        // so the escape branch below can't swallow that quote.
        if (c != QLatin1Char('\\') || i + 2 >= quoted.size()) {
            out.append(c);
            continue;
        }
        const QChar n = quoted[++i];
        if (n == QLatin1Char('n'))
            out.append(QLatin1Char('\n'));
        else if (n == QLatin1Char('t'))
            out.append(QLatin1Char('\t'));
        else if (n == QLatin1Char('u') && i + 4 < quoted.size()) {
            bool ok = false;
            const ushort code = quoted.mid(i + 1, 4).toUShort(&ok, 16);
            if (ok) {
                out.append(QChar(code));
                i += 4;
            } else {
                out.append(n);
            }
        } else {
            // Any other escaped character stands for itself, which covers \" and \\.
            out.append(n);
        }
    }
    return out;
}

// Reads prefs.js line by line into name → value. Lines that aren't a complete user_pref call with
// a string, boolean or integer, such as comments, are passed over. When a name occurs twice, the
// later line replaces the earlier one.
QHash<QString, QString> mailPrefValues(const QByteArray& text)
{
    static const QRegularExpression line(QStringLiteral(
        R"(^\s*user_pref\(\s*("(?:[^"\\]|\\.)*")\s*,\s*("(?:[^"\\]|\\.)*"|true|false|-?\d+)\s*\)\s*;)"));
    QHash<QString, QString> prefs;
    for (const QString& l : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
        const auto m = line.match(l);
        if (!m.hasMatch())
            continue;
        // Quoted values are unescaped; true, false and numbers stay as their text, so 143 is
        // stored as "143".
        const QString value = m.captured(2);
        prefs.insert(mailUnescape(m.captured(1)),
                     value.startsWith(QLatin1Char('"')) ? mailUnescape(value) : value);
    }
    return prefs;
}

// Trims the text and turns a blank one into nothing, so callers can test for a missing name
// without also checking for an empty string.
std::optional<QString> mailNonEmpty(const QString& s)
{
    const QString t = s.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

}  // namespace

QList<Profile> profiles()
{
    const QString home = Fmt::home();
    struct Root {
        QString folder;
        QString flatpakId;
    };
    QList<Root> roots{{home + QStringLiteral("/.thunderbird"), {}}};
    // The Flatpak id is kept with its root because show() needs it to start the build that owns
    // the profile. Home and Snap profiles have an empty id.
    for (const char* id : {"org.mozilla.Thunderbird", "org.mozilla.thunderbird", "org.mozilla.thunderbird_esr"})
        roots.append({home + QStringLiteral("/.var/app/") + QLatin1String(id) + QStringLiteral("/.thunderbird"),
                      QString::fromLatin1(id)});
    roots.append({home + QStringLiteral("/snap/thunderbird/common/.thunderbird"), {}});

    QList<Profile> out;
    for (const Root& r : roots) {
        const auto ini = platform::readCheckedFile(r.folder + QStringLiteral("/profiles.ini"), kProfilesIniCap);
        if (!ini.ok())
            continue;
        Profile current;
        bool inProfile = false;
        bool relative = true;
        QString rawPath;
        // Closes the section read so far and resets the fields for the next one. It has to run at
        // each section header and once after the last line, since the keys of a section can come
        // in any order and the folder is known only when they have all been seen.
        auto flush = [&] {
            if (inProfile && !rawPath.isEmpty()) {
                // Cleaning the path removes doubled slashes and ".." parts; later code compares
                // this folder with tree paths as plain text, where such differences would prevent
                // a match.
                current.folder = QDir::cleanPath(relative ? r.folder + QLatin1Char('/') + rawPath : rawPath);
                current.flatpakId = r.flatpakId;
                if (QDir::isAbsolutePath(current.folder))
                    out.append(current);
            }
            current = {};
            rawPath.clear();
            relative = true;
        };
        for (const QString& raw : QString::fromUtf8(ini.data).split(QLatin1Char('\n'))) {
            const QString l = raw.trimmed();
            if (l.startsWith(QLatin1Char('['))) {
                // This comes before `inProfile` changes, because flush() needs to know whether the
                // section just ended was a profile. Sections such as [General] fail the prefix
                // test below, and their keys are ignored.
                flush();
                inProfile = l.startsWith(QLatin1String("[Profile"));
                continue;
            }
            const qsizetype eq = l.indexOf(QLatin1Char('='));
            if (!inProfile || eq < 0)
                continue;
            const QString key = l.left(eq).trimmed();
            const QString value = l.mid(eq + 1).trimmed();
            if (key == QLatin1String("Name"))
                current.name = value;
            else if (key == QLatin1String("Path"))
                rawPath = value;
            else if (key == QLatin1String("IsRelative"))
                relative = value != QLatin1String("0");
        }
        flush();
    }
    return out;
}

// Follows the account list to folders. With "account1" listed, mail.account.account1.server might
// give "server1", whose mail.server.server1.directory-rel "[ProfD]ImapMail/imap.corp.example"
// becomes "<profile>/ImapMail/imap.corp.example". A missing account list gives nothing, but a list
// that is present and empty gives an empty hash, meaning that the file was understood and names no
// account.
std::optional<QHash<QString, Account>> parsePrefs(const QByteArray& text, const QString& profileFolder)
{
    const QHash<QString, QString> prefs = mailPrefValues(text);
    const auto listed = prefs.constFind(kMailAccountsPref);
    if (listed == prefs.cend())
        return std::nullopt;
    QHash<QString, Account> out;
    for (const QString& rawAccount : listed->split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString a = rawAccount.trimmed();
        const QString server = prefs.value(QStringLiteral("mail.account.") + a + QStringLiteral(".server"));
        if (server.isEmpty())
            continue;  // an account without a server holds no mail folder
        const QString base = QStringLiteral("mail.server.") + server + QLatin1Char('.');
        QString dir;
        // The directory relative to the profile is preferred over the absolute one; mid(7) drops
        // the seven characters of "[ProfD]". The absolute entry is used when the relative one is
        // missing or has another prefix.
        const QString rel = prefs.value(base + QStringLiteral("directory-rel"));
        if (rel.startsWith(QLatin1String("[ProfD]")))
            dir = profileFolder + QLatin1Char('/') + rel.mid(7);
        else if (QDir::isAbsolutePath(prefs.value(base + QStringLiteral("directory"))))
            dir = prefs.value(base + QStringLiteral("directory"));
        if (dir.isEmpty())
            return std::nullopt;  // a listed server without its folder: the file is not whole
        const QString type = prefs.value(base + QStringLiteral("type"));
        Account account;
        account.kind = mailNonEmpty(prefs.value(base + QStringLiteral("name")));
        // Servers of type "none" (local folders) and "rss" (feeds) have no login, so a userName
        // stored for them is left out of the title.
        if (type != QLatin1String("none") && type != QLatin1String("rss"))
            account.user = mailNonEmpty(prefs.value(base + QStringLiteral("userName")));
        // The key is cleaned like the profile folders, because annotate() looks it up by node
        // path. If two servers share a directory, the one listed later wins.
        out.insert(QDir::cleanPath(dir), account);
    }
    return out;
}

std::optional<QHash<QString, Account>> load(const Profile& profile)
{
    const auto prefs = platform::readCheckedFile(profile.folder + QStringLiteral("/prefs.js"), kPrefsCap);
    if (!prefs.ok())
        return std::nullopt;
    return parsePrefs(prefs.data, profile.folder);
}

// Titles the account folders in the tree and returns those whose account is gone. The returned
// pointers refer to nodes of the tree under `root`, so they are usable no longer than those nodes.
QList<FileNode*> annotate(FileNode* root, const TreeHandle& tree)
{
    if (!root)
        return {};
    // Read afresh instead of from the cache, so that a profile created since the last scan is
    // seen. The cached list is updated even when this run ends early and leaves the account data
    // as it was.
    const QList<Profile> found = profiles();
    {
        QMutexLocker locker(&mailCache().lock);
        mailCache().profiles = found;
        mailCache().profilesHome = Fmt::home();
    }
    const QString rootPath = root->path();
    QHash<QString, Account> accounts;
    QSet<QString> leftovers;
    QList<FileNode*> removed;
    bool anyProfile = false;
    for (const Profile& profile : found) {
        QList<FileNode*> versions;
        // A profile inside the scanned tree is found by lookup. The other branch serves a scan
        // that started at a version folder itself, for example "<profile>/ImapMail", where the
        // profile has no node of its own.
        if (FileNode* p = GrowthCheck::lookup(profile.folder, root)) {
            for (FileNode* c : p->children()) {
                if (c->isDirectory() && mailVersionFolderNames().contains(c->name()))
                    versions.append(c);
            }
        } else if (rootPath.left(rootPath.lastIndexOf(QLatin1Char('/'))) == profile.folder && root->isDirectory()
                   && mailVersionFolderNames().contains(rootPath.mid(rootPath.lastIndexOf(QLatin1Char('/')) + 1))) {
            // A scan root's name is its whole path, so the folder's own name comes from the path.
            versions.append(root);
        }
        QList<FileNode*> folders;
        for (FileNode* v : versions) {
            for (FileNode* c : v->children()) {
                if (c->isDirectory())
                    folders.append(c);
            }
        }
        if (folders.isEmpty())
            continue;
        // Without a complete prefs.js the folders of this profile keep their titles and none is
        // called removed.
        const auto loaded = load(profile);
        if (!loaded)
            continue;
        anyProfile = true;
        accounts.insert(*loaded);
        int matched = 0;
        // Counts the folders that the configured servers point at. With none, the paths in
        // prefs.js may simply be written differently from those in the tree, so the branch for
        // removed accounts below requires at least one match before it trusts a miss.
        for (const FileNode* f : folders)
            matched += loaded->contains(f->path());
        // Locked only for writing titles, after prefs.js has been read, so threads holding the
        // lock shared aren't kept waiting for the disk. It is released at the end of each
        // profile's turn.
        std::unique_lock<std::shared_mutex> writer;
        if (tree)
            writer = std::unique_lock(tree->mutex());
        for (FileNode* f : folders) {
            const QString path = f->path();
            if (const auto it = loaded->constFind(path); it != loaded->cend()) {
                QStringList parts;
                for (const auto& piece : {it->kind, it->user}) {
                    if (piece && !parts.contains(*piece))
                        parts.append(*piece);
                }
                tree->setDisplayTitle(f, parts.isEmpty() ? f->name() : parts.join(QStringLiteral(" · ")));
            } else if (matched > 0) {
                tree->setDisplayTitle(f, QStringLiteral("Removed Thunderbird account"));
                removed.append(f);
                leftovers.insert(path);
            }
        }
    }
    if (!anyProfile)
        return {};  // the previous scan's knowledge stays
    {
        QMutexLocker locker(&mailCache().lock);
        mailCache().accounts = accounts;
        mailCache().leftoverPaths = leftovers;
    }
    // The profile is the person's data the cleaner refuses; the folders of
    // removed accounts are the one exception it lets through.
    CleanupExceptions::setMailLeftovers(leftovers);
    return removed;
}

// Answers only for the account folder itself: exactly two components below the profile.
// "<profile>/ImapMail" and anything inside an account give nothing.
std::optional<QString> accountFolder(const QString& path)
{
    const auto split = mailSplit(path);
    if (!split || split->second.size() != 2 || !mailVersionFolderNames().contains(split->second[0]))
        return std::nullopt;
    return path;
}

// Finds the account folders that belong to a node, whichever level it is at. An account folder
// gives itself, a node inside one gives that enclosing folder, and a profile or version folder
// gives the accounts below it, largest first. The node may be const but the results are not, hence
// the casts.
QList<FileNode*> accountFolders(const FileNode* node)
{
    if (!node)
        return {};
    const QString path = node->path();
    const auto split = mailSplit(path);
    if (!split)
        return {};
    if (accountFolder(path))
        return {const_cast<FileNode*>(node)};
    for (const FileNode* p = node->parent; p; p = p->parent) {
        if (accountFolder(p->path()))
            return {const_cast<FileNode*>(p)};
    }
    QList<const FileNode*> versions;
    if (path == split->first.folder) {
        for (const FileNode* c : node->children()) {
            if (c->isDirectory() && mailVersionFolderNames().contains(c->name()))
                versions.append(c);
        }
    } else {
        // This can also be an unrelated folder in the profile. Its children then fail the
        // accountFolder() test below, so the list stays empty.
        versions.append(node);
    }
    QList<FileNode*> out;
    for (const FileNode* v : versions) {
        for (FileNode* c : v->children()) {
            if (c->isDirectory() && accountFolder(c->path()))
                out.append(c);
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const FileNode* a, const FileNode* b) { return a->size > b->size; });
    return out;
}

std::optional<QString> context(const QString& path)
{
    // Resolved before locking: mailAccountID() reaches knownProfiles(), which takes this same
    // non-recursive mutex, so calling it with the lock held would deadlock.
    const auto id = mailAccountID(path);
    if (!id)
        return std::nullopt;
    QMutexLocker locker(&mailCache().lock);
    // Removed folders are tested first and include everything below them, so a mailbox file in a
    // removed account gets the same sentence as the account folder.
    for (const QString& left : std::as_const(mailCache().leftoverPaths)) {
        if (path == left || path.startsWith(left + QLatin1Char('/')))
            return QStringLiteral(
                "This Thunderbird account folder belongs to an account that is no longer set up on this computer.");
    }
    // An account without a name gives no sentence, as does a folder that no annotate() run has
    // recorded.
    const auto it = mailCache().accounts.constFind(*id);
    if (it != mailCache().accounts.cend() && it->kind)
        return QStringLiteral("This is the Thunderbird folder of the person's ") + *it->kind
            + QStringLiteral(" account, which is still set up.");
    return std::nullopt;
}

// Gives a short label for an account folder, such as "Work account". The plain "account" covers a
// folder with the right position but no recorded name. As in context(), the path is checked before
// the lock is taken.
std::optional<QString> kindName(const QString& path)
{
    if (!accountFolder(path))
        return std::nullopt;
    QMutexLocker locker(&mailCache().lock);
    if (mailCache().leftoverPaths.contains(path))
        return QStringLiteral("removed account");
    const auto it = mailCache().accounts.constFind(path);
    if (it != mailCache().accounts.cend() && it->kind)
        return *it->kind + QStringLiteral(" account");
    return QStringLiteral("account");
}

// Matches the removed folder's own path only; a path inside it gives false, unlike in context().
bool isLeftover(const QString& path)
{
    QMutexLocker locker(&mailCache().lock);
    return mailCache().leftoverPaths.contains(path);
}

// Derives the mailbox name from a file path. Thunderbird keeps subfolders in "<name>.sbd" and an
// index in "<name>.msf", so "INBOX.sbd/Work.msf" becomes "INBOX/Work". The account folder itself
// is no mailbox and gives nothing.
std::optional<Mailbox> mailbox(const QString& path)
{
    const auto id = mailAccountID(path);
    if (!id || path.size() <= id->size())
        return std::nullopt;
    const QStringList parts = path.mid(id->size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringList names;
    for (const QString& part : parts) {
        if (part.endsWith(QLatin1String(".sbd"))) {
            names.append(part.chopped(4));
            continue;
        }
        names.append(part.endsWith(QLatin1String(".msf")) ? part.chopped(4) : part);
        // The first component without ".sbd" is the mailbox itself, so anything after it is
        // ignored.
        break;
    }
    if (names.isEmpty())
        return std::nullopt;
    return Mailbox{*id, names.join(QLatin1Char('/'))};
}

// Tells trash and junk by the last part of the name, in several languages: "[Gmail]/Trash" is
// looked up as "trash". The whole part has to match, so "Trash 2" gives nothing. New entries must
// be lower case, because the name is lowered before the lookup.
std::optional<Kind> kind(const Mailbox& mailbox)
{
    static const QSet<QString> trash = {
        QStringLiteral("deleted messages"), QStringLiteral("deleted items"), QStringLiteral("trash"),
        QStringLiteral("bin"), QStringLiteral("papierkorb"), QStringLiteral("gelöschte objekte"),
        QStringLiteral("corbeille"), QStringLiteral("éléments supprimés"), QStringLiteral("papelera"),
        QStringLiteral("elementos eliminados"), QStringLiteral("cestino"), QStringLiteral("posta eliminata"),
        QStringLiteral("prullenbak"), QStringLiteral("verwijderde items"), QStringLiteral("lixeira"),
        QStringLiteral("itens excluídos"), QStringLiteral("papperskorg"), QStringLiteral("borttaget")};
    static const QSet<QString> junk = {QStringLiteral("junk"),      QStringLiteral("junk e-mail"),
                                       QStringLiteral("junk email"), QStringLiteral("spam"),
                                       QStringLiteral("bulk mail"), QStringLiteral("werbung"),
                                       QStringLiteral("indésirables"), QStringLiteral("correo no deseado")};
    const QStringList parts = mailbox.name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString last = (parts.isEmpty() ? mailbox.name : parts.last()).toLower();
    if (trash.contains(last))
        return Kind::Trash;
    if (junk.contains(last))
        return Kind::Junk;
    return std::nullopt;
}

bool show(const Mailbox& mailbox, const std::function<bool(const QString&, const QStringList&)>& launch)
{
    const auto split = mailSplit(mailbox.account);
    if (!split)
        return false;
    const Profile& p = split->first;
    // An argument list, never a shell line: the profile name is data.
    QString program = QStringLiteral("thunderbird");
    QStringList args{QStringLiteral("-P"), p.name, QStringLiteral("-mail")};
    if (!p.flatpakId.isEmpty()) {
        program = QStringLiteral("flatpak");
        // The Flatpak arguments go in front, giving "flatpak run <id> -P <name> -mail"; what
        // follows the id is passed on to Thunderbird.
        args = QStringList{QStringLiteral("run"), p.flatpakId} + args;
    }
    if (launch)
        launch(program, args);
    else
        QProcess::startDetached(program, args);
    return false;  // Thunderbird opens on the profile, not on the folder
}

// Reads the files and folders directly and leaves the cache alone, so its answer doesn't depend on
// an earlier annotate().
QString debug()
{
    const QList<Profile> found = profiles();
    QStringList lines;
    lines.append(QStringLiteral("open=") + QString::number(found.size()) + QStringLiteral(" profiles"));
    int readable = 0;
    int servers = 0;
    QHash<QString, Account> all;
    for (const Profile& p : found) {
        if (const auto loaded = load(p)) {
            ++readable;
            servers += int(loaded->size());
            all.insert(*loaded);
        }
    }
    lines.append(QStringLiteral("prepare=") + QString::number(readable) + QStringLiteral(" prefs.js read whole"));
    lines.append(QStringLiteral("rows=") + QString::number(servers));
    QStringList kinds;
    for (const Account& a : std::as_const(all)) {
        if (a.kind && !kinds.contains(QLatin1Char('"') + *a.kind + QLatin1Char('"')))
            kinds.append(QLatin1Char('"') + *a.kind + QLatin1Char('"'));
    }
    kinds.sort();
    // The -1 means that no prefs.js could be read, as opposed to 0 for files that list no account.
    // This counts distinct folders, while "rows" adds up the profiles, so the two can differ when
    // profiles share a folder.
    lines.append(QStringLiteral("loaded=") + QString::number(readable ? all.size() : -1) + QStringLiteral(" kinds=[")
                 + kinds.join(QStringLiteral(", ")) + QLatin1Char(']'));
    QStringList ids = all.keys();
    // Hash order can change between runs; sorting keeps the output comparable.
    ids.sort();
    lines.append(QStringLiteral("ids=") + ids.join(QLatin1Char(',')));
    QStringList folders;
    for (const Profile& p : found) {
        for (const QString& v : mailVersionFolderNames()) {
            for (const QString& n : QDir(p.folder + QLatin1Char('/') + v).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
                folders.append(v + QLatin1Char('/') + n);
        }
    }
    folders.sort();
    lines.append(QStringLiteral("folders=") + folders.join(QLatin1Char(',')));
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

}  // namespace korvane::MailAccounts
