#include "model/cleanup/CandidateFinder.h"

#include "model/cleanup/CacheFolders.h"
#include "model/cleanup/Cleaner.h"
#include "model/cleanup/KnownRule.h"
#include "model/cleanup/OldExtensions.h"
#include "model/cleanup/RunningApps.h"
#include "model/scan/Fmt.h"
#include "platform/Trash.h"

#include <QDateTime>
#include <QHash>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <array>
#include <numeric>
#include <string>
#include <string_view>
#include <unordered_set>

namespace korvane {

namespace {
constexpr int64_t kSmallest = 20000000;        // smaller children end a folder's loop
constexpr double kRecentProject = 2592000.0;    // 30 days
constexpr int64_t kSpreadSize = 999999999;      // a spread folder is larger than this
constexpr double kSpreadShare = 0.6;
constexpr int kMaxDepth = 13;
constexpr int64_t kBigFile = 249999999;         // a big file is larger than this
constexpr size_t kNamedCap = 160, kBigCap = 30, kSpreadCap = 30;

double now()
{
    return double(QDateTime::currentSecsSinceEpoch());
}

// Names telling of something left over: an item's lower-case name equal to
// one, or containing one longer than three characters, is a candidate.
const char* const keywords[] = {
    "cache",  "caches",   "_cacache",  "tmp",     "temp",          "log",           "logs",       "deriveddata",
    ".gradle", ".m2",     "devicesupport", "coresimulator", "crash", "diagnostic", "backup",     "backups",
    "installer", "update", "updates",  ".vm",     "vm_bundles",    "vm.bundle",     ".bundle",    "snapshot",
    "trash",  "old",      "dump",      "artifacts", "build"};

// The ASCII letters, digits, "." and "_" a name holds, one bit each: a
// name without one of a keyword's characters can neither be nor contain it.
char32_t charCode(QChar c)
{
    return c.unicode();
}
char32_t charCode(char c)
{
    return uint8_t(c);
}
template <typename Text>
uint64_t finderCharMask(const Text& text)
{
    uint64_t mask = 0;
    for (const auto c : text) {
        const char32_t u = charCode(c);
        if (u >= U'a' && u <= U'z')
            mask |= uint64_t(1) << (u - U'a');
        else if (u >= U'0' && u <= U'9')
            mask |= uint64_t(1) << (26 + u - U'0');
        else if (u == U'.')
            mask |= uint64_t(1) << 36;
        else if (u == U'_')
            mask |= uint64_t(1) << 37;
    }
    return mask;
}

const std::array<uint64_t, std::size(keywords)>& keywordMasks()
{
    static const std::array<uint64_t, std::size(keywords)> masks = [] {
        std::array<uint64_t, std::size(keywords)> out{};
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = finderCharMask(std::string_view(keywords[i]));
        return out;
    }();
    return masks;
}

// Equal to a keyword, or containing one longer than three characters.
bool matchesKeyword(const QString& lowerName)
{
    // Every name of a big item is tested: the masks spare most of the searches.
    const uint64_t name = finderCharMask(QStringView(lowerName));
    for (size_t i = 0; i < std::size(keywords); ++i) {
        if (keywordMasks()[i] & ~name)
            continue;
        const QLatin1String word(keywords[i]);
        if (lowerName == word || (word.size() > 3 && lowerName.contains(word)))
            return true;
    }
    return false;
}

// Everything a walk compares tilde paths with, and the root's texts, made
// once per search and shared by the walkers.
struct WalkPlaces {
    QString rootPath, rootTilde;
    bool rootInHome = false;
    QString homeTrash = Fmt::tilde(platform::homeTrashDir());
    // Inside the home folder a child's tilde path is its parent's plus its
    // name (not when the home folder is "/", which keeps paths as they are).
    bool tildeByParent = Fmt::home() != QLatin1String("/");
    std::string home = Fmt::home().toStdString();
    // Every tilde path a rule, an editor, a cache root or the Trash names,
    // and every folder above one, as UTF-8: an item whose tilde path is none
    // of them, in a folder that is none of them, is judged by its name alone.
    std::unordered_set<std::string> special;
    std::vector<bool> specialLength;
    // The byte screen is exact only when none of those texts holds a
    // replacement character (a home folder whose name is not UTF-8).
    bool bytesExact = true;

