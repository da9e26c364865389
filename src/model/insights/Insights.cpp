/*
 * Summarises a scanned tree for the computer's owner, defines the AI overview's prompt and JSON,
 * and keeps a saved list of cloud files whose local copy is still to be freed. computeLocked()
 * takes the tree's lock shared and runs categorize() and topFolders() under it; neither locks by
 * itself, so a direct caller has to hold the lock. The schema, the prompt, decode() and encode()
 * share one JSON shape, so a key changed in one has to change in the others. PendingUploads stands
 * apart: add() records a path and later process() passes try to free it, with the settings list as
 * their shared state.
 */
#include "model/insights/Insights.h"

#include "model/cloud/CloudFiles.h"
#include "model/scan/PersonalFiles.h"
#include "model/state/StateSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace korvane {

namespace {

const QString kSystemCategory = QStringLiteral("Linux & system");

// The tip's icon key in the AI's answer.
const QString kTipIconKey = QStringLiteral("symbol");

// The keys have to match the category strings used in InsightsBreakdown letter for letter. A
// category renamed there but not here still shows up, but in the fallback grey.
Insights::Hue insightsHueOf(const QString& name)
{
    static const QHash<QString, Insights::Hue> hues = {
        {QStringLiteral("Apps"), Insights::Hue::Blue},
        {QStringLiteral("Photos & videos"), Insights::Hue::Pink},
        {QStringLiteral("Music"), Insights::Hue::Purple},
        {QStringLiteral("Documents & Desktop"), Insights::Hue::Orange},
        {QStringLiteral("Downloads"), Insights::Hue::Yellow},
        {QStringLiteral("Developer tools"), Insights::Hue::Green},
        {QStringLiteral("Caches & logs"), Insights::Hue::Teal},
        {QStringLiteral("App data"), Insights::Hue::Indigo},
        {QStringLiteral("Cloud folders"), Insights::Hue::Cyan},
        {QStringLiteral("Your projects & other files"), Insights::Hue::Mint},
        {kSystemCategory, Insights::Hue::Gray},
        {QStringLiteral("Hidden space"), Insights::Hue::HiddenGrey},
        {QStringLiteral("Other"), Insights::Hue::OtherGrey},
    };
    return hues.value(name, Insights::Hue::OtherGrey);
}

// The root needs its own case: "/" and "usr" give "/usr", where plain joining would give "//usr"
// and miss the exact path comparisons made on the result.
QString insightsChildPath(const QString& parent, const QString& name)
{
    return parent == QLatin1String("/") ? QLatin1Char('/') + name : parent + QLatin1Char('/') + name;
}

bool insightsIsSystemPath(const QString& path)
{
    static const QStringList fixed = {
        QStringLiteral("/System"), QStringLiteral("/usr"),  QStringLiteral("/bin"),  QStringLiteral("/sbin"),
        QStringLiteral("/private"), QStringLiteral("/Library"), QStringLiteral("/opt"), QStringLiteral("/cores"),
        QStringLiteral("/etc"),    QStringLiteral("/var"),  QStringLiteral("/boot"), QStringLiteral("/srv"),
        QStringLiteral("/root")};
    // The prefix test takes in /lib, /lib32 and /lib64 without listing each. It is case-sensitive,
    // which is why /Library has its own entry above.
    return fixed.contains(path) || path.startsWith(QLatin1String("/lib"));
}

// The breakdown's counting: one table of totals, filled from the top of
// the tree only (the home folder's items, "Library" and ".local" split one
// level, outside home the children of "/" and of the folders leading home).
class InsightsBreakdown {
public:
    InsightsBreakdown(QString home, QStringList syncFolders) : m_home(std::move(home)), m_sync(std::move(syncFolders)) {}

    // A category seen for the first time starts from zero, because the hash creates a missing
    // value as 0. The node's size is taken whole, so a node added here must not have its children
    // added as well, or their bytes count twice.
    void add(const QString& category, const FileNode* node) { m_totals[category] += node->size; }

