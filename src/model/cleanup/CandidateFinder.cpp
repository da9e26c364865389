#include "model/cleanup/CandidateFinder.h"

#include "model/cleanup/CacheFolders.h"
#include "model/cleanup/Cleaner.h"
#include "model/cleanup/KnownRule.h"
#include "model/cleanup/OldExtensions.h"
#include "model/cleanup/RunningApps.h"
#include "model/scan/Fmt.h"
#include "platform/Trash.h"

#include <QDateTime>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <array>
#include <numeric>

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

// The ASCII letters, digits, "." and "_" a name holds, one bit each: a
// name without one of a keyword's characters can neither be nor contain it.
uint64_t finderCharMask(QStringView text)
{
    uint64_t mask = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= u'a' && u <= u'z')
            mask |= uint64_t(1) << (u - u'a');
        else if (u >= u'0' && u <= u'9')
            mask |= uint64_t(1) << (26 + u - u'0');
        else if (u == u'.')
            mask |= uint64_t(1) << 36;
        else if (u == u'_')
            mask |= uint64_t(1) << 37;
    }
    return mask;
}

// Equal to a keyword, or containing one longer than three characters.
bool matchesKeyword(const QString& lowerName)
{
    static const char* const keywords[] = {
        "cache",  "caches",   "_cacache",  "tmp",     "temp",          "log",           "logs",       "deriveddata",
        ".gradle", ".m2",     "devicesupport", "coresimulator", "crash", "diagnostic", "backup",     "backups",
        "installer", "update", "updates",  ".vm",     "vm_bundles",    "vm.bundle",     ".bundle",    "snapshot",
        "trash",  "old",      "dump",      "artifacts", "build"};
    constexpr size_t count = sizeof keywords / sizeof keywords[0];
    static const std::array<uint64_t, count> masks = [] {
        std::array<uint64_t, count> out{};
        for (size_t i = 0; i < count; ++i)
            out[i] = finderCharMask(QString::fromLatin1(keywords[i]));
        return out;
    }();
    // Every name of a big item is tested: the masks spare most of the searches.
    const uint64_t name = finderCharMask(lowerName);
    for (size_t i = 0; i < count; ++i) {
        if (masks[i] & ~name)
            continue;
        const QLatin1String word(keywords[i]);
        if (lowerName == word || (word.size() > 3 && lowerName.contains(word)))
            return true;
    }
    return false;
}

struct Walker {
    const RunningApps& running;
    const TreeHandle& tree;
    std::vector<Candidate> named, big, spread;
    std::vector<Suggestion> ready;  // old extension copies, in walk order
    QString homeTrash = Fmt::tilde(platform::homeTrashDir());
    // Inside the home folder a child's tilde path is its parent's plus its
    // name (not when the home folder is "/", which keeps paths as they are).
    bool tildeByParent = Fmt::home() != QLatin1String("/");

    // `tpath` is `path` written with "~" (Fmt::tilde).
    void visit(FileNode* node, const QString& path, const QString& tpath, int depth)
    {
        const bool parentInHome = tildeByParent && tpath.startsWith(QLatin1Char('~'));
        for (FileNode* child : node->children()) {
            if (!visitChild(child, path, tpath, parentInHome, depth))
                break;
        }
    }

    // One child of a folder at `path`; false when the child is too small,
    // and so are all that follow it (children are sorted by size).
    bool visitChild(FileNode* child, const QString& path, const QString& tpath, bool parentInHome, int depth)
    {
        if (child->size < kSmallest)
            return false;
        if (child->isSynthetic())
            return true;
        const QString name = child->name();
        const QString childPath = path == QLatin1String("/") ? QLatin1Char('/') + name : path + QLatin1Char('/') + name;
        const QString t = parentInHome ? tpath + QLatin1Char('/') + name : Fmt::tilde(childPath);
        // Never into the Trash: what lies there is already on its way out.
        if (t == QLatin1String("~/.Trash") || t == homeTrash)
            return true;
        const QString lower = name.toLower();
        const bool isDir = child->isDirectory();
        if (isDir) {
            if (OldExtensions::editors().contains(t)) {
                for (Suggestion& s : OldExtensions::suggestions(child, childPath, t, running, tree))
                    ready.push_back(std::move(s));
                return true;
            }
            if (CacheFolders::roots().contains(t)) {
                visit(child, childPath, t, depth + 1);
                return true;
            }
        }
        if (isDir && lower == QLatin1String("node_modules") && child->parent
            && now() - NodeModules::lastWorked(child->parent) < kRecentProject)
            return true;
        if (const KnownRule* rule = KnownRule::match(t, lower, isDir)) {
            named.push_back({child, childPath, rule});
            return true;
        }
        if (matchesKeyword(lower)) {
            // A keyword folder above a catalogue place (".gradle", ".m2",
            // "CoreSimulator") would hide the place: go in to find it, and
            // leave the folder itself unoffered.
            if (isDir && KnownRule::holdsExactPlace(t))
                visit(child, childPath, t, depth + 1);
            else
                named.push_back({child, childPath, nullptr});
            return true;
        }
        if (isDir) {
            if (child->size > kSpreadSize && child->childCount() > 0
                && kSpreadShare * double(child->size) > double(child->child(0)->size))
                spread.push_back({child, childPath, nullptr});
            if (depth <= kMaxDepth)
                visit(child, childPath, t, depth + 1);
        } else if (child->size > kBigFile) {
            big.push_back({child, childPath, nullptr});
        }
        return true;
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
    Walker w{running, tree, {}, {}, {}, {}};
    const QString rootPath = root->path();
    const QString rootTilde = Fmt::tilde(rootPath);
    const bool rootInHome = w.tildeByParent && rootTilde.startsWith(QLatin1Char('~'));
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
    QtConcurrent::blockingMap(order, [&](const size_t& i) {
        parts[i].visitChild(tops[i], rootPath, rootTilde, rootInHome, 0);
    });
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
        s.reason = row.reason + (belowCacheRoot ? CacheFolders::ageNote(c.node) : QString());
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
        if (child->name() == QLatin1String("node_modules"))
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