    WalkPlaces(FileNode* root)
    {
        rootPath = root->path();
        rootTilde = Fmt::tilde(rootPath);
        rootInHome = tildeByParent && rootTilde.startsWith(QLatin1Char('~'));
        QStringList places = {QStringLiteral("~/.Trash"), homeTrash, QStringLiteral("~/.cache"),
                              QStringLiteral("~/Library/Caches")};
        places += CacheFolders::roots().values();
        places += OldExtensions::editors().keys();
        for (const KnownRule& rule : KnownRule::all())
            places += rule.places.values();
        if (Fmt::home().contains(QChar::ReplacementCharacter))
            bytesExact = false;
        for (const QString& place : places) {
            if (place.contains(QChar::ReplacementCharacter))
                bytesExact = false;
            for (qsizetype cut = place.lastIndexOf(QLatin1Char('/')); cut > 0;
                 cut = place.lastIndexOf(QLatin1Char('/'), cut - 1))
                addSpecial(place.left(cut).toStdString());
            addSpecial(place.toStdString());
        }
    }
    void addSpecial(std::string bytes)
    {
        if (specialLength.size() <= bytes.size())
            specialLength.resize(bytes.size() + 1);
        specialLength[bytes.size()] = true;
        special.insert(std::move(bytes));
    }
    bool isSpecial(std::string_view t) const
    {
        return t.size() < specialLength.size() && specialLength[t.size()] && special.count(std::string(t));
    }
};

// A lower-case ASCII name that some test of the walk looks at: a keyword,
// or a name one of the catalogue's tested rows reads (KnownRule.cpp).
bool nameNeedsText(std::string_view lower)
{
    using namespace std::string_view_literals;
    static constexpr std::string_view exactNames[] = {".adobetemp"sv, "adobe temp"sv, "node_modules"sv};
    static constexpr std::string_view endings[] = {".log"sv, ".log.old"sv, ".dmg"sv, ".pkg"sv, ".iso"sv,
                                                   ".img"sv, ".ipsw"sv,    ".deb"sv, ".rpm"sv};
    const uint64_t mask = finderCharMask(lower);
    for (size_t i = 0; i < std::size(keywords); ++i) {
        if (keywordMasks()[i] & ~mask)
            continue;
        const std::string_view word(keywords[i]);
        if (lower == word || (word.size() > 3 && lower.find(word) != std::string_view::npos))
            return true;
    }
    for (const std::string_view name : exactNames) {
        if (lower == name)
            return true;
    }
    // Most names end in none of the endings' last letters: one look at the
    // name's last byte spares the comparisons.
    if (!lower.empty()) {
        const char last = lower.back();
        for (const std::string_view ending : endings) {
            if (ending.back() == last && lower.ends_with(ending))
                return true;
        }
    }
    return lower.starts_with("claude-"sv);
}

// The walk keeps the current folder's path as the bytes the tree holds and
// builds text (QString) only for an item some rule must read or that
// becomes a candidate: most items of a big tree are judged by their size
// and the bytes of their name.
struct Walker {
    const RunningApps& running;
    const TreeHandle& tree;
    const WalkPlaces& places;
    std::vector<Candidate> named, big, spread;
    std::vector<Suggestion> ready;  // old extension copies, in walk order

    // Where the walk stands: the folder's path, its tilde path (the path
    // itself when `tIsPath`), whether it lies in the home folder, whether it
    // is one of the special places, and the folders from a child of the root
    // down to it.
    std::string path, tpath;
    bool tIsPath = false, inHome = false, inSpecial = false;
    std::vector<FileNode*> chain;
    std::string lower;

    Walker(const RunningApps& r, const TreeHandle& t, const WalkPlaces& p, FileNode* root)
        : running(r), tree(t), places(p)
    {
        const QByteArray bytes = root->pathBytes();
        path.assign(bytes.constData(), size_t(bytes.size()));
        setTildeFromPath();
        inHome = places.tildeByParent && tilde().starts_with('~');
        inSpecial = places.isSpecial(tilde());
    }

    std::string_view tilde() const { return tIsPath ? std::string_view(path) : std::string_view(tpath); }