    // Sorts one item of a home folder by name, and the first match wins, so the order of the tests
    // matters. A sync folder called "Documents" counts as documents, and a hidden sync folder
    // counts as a cloud folder because that test comes before the one for a leading dot.
    void homeChild(const FileNode* node, const QString& path)
    {
        const QString name = node->name();
        if (name == QLatin1String("Pictures") || name == QLatin1String("Movies") || name == QLatin1String("Videos"))
            return add(QStringLiteral("Photos & videos"), node);
        if (name == QLatin1String("Music"))
            return add(QStringLiteral("Music"), node);
        if (name == QLatin1String("Documents") || name == QLatin1String("Desktop"))
            return add(QStringLiteral("Documents & Desktop"), node);
        if (name == QLatin1String("Downloads"))
            return add(QStringLiteral("Downloads"), node);
        if (name == QLatin1String("Applications"))
            return add(QStringLiteral("Apps"), node);
        if (name == QLatin1String(".Trash") || name == QLatin1String(".cache"))
            return add(QStringLiteral("Caches & logs"), node);
        if (name == QLatin1String("Library")) {
            // Adds the children and not the folder itself, so its bytes are shared out among
            // several categories without being counted twice.
            for (const FileNode* c : node->children())
                libraryChild(c);
            return;
        }
        if (name == QLatin1String(".local")) {
            for (const FileNode* c : node->children()) {
                if (c->name() != QLatin1String("share")) {
                    add(QStringLiteral("App data"), c);
                    continue;
                }
                // "share" is split one level further than the rest of .local: .local/share/Trash
                // goes to caches and .local/share/flatpak to apps, while .local/bin is added whole
                // as app data.
                for (const FileNode* s : c->children()) {
                    const QString n = s->name();
                    add(n == QLatin1String("Trash")     ? QStringLiteral("Caches & logs")
                        : n == QLatin1String("flatpak") ? QStringLiteral("Apps")
                                                        : QStringLiteral("App data"),
                        s);
                }
            }
            return;
        }
        static const QStringList appData = {QStringLiteral(".config"), QStringLiteral(".var"), QStringLiteral("snap"),
                                            QStringLiteral(".thunderbird"), QStringLiteral(".mozilla")};
        if (appData.contains(name))
            return add(QStringLiteral("App data"), node);
        // Compares the whole path, so a sync folder lying deeper, such as ~/Work/Cloud, is not
        // split out and counts with ~/Work.
        if (m_sync.contains(path))
            return add(QStringLiteral("Cloud folders"), node);
        // Whatever hidden name is left by now, such as .cargo, is taken for tool data. Names that
        // mean something else have to be tested above this line.
        if (name.startsWith(QLatin1Char('.')))
            return add(QStringLiteral("Developer tools"), node);
        add(QStringLiteral("Your projects & other files"), node);
    }

    void libraryChild(const FileNode* c)
    {
        const QString n = c->name();
        if (n == QLatin1String("Caches") || n == QLatin1String("Logs"))
            add(QStringLiteral("Caches & logs"), c);
        else if (n == QLatin1String("Developer"))
            add(QStringLiteral("Developer tools"), c);
        else if (n == QLatin1String("Mobile Documents") || n == QLatin1String("CloudStorage"))
            add(QStringLiteral("Cloud folders"), c);
        else
            add(QStringLiteral("App data"), c);
    }

    void homeChildren(const FileNode* node, const QString& path)
    {
        for (const FileNode* c : node->children())
            homeChild(c, insightsChildPath(path, c->name()));
    }

    // Goes down just the folders that lead to the home folder and adds the others whole. With home
    // at /home/ana, a walk from "/" enters /home, hands /home/ana to homeChildren() and puts
    // /home/bob under "Other".
    void walk(const FileNode* node, const QString& path)
    {
        for (const FileNode* c : node->children()) {
            const QString p = insightsChildPath(path, c->name());
            // Tested before the path cases, so a synthetic node counts as hidden space whatever
            // its name would match.
            if (c->isSynthetic())
                add(QStringLiteral("Hidden space"), c);
            else if (p == m_home)
                homeChildren(c, p);
            else if (m_home.startsWith(p + QLatin1Char('/')))
                walk(c, p);
            else if (p.startsWith(m_home + QLatin1Char('/')))
                homeChild(c, p);
            else if (p == QLatin1String("/Applications"))
                add(QStringLiteral("Apps"), c);
            else if (p == QLatin1String("/Users"))
                walk(c, p);
            else if (insightsIsSystemPath(p))
                add(kSystemCategory, c);
            else
                add(QStringLiteral("Other"), c);
        }
    }