    // Fmt::tilde on bytes.
    void setTildeFromPath()
    {
        const std::string& h = places.home;
        if (path == h) {
            tpath = "~";
            tIsPath = false;
        } else if (h != "/" && path.size() > h.size() && path.starts_with(h) && path[h.size()] == '/') {
            tpath.assign("~");
            tpath.append(path, h.size());
            tIsPath = false;
        } else {
            tIsPath = true;
        }
    }

    // The child's path and tilde path as text, built as the walk always
    // built them: from the root's texts, one decoded name at a time.
    void texts(FileNode* child, QString& childPath, QString& t) const
    {
        childPath = places.rootPath;
        t = places.rootTilde;
        bool parentInHome = places.rootInHome;
        auto step = [&](const FileNode* n) {
            const QString name = n->name();
            QString p = childPath == QLatin1String("/") ? QLatin1Char('/') + name : childPath + QLatin1Char('/') + name;
            t = parentInHome ? t + QLatin1Char('/') + name : Fmt::tilde(p);
            childPath = std::move(p);
            parentInHome = places.tildeByParent && t.startsWith(QLatin1Char('~'));
        };
        for (const FileNode* n : chain)
            step(n);
        step(child);
    }
    QString pathText(FileNode* child) const
    {
        QString p, t;
        texts(child, p, t);
        return p;
    }

    // Into the child whose path the walk holds.
    void visit(FileNode* node, int depth)
    {
        chain.push_back(node);
        for (FileNode* child : node->children()) {
            if (!visitChild(child, depth))
                break;
        }
        chain.pop_back();
    }

    // One child of the current folder; false when the child is too small,
    // and so are all that follow it (children are sorted by size).
    bool visitChild(FileNode* child, int depth)
    {
        if (child->size < kSmallest)
            return false;
        if (child->isSynthetic())
            return true;
        const size_t pathLen = path.size(), tLen = tpath.size();
        const bool wasTIsPath = tIsPath, wasInHome = inHome, wasInSpecial = inSpecial;
        std::string savedT;
        const std::string_view name = child->nameBytes();
        if (path.size() != 1 || path[0] != '/')
            path += '/';
        path += name;
        if (wasInHome) {
            // The parent's tilde path plus "/" and the name.
            if (wasTIsPath)
                tpath.assign(path, 0, pathLen);
            tpath += '/';
            tpath += name;
            tIsPath = false;
        } else {
            if (!wasTIsPath)
                savedT = tpath;
            setTildeFromPath();
        }
        inHome = places.tildeByParent && tilde().starts_with('~');
        const bool parentSpecial = wasInSpecial;
        // Every folder above a special place is one too, so below the home
        // folder only a special folder's children need the look-up.
        inSpecial = (!wasInHome || wasInSpecial) && places.isSpecial(tilde());

        bool needsText = !places.bytesExact || parentSpecial || inSpecial;
        lower.assign(name);
        for (char& c : lower) {
            if (c & 0x80)
                needsText = true;
            else if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        }
        needsText = needsText || nameNeedsText(lower);
        if (needsText)
            judgeByText(child, depth);
        else
            judgeBySize(child, depth);

        path.resize(pathLen);
        tIsPath = wasTIsPath;
        if (!wasTIsPath)
        {
            if (wasInHome)
                tpath.resize(tLen);
            else
                tpath = std::move(savedT);
        }
        inHome = wasInHome;
        inSpecial = wasInSpecial;
        return true;
    }

    void judgeBySize(FileNode* child, int depth)
    {
        if (child->isDirectory()) {
            if (child->size > kSpreadSize && child->childCount() > 0
                && kSpreadShare * double(child->size) > double(child->child(0)->size))
                spread.push_back({child, pathText(child), nullptr});
            if (depth <= kMaxDepth)
                visit(child, depth + 1);
        } else if (child->size > kBigFile) {
            big.push_back({child, pathText(child), nullptr});
        }
    }