    QList<Insights::Category> result() const
    {
        QList<Insights::Category> out;
        for (auto it = m_totals.cbegin(); it != m_totals.cend(); ++it) {
            if (it.value() > 0)
                out.append({it.key(), it.value(), insightsHueOf(it.key())});
        }
        // Equal sizes are ordered by name. The hash hands out its entries in no fixed order, so
        // without this the list could change places between two runs over the same tree.
        std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
            return a.size != b.size ? a.size > b.size : a.name < b.name;
        });
        return out;
    }

private:
    QString m_home;
    QStringList m_sync;
    QHash<QString, int64_t> m_totals;
};

bool insightsHasChild(const FileNode* node, std::initializer_list<const char*> names)
{
    for (const FileNode* c : node->children()) {
        for (const char* n : names) {
            if (c->name() == QLatin1String(n))
                return true;
        }
    }
    return false;
}

// A node's own name; a scan root's name is its whole path, so its last component.
QString insightsBaseName(const FileNode* node)
{
    const QString name = node->name();
    return name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
}

// The search starts at the parent, so a node does not contain itself.
bool insightsContains(const FileNode* outer, const FileNode* inner)
{
    for (const FileNode* p = inner->parent; p; p = p->parent) {
        if (p == outer)
            return true;
    }
    return false;
}

}  // namespace

Insights::Insights(QList<Category> cats, QList<FileNode*> topList, TreeHandle t)
    : categories(std::move(cats)), top(std::move(topList)), tree(std::move(t))
{
    // Keeps topSizes in step with `top`, index by index, with 0 for a null node. The sizes are
    // copied here so that they can be read later without touching the nodes; the nodes themselves
    // are read now, so the tree's lock has to be held during construction.
    for (FileNode* n : top)
        topSizes.append(n ? n->size : 0);
}

QList<Insights::Category> Insights::categorize(const FileNode* root, const QStringList& syncFolders)
{
    if (!root)
        return {};
    const QString home = PersonalFiles::home();
    InsightsBreakdown breakdown(home, syncFolders);
    const QString path = root->path();
    // Another disk's copy of a home folder reads like one: Library (or the
    // XDG .config/.local) beside Documents, Desktop or Downloads.
    const bool looksLikeHome = path != QLatin1String("/")
        && insightsHasChild(root, {"Library", ".config", ".local"})
        && insightsHasChild(root, {"Documents", "Desktop", "Downloads"});
    // A home folder is split by its items directly. In a copy on another disk, say /mnt/old/ana
    // with .config and Documents, no path matches the real home, so walk() would put its folders
    // under "Other".
    if (path == home || looksLikeHome)
        breakdown.homeChildren(root, path);
    else
        breakdown.walk(root, path);
    return breakdown.result();
}