    void judgeByText(FileNode* child, int depth)
    {
        QString childPath, t;
        texts(child, childPath, t);
        const QString name = child->name();
        // Never into the Trash: what lies there is already on its way out.
        if (t == QLatin1String("~/.Trash") || t == places.homeTrash)
            return;
        const QString lowerName = name.toLower();
        const bool isDir = child->isDirectory();
        if (isDir) {
            if (OldExtensions::editors().contains(t)) {
                for (Suggestion& s : OldExtensions::suggestions(child, childPath, t, running, tree))
                    ready.push_back(std::move(s));
                return;
            }
            if (CacheFolders::roots().contains(t)) {
                visit(child, depth + 1);
                return;
            }
        }
        if (isDir && lowerName == QLatin1String("node_modules") && child->parent
            && now() - NodeModules::lastWorked(child->parent) < kRecentProject)
            return;
        if (const KnownRule* rule = KnownRule::match(t, lowerName, isDir)) {
            named.push_back({child, childPath, rule});
            return;
        }
        if (matchesKeyword(lowerName)) {
            // A keyword folder above a catalogue place (".gradle", ".m2",
            // "CoreSimulator") would hide the place: go in to find it, and
            // leave the folder itself unoffered.
            if (isDir && KnownRule::holdsExactPlace(t))
                visit(child, depth + 1);
            else
                named.push_back({child, childPath, nullptr});
            return;
        }
        if (isDir) {
            if (child->size > kSpreadSize && child->childCount() > 0
                && kSpreadShare * double(child->size) > double(child->child(0)->size))
                spread.push_back({child, childPath, nullptr});
            if (depth <= kMaxDepth)
                visit(child, depth + 1);
        } else if (child->size > kBigFile) {
            big.push_back({child, childPath, nullptr});
        }
    }