// Collects big folders depth first with an explicit stack, then picks up to 20 of them from the
// largest down, leaving out folders that would nearly repeat one already picked. The result points
// into the tree and owns nothing.
QList<FileNode*> Insights::topFolders(const FileNode* root)
{
    if (!root)
        return {};
    // No sync client here keeps a File Provider data folder, so no provider
    // is ever named for one and the walk never enters it.
    const QString fileProvider = PersonalFiles::home() + QStringLiteral("/Library/Application Support/FileProvider");
    struct Frame {
        const FileNode* node;
        QString path;
        int depth;
        size_t next;
    };
    std::vector<FileNode*> candidates;
    std::vector<Frame> stack{{root, root->path(), 0, 0}};
    while (!stack.empty()) {
        // This reference points into the vector, and a push_back may move the storage. Nothing may
        // read `f` after a push, which is why each field needed below is read first.
        Frame& f = stack.back();
        if (f.next >= f.node->childCount()) {
            stack.pop_back();
            continue;
        }
        FileNode* c = f.node->child(f.next++);
        // A folder of exactly 1 GB or less is dropped together with its subtree, which keeps the
        // walk short. Files are passed over here too, however big they are.
        if (!c->isDirectory() || c->isSynthetic() || c->size <= 1'000'000'000)
            continue;
        const QString p = insightsChildPath(f.path, c->name());
        if (p == fileProvider || p.startsWith(fileProvider + QLatin1Char('/')))
            continue;
        const int depth = f.depth;
        // The two levels below the root are passed through but not offered, being too broad to
        // tell much. From "/", /home and /home/ana are entered, and /home/ana/Videos is the first
        // that can become a candidate.
        if (depth <= 1) {
            stack.push_back({c, p, depth + 1, 0});
            continue;
        }
        candidates.push_back(c);
        // Ends the descent: a folder seven levels below the root (depth 6 here) can still be a
        // candidate, but its children are not visited.
        if (depth <= 5)
            stack.push_back({c, p, depth + 1, 0});
    }
    // The choice below relies on this order. Equal sizes keep the order of the walk, in which a
    // parent comes before its children, so of two equally big nested folders the outer one is met
    // first.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const FileNode* a, const FileNode* b) { return a->size > b->size; });
    QList<FileNode*> kept;
    for (FileNode* c : candidates) {
        if (kept.size() >= 20)
            break;
        bool skip = false;
        for (const FileNode* k : kept) {
            // A folder inside a kept one must be clearly smaller to earn its own line. Inside a
            // kept 10 GB folder, one of 9 GB is dropped because it exceeds 8 GB, while one of 7 GB
            // is kept. The comparison is with kept folders, not with ones that were dropped.
            if (insightsContains(k, c) && double(c->size) > 0.8 * double(k->size)) {
                skip = true;
                break;
            }
        }
        if (!skip) {
            for (const FileNode* k : kept) {
                // The opposite nesting. A kept folder is at least as large as `c` because of the
                // sort, so one that lies inside `c` passes this size test and `c` is dropped.
                if (insightsContains(c, k) && double(k->size) > 0.8 * double(c->size)) {
                    skip = true;
                    break;
                }
            }
        }
        if (!skip)
            kept.append(c);
    }
    return kept;
}

// The lock is held until the result is built, since the constructor reads sizes from the nodes
// too. The calling thread must not hold this mutex already: std::shared_mutex is not recursive.
// With a null tree no lock is taken, and the caller has to keep the nodes from changing.
Insights Insights::computeLocked(const FileNode* root, const TreeHandle& tree, const QStringList& syncFolders)
{
    std::shared_lock<std::shared_mutex> lock;
    if (tree)
        lock = std::shared_lock(tree->mutex());
    return Insights(categorize(root, syncFolders), topFolders(root), tree);
}

// Finds the app a node belongs to, or stands for, and returns null when there is none. It tries
// the Flatpak layout first, then a bundle at or above the node, and last a bundle directly inside
// it.
const FileNode* Insights::appBundle(const FileNode* node)
{
    if (!node)
        return nullptr;
    // A Flatpak app's own folder (…/flatpak/app/<id>): the folder itself or
    // the one it lies in.
    for (const FileNode* n = node; n && n->parent && n->parent->parent; n = n->parent) {
        // For …/flatpak/app/org.example.App/current the loop moves up one step and returns
        // org.example.App. Two ancestors have to be in the tree, so a scan that starts at the
        // "app" folder itself finds nothing here. Base names are compared because a scan root's
        // name is a whole path.
        if (insightsBaseName(n->parent) == QLatin1String("app")
            && insightsBaseName(n->parent->parent) == QLatin1String("flatpak"))
            return n;
    }
    const QString path = node->path();
    // The trailing slash leaves out the Applications folder itself, so it is not mistaken for a
    // folder that wraps a single app.
    if (!path.startsWith(QLatin1String("/Applications/"))
        && !path.startsWith(PersonalFiles::home() + QStringLiteral("/Applications/")))
        return nullptr;
    // Climbs from the node itself, so the nearest bundle wins: for a helper bundle nested in
    // another app, the helper is returned.
    for (const FileNode* n = node; n; n = n->parent) {
        if (insightsBaseName(n).endsWith(QLatin1String(".app")))
            return n;
    }
    for (const FileNode* c : node->children()) {
        // A folder stands for the app in it when the app makes up more than half of it: 2 GB of 3
        // GB counts, 1 GB of 3 GB does not. The first .app child decides, and later ones are not
        // looked at.
        if (c->name().endsWith(QLatin1String(".app")))
            return double(c->size) > 0.5 * double(node->size) ? c : nullptr;
    }
    return nullptr;
}

// Built once, on first use, and shared by later callers through the reference. It asks for each
// key and forbids extra ones, while decode() is more lenient and accepts a tip without "open_app".
const QJsonObject& Insights::schema()
{
    static const QJsonObject s = [] {
        auto str = [](const char* description) {
            return QJsonObject{{QStringLiteral("type"), QStringLiteral("string")},
                               {QStringLiteral("description"), QString::fromUtf8(description)}};
        };
        // The names the AI may choose from. decode() checks that the value is a string but not
        // that it is in this list, so code that draws the icon should be ready for another name.
        QJsonObject iconProperty{{QStringLiteral("type"), QStringLiteral("string")},
                           {QStringLiteral("enum"),
                            QJsonArray{"sparkles", "gamecontroller", "hammer", "photo", "film", "music.note",
                                       "arrow.down.circle", "externaldrive", "icloud", "clock",
                                       "chart.line.uptrend.xyaxis", "trash", "doc.on.doc", "shippingbox",
                                       "exclamationmark.triangle"}}};
        const QJsonObject tip{
            {QStringLiteral("type"), QStringLiteral("object")},
            {QStringLiteral("properties"),
             QJsonObject{{kTipIconKey, iconProperty},
                         {QStringLiteral("title"), str("Short, max 6 words")},
                         {QStringLiteral("text"), str("1-2 plain sentences with a concrete next step")},
                         {QStringLiteral("ref"), QJsonObject{{QStringLiteral("type"), QStringLiteral("integer")},
                                                             {QStringLiteral("description"),
                                                              QStringLiteral("Number of the folder it's about, or -1")}}},
                         {QStringLiteral("open_app"),
                          str("Name of the app the steps happen in, e.g. 'Thunderbird', or empty")}}},
            {QStringLiteral("required"), QJsonArray{kTipIconKey, "title", "text", "ref", "open_app"}},
            {QStringLiteral("additionalProperties"), false},
        };
        return QJsonObject{
            {QStringLiteral("type"), QStringLiteral("object")},
            {QStringLiteral("properties"),
             QJsonObject{{QStringLiteral("headline"),
                          str("One or two friendly, specific sentences about this computer's disk")},
                         {QStringLiteral("tips"),
                          QJsonObject{{QStringLiteral("type"), QStringLiteral("array")}, {QStringLiteral("items"), tip}}}}},
            {QStringLiteral("required"), QJsonArray{"headline", "tips"}},
            {QStringLiteral("additionalProperties"), false},
        };
    }();
    return s;
}

// Puts the caller's preamble first, then a blank line and one paragraph per line. The text quotes
// markers such as "in Clean Up", "app" and "mail accounts", so the folder lines sent along with it
// have to use the same wording.
QString Insights::overviewSystem(const QString& advisorPreamble)
{
    return advisorPreamble + QStringLiteral("\n\n")
        + QStringList{
              QStringLiteral("Write a short, smart overview of this computer's disk for its owner: what kind of user they seem to be (from what takes space), what stands out, and 3 to 5 concrete tips ordered by how much they help. Mention real numbers. Be warm and specific, never generic (\"consider cleaning up files\" is useless). Don't repeat the same tip twice. Say which folder a tip is about by putting its number in \"ref\". In the title and the text, call it by its own name (\"the Yarn cache\", \"Xcode's build leftovers\"), never by its number: the person never sees the numbers."),
              QStringLiteral("Every tip must be exact about what it means and what to do. Name the thing: which folder, account or app, how big it is and when it last changed (the \"biggest inside\" part of a line tells you what's in a folder). Never just say \"old files\" or \"old mail\": say which ones, e.g. \"the Work account's mail, 6 GB, last changed in March 2023\". Say where it's done. A folder marked \"in Clean Up\" is handled in Korvane's Clean Up tab, where each item inside is listed on its own (Korvane removes those one by one; the folder itself stays), so tell the person to review them there and never to delete or empty the whole folder. When the right way is inside an app (Thunderbird, a photo manager, Docker, an IDE, a chat app), give the exact menu steps and put the app's name in \"open_app\"; otherwise leave it empty."),
              QStringLiteral("Only write a tip you can stand behind. If you can't tell which app, service or account something belongs to, or the only honest advice would be \"check before you remove anything\", leave it out: a vague tip about someone's data is a risk, not help. Fewer good tips beat one doubtful one."),
              QStringLiteral("A line marked \"app\" is an installed app: Korvane's Apps tab removes it together with its settings, caches and leftovers, so send the person there (if the app's maker has its own uninstaller, say to use that first)."),
              QStringLiteral("A line with \"mail accounts\" lists what's inside Thunderbird's mail folders, account by account. Name the account the tip is about by its kind, size and date (\"your Google account's mail, 6 GB, last changed in August 2024\"), and never guess that an account is unused when it's marked as still set up."),
          }.join(QLatin1Char('\n'));
}

// Accepts the answer whole or not at all: one bad tip rejects the overview, so a half-read list is
// never returned. `error` may be null, and it is left untouched on success.
std::optional<Insights::AIOverview> Insights::AIOverview::decode(const QByteArray& bytes, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return fail(QStringLiteral("The AI's overview wasn't valid JSON."));
    const QJsonObject o = doc.object();
    // Checks types as well as presence. An empty tips array passes and gives an overview with a
    // headline alone.
    if (!o.value(QStringLiteral("headline")).isString() || !o.value(QStringLiteral("tips")).isArray())
        return fail(QStringLiteral("The AI's overview was missing its headline or tips."));
    AIOverview out;
    out.headline = o.value(QStringLiteral("headline")).toString();
    for (const QJsonValue& v : o.value(QStringLiteral("tips")).toArray()) {
        const QJsonObject t = v.toObject();
        const QJsonValue ref = t.value(QStringLiteral("ref"));
        const QJsonValue app = t.value(QStringLiteral("open_app"));
        // JSON has a single number type, so a whole number is recognised by a round trip through
        // qint64: 3 and 3.0 pass, 3.5 fails. "open_app" may be missing or null, but a number there
        // rejects the answer.
        if (!v.isObject() || !t.value(kTipIconKey).isString() || !t.value(QStringLiteral("title")).isString()
            || !t.value(QStringLiteral("text")).isString() || !ref.isDouble()
            || ref.toDouble() != double(qint64(ref.toDouble())) || !(app.isUndefined() || app.isNull() || app.isString()))
            return fail(QStringLiteral("The AI's overview had a tip without its symbol, title, text or folder number."));
        Tip tip;
        tip.symbol = t.value(kTipIconKey).toString();
        tip.title = t.value(QStringLiteral("title")).toString();
        tip.text = t.value(QStringLiteral("text")).toString();
        const double r = ref.toDouble();
        // The bounds make the conversion to int fit: 7 stays 7, while 2e9 becomes -1, the schema's
        // value for "no folder". Whether the number belongs to a listed folder is not checked
        // here, so the caller has to do that before using it as an index.
        tip.ref = r < -1e9 || r > 1e9 ? -1 : int(r);
        // A missing or null value leaves the field unset, whereas an empty string is stored as a
        // value. A reader has to treat both as "no app".
        if (app.isString())
            tip.open_app = app.toString();
        out.tips.append(tip);
    }
    return out;
}

// Writes the shape that decode() reads, so a stored overview can be loaded again.
QByteArray Insights::AIOverview::encode() const
{
    QJsonArray tipsJson;
    for (const Tip& t : tips) {
        QJsonObject o{{kTipIconKey, t.symbol},
                      {QStringLiteral("title"), t.title},
                      {QStringLiteral("text"), t.text},
                      {QStringLiteral("ref"), t.ref}};
        // Left out when unset, so that decoding brings back an unset field and not an empty
        // string.
        if (t.open_app)
            o.insert(QStringLiteral("open_app"), *t.open_app);
        tipsJson.append(o);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("headline"), headline}, {QStringLiteral("tips"), tipsJson}})
        .toJson(QJsonDocument::Compact);
}