    // Appends what another walker found after what this one found.
    void append(Walker& other)
    {
        for (auto* list : {&named, &big, &spread}) {
            auto& from = list == &named ? other.named : list == &big ? other.big : other.spread;
            list->insert(list->end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
        }
        ready.insert(ready.end(), std::make_move_iterator(other.ready.begin()),
                     std::make_move_iterator(other.ready.end()));
    }
};

void sortBySize(std::vector<Candidate>& list)
{
    std::stable_sort(list.begin(), list.end(),
                     [](const Candidate& a, const Candidate& b) { return a.node->size > b.node->size; });
}
}  // namespace

QString CandidateFinder::shellQuoted(const QString& path)
{
    QString inner = path;
    inner.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

CandidateFinder::Result CandidateFinder::find(FileNode* root, const RunningApps& running, const TreeHandle& tree)
{
    Result result;
    if (!root)
        return result;
    const WalkPlaces places(root);
    Walker w(running, tree, places, root);
    // The root's big children are walked side by side, each by a walker of
    // its own (the tree is only read), and their finds joined in the root's
    // order: the same lists, in the same order, as one walk.
    std::vector<FileNode*> tops;
    for (FileNode* child : root->children()) {
        if (child->size < kSmallest)
            break;
        tops.push_back(child);
    }
    std::vector<Walker> parts(tops.size(), w);
    std::vector<size_t> order(tops.size());
    std::iota(order.begin(), order.end(), size_t(0));
    QtConcurrent::blockingMap(order, [&](const size_t& i) { parts[i].visitChild(tops[i], 0); });
    for (Walker& part : parts)
        w.append(part);
    sortBySize(w.named);
    sortBySize(w.big);
    sortBySize(w.spread);

    // A recognised application cache needs no AI.
    for (const Candidate& c : w.named) {
        if (result.candidates.size() >= kNamedCap)
            break;
        if (c.rule && CacheFolders::isBelowRoot(Fmt::tilde(c.path)))
            continue;
        result.candidates.push_back(c);
    }
    for (size_t i = 0; i < w.big.size() && i < kBigCap; ++i)
        result.candidates.push_back(w.big[i]);
    for (size_t i = 0; i < w.spread.size() && i < kSpreadCap; ++i)
        result.candidates.push_back(w.spread[i]);

    // Whether each tool a row's own clean needs is installed, asked once per
    // search and only for a row found: where it isn't, its folder goes to the
    // Trash, and the row says so.
    QHash<QString, bool> installed;
    for (const Candidate& c : w.named) {
        if (!c.rule)
            continue;
        if (c.node->name() == QLatin1String("node_modules")) {
            if (auto s = NodeModules::suggestion(c, tree)) {
                result.rules.push_back(std::move(*s));
                continue;
            }
        }
        const KnownRule& row = *c.rule;
        const QString t = Fmt::tilde(c.path);
        const bool belowCacheRoot = CacheFolders::isBelowRoot(t);
        Suggestion s;
        s.id = QUuid::createUuid();
        s.node = c.node;
        s.tree = tree;
        s.verdict = row.verdict;
        s.title = row.title;
        if (row.title == QLatin1String("App temporary files") || row.title == QLatin1String("Tool temporary files"))
        {
            const auto flatpak = CacheFolders::flatpakCacheApp(t);
            const auto browser = CacheFolders::browserCacheApp(t);
            s.title = (flatpak   ? CacheFolders::flatpakAppName(*flatpak)
                       : browser ? *browser
                                 : CacheFolders::friendlyName(c.node->name()))
                + QStringLiteral(" cache");
        }
        // A row for one file names the file; its reason says what it is.
        // Several rows of one kind ("Log file", "Installer you already
        // used") would otherwise read alike, and only hovering told which.
        if (!c.node->isDirectory())
            s.title = c.node->name();
        s.reason = row.reason + (belowCacheRoot ? CacheFolders::ageNote(c.node) : QString());
        if (const auto tool = Cleaner::cleaningTool(row.action); tool && !row.reasonWithoutTool.isEmpty()) {
            if (!installed.contains(*tool))
                installed.insert(*tool, Cleaner::toolInstalled(*tool));
            if (!installed.value(*tool))
                s.reason = row.reasonWithoutTool;
        }
        s.action = Cleaner::validated(row.action, c.path);
        s.expertCommand = QString(row.command).replace(QStringLiteral("{path}"), shellQuoted(c.path));
        s.source = Suggestion::Source::Rule;
        result.rules.push_back(s.adjusted(running));
    }
    for (Suggestion& s : w.ready)
        result.rules.push_back(std::move(s));
    return result;
}

double NodeModules::lastWorked(const FileNode* project)
{
    double latest = project->mtime;
    for (const FileNode* child : project->children()) {
        if (child->nameBytes() == "node_modules")
            continue;
        latest = std::max(latest, child->mtime);
        size_t seen = 0;
        for (const FileNode* grand : child->children()) {
            if (++seen > 200)
                break;
            latest = std::max(latest, grand->mtime);
        }
    }
    return latest;
}

QString NodeModules::ageText(int64_t days)
{
    if (days <= 59)
        return QString::number(days) + QStringLiteral(" days ago");
    if (days > 729)
        return QString::number(days / 365) + QStringLiteral(" years ago");
    return QString::number(days / 30) + QStringLiteral(" months ago");
}

std::optional<Suggestion> NodeModules::suggestion(const Candidate& candidate, const TreeHandle& tree)
{
    const FileNode* project = candidate.node ? candidate.node->parent : nullptr;
    if (!project)
        return std::nullopt;
    const int64_t days = int64_t((now() - lastWorked(project)) / 86400.0);
    QSet<QString> names;
    for (const FileNode* c : project->children())
        names.insert(c->name());
    QString install = QStringLiteral("npm install");
    if (names.contains(QStringLiteral("pnpm-lock.yaml")))
        install = QStringLiteral("pnpm install");
    else if (names.contains(QStringLiteral("yarn.lock")))
        install = QStringLiteral("yarn install");
    else if (names.contains(QStringLiteral("bun.lockb")) || names.contains(QStringLiteral("bun.lock")))
        install = QStringLiteral("bun install");

    const QString projectName = project->name();
    Suggestion s;
    s.id = QUuid::createUuid();
    s.node = candidate.node;
    s.tree = tree;
    s.verdict = days < 181 ? Verdict::Caution : Verdict::Safe;
    s.title = QStringLiteral("node_modules in “") + projectName + QStringLiteral("”");
    s.reason = QStringLiteral("Code packages the “") + projectName + QStringLiteral("” project downloaded. You last worked on it ")
        + ageText(days) + QStringLiteral(". ") + QStringLiteral("Your own code isn't touched; if you go back to it, run `")
        + install + QStringLiteral("` in its folder to get them back (takes a minute or two).");
    s.action = CleanAction::Trash;
    s.expertCommand = QStringLiteral("rm -rf ") + CandidateFinder::shellQuoted(candidate.path);
    s.source = Suggestion::Source::Rule;
    return s;
}

}  // namespace korvane