namespace PendingUploads {

namespace {

// add() (main thread, move jobs) and process() (the background loop) both
// rewrite the whole list: one lock and a re-read before each write keep a
// path added during a pass.
QMutex& pendingUploadsLock()
{
    // QMutex is not recursive, so nothing that runs under this lock may call add() or process().
    static QMutex lock;
    return lock;
}

const QString kPendingKey = QStringLiteral("pendingCloudEvictions");

}  // namespace

// Returns false, with nothing stored, when the path can't be kept as text. A path that is already
// listed counts as success.
bool add(const QByteArray& pathBytes)
{
    const QString path = QFile::decodeName(pathBytes);  // text only: when it spells the bytes exactly
    // A name can hold bytes that are not valid in the file-name encoding. In a UTF-8 locale a lone
    // byte 0xE9 decodes to a replacement character and encodes back to different bytes, so a later
    // pass would look for a file that isn't there.
    if (QFile::encodeName(path) != pathBytes)
        return false;
    QMutexLocker locker(&pendingUploadsLock());
    QStringList listed = StateSettings::userDefaults()->value(kPendingKey).toStringList();
    if (!listed.contains(path))
        listed.append(path);
    StateSettings::setValue(kPendingKey, listed);
    return true;
}

// Works in three steps: copy the list under the lock, try each path without it, then lock again
// and take out the finished ones. File and client calls can be slow, and holding the lock through
// them would block add() on the main thread. Returns the summed size of the files freed in this
// pass.
int64_t process(const std::function<bool(const QString&)>& removeDownload)
{
    QStringList listed;
    {
        QMutexLocker locker(&pendingUploadsLock());
        listed = StateSettings::userDefaults()->value(kPendingKey).toStringList();
    }
    if (listed.isEmpty())
        return 0;
    int64_t freed = 0;
    QSet<QString> done;
    for (const QString& path : std::as_const(listed)) {
        const QFileInfo info(path);
        // exists() follows links and is false for a link whose target is gone. The second test
        // keeps such a link from being taken for a deleted file.
        if (!info.exists() && !info.isSymLink()) {
            done.insert(path);  // nothing there any more
            continue;
        }
        // A file not uploaded yet, or whose client can't free it, stays
        // listed for a later pass.
        const int64_t size = info.size();
        // The size was read before this call, which may change the file. An empty function selects
        // the real client, and a caller can pass its own instead.
        if (removeDownload ? removeDownload(path) : CloudFiles::removeDownload(path)) {
            freed += size;
            done.insert(path);
        }
    }
    // Without a finished path the stored list would not change, so the second lock and the write
    // are skipped.
    if (done.isEmpty())
        return freed;
    QMutexLocker locker(&pendingUploadsLock());
    QStringList now = StateSettings::userDefaults()->value(kPendingKey).toStringList();
    // Takes the finished paths out of the list as it is now instead of writing back the earlier
    // copy. If the pass began with a and b, freed a, and c was added meanwhile, b and c remain.
    now.removeIf([&](const QString& p) { return done.contains(p); });
    StateSettings::setValue(kPendingKey, now);
    return freed;
}

}  // namespace PendingUploads

}  // namespace korvane
