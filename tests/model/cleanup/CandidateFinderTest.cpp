// The candidate finder on in-memory trees of the test home folder.
#include "model/cleanup/CacheFolders.h"
#include "model/cleanup/CandidateFinder.h"
#include "model/cleanup/KnownRule.h"
#include "model/cleanup/RunningApps.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"

#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::TreeBuilder;

namespace {
constexpr int64_t MB = 1000000;
double daysAgo(double days)
{
    return double(QDateTime::currentSecsSinceEpoch()) - days * 86400.0;
}

const Suggestion* findRule(const CandidateFinder::Result& r, const FileNode* node)
{
    for (const Suggestion& s : r.rules) {
        if (s.node == node)
            return &s;
    }
    return nullptr;
}
const Candidate* findCandidate(const CandidateFinder::Result& r, const FileNode* node)
{
    for (const Candidate& c : r.candidates) {
        if (c.node == node)
            return &c;
    }
    return nullptr;
}

class CandidateFinderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CacheFolders::setAppLookup([](const QString&) { return std::nullopt; });
    }
    void TearDown() override { CacheFolders::setAppLookup({}); }
    CandidateFinder::Result run(TreeBuilder& b, const RunningApps& apps = {})
    {
        b.finish();
        return CandidateFinder::find(b.root, apps, b.tree);
    }
};
}  // namespace

TEST_F(CandidateFinderTest, SmallTreeGivesNothing)
{
    TreeBuilder b(test::home());
    b.file(QStringLiteral("Library/Caches/com.example.App/data"), 19 * MB);
    b.file(QStringLiteral("notes.log"), 19 * MB);
    const auto r = run(b);
    EXPECT_TRUE(r.candidates.empty());
    EXPECT_TRUE(r.rules.empty());
}

TEST_F(CandidateFinderTest, SkipsSyntheticAndTrashButGoesOn)
{
    TreeBuilder b(test::home());
    FileNode* hidden = b.file(QStringLiteral("hidden space"), 5000 * MB);
    hidden->setIsSynthetic(true);
    b.file(QStringLiteral(".Trash/old.log"), 900 * MB);
    b.file(QStringLiteral(".local/share/Trash/files/other.log"), 800 * MB);
    FileNode* log = b.file(QStringLiteral("server.log"), 30 * MB);
    FileNode* tiny = b.file(QStringLiteral("tiny.log"), 19 * MB);
    const auto r = run(b);
    ASSERT_EQ(r.rules.size(), 1u);
    EXPECT_EQ(r.rules[0].node, log);
    EXPECT_EQ(r.rules[0].title, QStringLiteral("server.log"));  // a row for one file names it
    EXPECT_EQ(r.rules[0].expertCommand, QStringLiteral("rm '") + log->path() + QLatin1Char('\''));
    EXPECT_FALSE(findRule(r, tiny));
    EXPECT_FALSE(findCandidate(r, hidden));
}

TEST_F(CandidateFinderTest, NodeModulesByAgeAndInstallCommand)
{
    const struct {
        double days;
        bool suggested;
        Verdict verdict;
        const char* age;
    } cases[] = {
        {10, false, Verdict::Caution, ""},
        {45, true, Verdict::Caution, "45 days ago"},
        {400, true, Verdict::Safe, "13 months ago"},
        {800, true, Verdict::Safe, "2 years ago"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days);
        TreeBuilder b(test::home());
        FileNode* project = b.dir(QStringLiteral("code/Bob's app"));
        project->mtime = daysAgo(c.days + 5);
        b.file(QStringLiteral("code/Bob's app/src/index.js"), 1, daysAgo(c.days));
        b.file(QStringLiteral("code/Bob's app/yarn.lock"), 1, daysAgo(c.days + 1));
        b.file(QStringLiteral("code/Bob's app/pnpm-lock.yaml"), 1, daysAgo(c.days + 1));
        FileNode* inside = b.file(QStringLiteral("code/Bob's app/node_modules/pkg/index.js"), 40 * MB, daysAgo(1));
        FileNode* modules = inside->parent->parent;
        const auto r = run(b);
        const Suggestion* s = findRule(r, modules);
        ASSERT_EQ(s != nullptr, c.suggested);
        if (!s)
            continue;
        EXPECT_EQ(s->verdict, c.verdict);
        EXPECT_EQ(s->title, QStringLiteral("node_modules in “Bob's app”"));
        EXPECT_EQ(s->reason, QStringLiteral("Code packages the “Bob's app” project downloaded. You last worked on it ")
                                 + QString::fromUtf8(c.age)
                                 + QStringLiteral(". Your own code isn't touched; if you go back to it, run `pnpm "
                                                  "install` in its folder to get them back (takes a minute or two)."));
        EXPECT_EQ(s->action, CleanAction::Trash);
        EXPECT_EQ(s->expertCommand, QStringLiteral("rm -rf '") + test::home() + QStringLiteral("/code/Bob'\\''s app/node_modules'"));
    }
    EXPECT_EQ(NodeModules::ageText(59), QStringLiteral("59 days ago"));
    EXPECT_EQ(NodeModules::ageText(60), QStringLiteral("2 months ago"));
    EXPECT_EQ(NodeModules::ageText(730), QStringLiteral("2 years ago"));
}

// An app's cache folder (a Library cache, a Flatpak's ~/.var/app/<id>/cache, a
// browser's own folder in ~/.cache)
// is a ready suggestion named after its app (a Flatpak's from its desktop
// entry), careful while the app runs; a Flatpak's data is not offered, and
// the installer beside it stays careful whatever runs.
TEST_F(CandidateFinderTest, AppCacheIsReadyAndCarefulWhileTheAppRuns)
{
    CacheFolders::setAppLookup([](const QString& id) -> std::optional<QString> {
        if (id == QLatin1String("org.mozilla.firefox"))
            return QStringLiteral("Firefox");
        return std::nullopt;
    });
    const struct {
        const char* file;  // a file two levels into the cache folder when `deep`
        bool deep;
        const char* appId;
        const char* appName;
        const char* title;
    } cases[] = {
        {"Library/Caches/com.example.Notes/db", false, "com.example.notes", "Notes", "Example cache"},
        {".var/app/org.mozilla.firefox/cache/fontconfig/db", true, "org.mozilla.firefox", "Firefox Web Browser",
         "Firefox cache"},
        // No entry to name it: the id's application piece, not its vendor ("Gnome").
        {".var/app/org.gnome.Calculator/cache/fontconfig/db", true, "org.gnome.calculator", "Calculator",
         "Calculator cache"},
        {".var/app/com.spotify.Client/cache/fontconfig/db", true, "com.spotify.client", "Spotify", "Spotify cache"},
        // A browser's own cache in ~/.cache, as the browser runs from its package.
        {".cache/google-chrome/Default/data_0", true, "google-chrome", "Google Chrome", "Chrome cache"},
        {".cache/mozilla/firefox/cache2", true, "firefox-esr", "Firefox ESR", "Firefox cache"},
    };
    for (const auto& c : cases) {
        for (bool running : {false, true}) {
            SCOPED_TRACE(std::string(c.file) + (running ? " running" : ""));
            TreeBuilder b(test::home());
            FileNode* cache = b.file(QString::fromUtf8(c.file), 30 * MB)->parent;
            if (c.deep)
                cache = cache->parent;
            FileNode* data = b.file(QStringLiteral(".var/app/org.mozilla.firefox/data/profile.db"), 30 * MB)->parent;
            FileNode* installer = b.file(QStringLiteral("Desktop/zoom_amd64.deb"), 300 * MB);
            const RunningApps apps = running
                ? RunningApps({{QString::fromUtf8(c.appId), QString::fromUtf8(c.appName)}})
                : RunningApps();
            const auto r = run(b, apps);
            const Suggestion* s = findRule(r, cache);
            ASSERT_TRUE(s);
            EXPECT_EQ(s->title, QString::fromUtf8(c.title));
            EXPECT_EQ(s->action, CleanAction::TrashContents);
            const QString reason = QStringLiteral("Files an app keeps to load faster. The app recreates what it needs.");
            EXPECT_EQ(s->verdict, running ? Verdict::Caution : Verdict::Safe);
            EXPECT_EQ(s->reason, running ? reason + QStringLiteral(" Quit ") + QString::fromUtf8(c.appName)
                                               + QStringLiteral(" first, it's open right now.")
                                         : reason);
            EXPECT_FALSE(findCandidate(r, cache));  // a recognised cache needs no AI
            EXPECT_FALSE(findRule(r, data));
            const Suggestion* i = findRule(r, installer);
            ASSERT_TRUE(i);
            EXPECT_EQ(i->title, QStringLiteral("zoom_amd64.deb"));
            EXPECT_EQ(i->verdict, Verdict::Caution);
            EXPECT_EQ(i->action, CleanAction::Trash);
        }
    }
}

TEST_F(CandidateFinderTest, KeywordsSpreadFoldersAndBigFiles)
{
    TreeBuilder b(test::home());
    FileNode* artifacts = b.file(QStringLiteral("work/Build Artifacts/out.bin"), 25 * MB)->parent;
    FileNode* old = b.file(QStringLiteral("work/Old/a.bin"), 25 * MB)->parent;
    FileNode* older = b.file(QStringLiteral("work/Older/a.bin"), 25 * MB)->parent;
    FileNode* notSpread = b.file(QStringLiteral("media/A/big.bin"), 2000 * MB)->parent->parent;
    b.file(QStringLiteral("media/A/rest.bin"), 0);
    b.file(QStringLiteral("media/B.bin"), 1000 * MB);
    FileNode* spread = b.file(QStringLiteral("video/A.bin"), 1500 * MB)->parent;
    b.file(QStringLiteral("video/B.bin"), 1500 * MB);
    b.file(QStringLiteral("video/C.bin"), 10);
    FileNode* exact = b.file(QStringLiteral("disk/exact.img"), 250000000);
    FileNode* under = b.file(QStringLiteral("disk/under.img"), 249999999);
    const auto r = run(b);
    EXPECT_TRUE(findCandidate(r, artifacts));
    EXPECT_TRUE(findCandidate(r, old));
    EXPECT_FALSE(findCandidate(r, older));
    EXPECT_FALSE(findCandidate(r, notSpread));
    EXPECT_TRUE(findCandidate(r, spread));
    EXPECT_TRUE(findCandidate(r, exact));
    EXPECT_FALSE(findCandidate(r, under));
    EXPECT_TRUE(r.rules.empty());
}

TEST_F(CandidateFinderTest, WalkStopsFifteenLevelsDown)
{
    TreeBuilder b(test::home());
    QString deep;
    for (int i = 1; i <= 15; ++i)
        deep += QStringLiteral("d%1/").arg(i);
    // A file 15 levels below the root is examined; 16 levels is too deep.
    FileNode* reached = b.file(deep.section(QLatin1Char('/'), 0, 13) + QStringLiteral("/reached.img"), 300 * MB);
    FileNode* tooDeep = b.file(deep + QStringLiteral("too-deep.img"), 300 * MB);
    const auto r = run(b);
    EXPECT_TRUE(findCandidate(r, reached));
    EXPECT_FALSE(findCandidate(r, tooDeep));
}

TEST_F(CandidateFinderTest, CatalogueRowsBecomeReadySuggestions)
{
    TreeBuilder b(test::home());
    FileNode* npm = b.file(QStringLiteral(".npm/_cacache/index"), 50 * MB)->parent;
    FileNode* cargo = b.file(QStringLiteral(".cargo/registry/x"), 40 * MB)->parent;
    FileNode* gradle = b.file(QStringLiteral(".gradle/caches/x"), 35 * MB)->parent;
    FileNode* tool = b.file(QStringLiteral(".cache/thing/x"), 30 * MB)->parent;
    const auto r = run(b);
    const Suggestion* s = findRule(r, npm);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->action, CleanAction::NpmCache);
    EXPECT_EQ(s->expertCommand, QStringLiteral("npm cache clean --force"));
    EXPECT_TRUE(findCandidate(r, npm));  // not below a cache root: the advisor sees it too
    s = findRule(r, cargo);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->expertCommand, QStringLiteral("rm -rf '") + cargo->path() + QLatin1Char('\''));
    // ".gradle" is a keyword, but it holds a catalogue place: the place is found, not the parent.
    EXPECT_TRUE(findRule(r, gradle));
    EXPECT_FALSE(findCandidate(r, gradle->parent));
    s = findRule(r, tool);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->title, QStringLiteral("thing cache"));
    EXPECT_EQ(s->verdict, Verdict::Caution);
    EXPECT_FALSE(findCandidate(r, tool));
}

// A row whose tool's own clean needs a tool that isn't installed says where
// its folder goes instead (the Trash); with the tool there it keeps its text.
TEST_F(CandidateFinderTest, AToolRowSaysWhereItsFolderGoesWhenTheToolIsMissing)
{
    struct Case {
        const char* place;
        bool installed;
        const char* reasonStart;
    };
    const Case cases[] = {
        {".cache/yarn/v6", true, "Code packages kept by a developer tool. Cleared with Yarn's own cleanup."},
        {".cache/yarn/v6", false, "Code packages kept by a developer tool. Yarn isn't installed, so the folder goes to the Trash."},
        {".npm/_cacache/x", false, "Copies of code packages a developer tool downloaded. npm isn't installed, so the folder goes to the Trash."},
        {".pnpm-store/v3", false, "Code packages kept by pnpm. pnpm isn't installed, so the folder goes to the Trash."},
    };
    const QByteArray savedShell = qgetenv("SHELL");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.place) + (c.installed ? " with the tool" : " without it"));
        const QString shell = test::makeTempDir(QStringLiteral("shell")) + QStringLiteral("/fakeshell");
        test::writeFile(shell, c.installed ? "#!/bin/sh\nexit 0\n" : "#!/bin/sh\nexit 1\n");
        QFile::setPermissions(shell, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("SHELL", shell.toUtf8());
        TreeBuilder b(test::home());
        FileNode* place = b.file(QString::fromLatin1(c.place) + QStringLiteral("/index"), 50 * MB)->parent->parent;
        const auto r = run(b);
        const Suggestion* s = findRule(r, place);
        ASSERT_TRUE(s);
        EXPECT_TRUE(s->reason.startsWith(QString::fromUtf8(c.reasonStart))) << s->reason.toStdString();
    }
    qputenv("SHELL", savedShell);
}

// Rows whose parent folder is itself a keyword (".gradle", ".m2", "CoreSimulator"):
// the walk goes into the parent, the row's place is found and the parent is not offered.
TEST_F(CandidateFinderTest, CataloguePlacesBelowKeywordFoldersAreFound)
{
    struct Case {
        const char* place;
        const char* title;
        const char* sibling;  // another large item in the parent, still judged on its own
    };
    const Case cases[] = {
        {"Library/Developer/CoreSimulator/Caches", "iPhone Simulator temporary files", "Library/Developer/CoreSimulator/Profiles"},
        {"Library/Developer/CoreSimulator/Devices", "Unused iPhone Simulators", nullptr},
        {".gradle/caches", "Downloads saved by Gradle", ".gradle/wrapper"},
        {".m2/repository", "Downloads saved by Maven", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        TreeBuilder b(test::home());
        FileNode* place = b.file(QLatin1String(c.place) + QStringLiteral("/blob"), 60 * MB)->parent;
        FileNode* sibling = c.sibling ? b.file(QLatin1String(c.sibling) + QStringLiteral("/big.img"), 300 * MB) : nullptr;
        const auto r = run(b);
        const Suggestion* s = findRule(r, place);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->title, QLatin1String(c.title));
        EXPECT_FALSE(findCandidate(r, place->parent));
        EXPECT_FALSE(findRule(r, place->parent));
        if (sibling)
            EXPECT_TRUE(findCandidate(r, sibling));
    }

    // A folder above catalogue places that no keyword takes is judged as before:
    // "~/Library" spread over many children stays a spread folder.
    TreeBuilder b(test::home());
    FileNode* library = b.file(QStringLiteral("Library/Movies A/a.mov"), 700 * MB)->parent->parent;
    b.file(QStringLiteral("Library/Movies B/b.mov"), 700 * MB);
    const auto r = run(b);
    EXPECT_TRUE(findCandidate(r, library));
}

TEST_F(CandidateFinderTest, OldEditorExtensions)
{
    TreeBuilder b(test::home());
    const QString ext = QStringLiteral(".vscode/extensions/");
    FileNode* oldest = b.file(ext + QStringLiteral("ms-python.python-2023.9.0/a"), 25 * MB)->parent;
    FileNode* inUse = b.file(ext + QStringLiteral("ms-python.python-2024.1.0/a"), 25 * MB)->parent;
    b.file(ext + QStringLiteral("ms-python.python-2024.2.1/a"), 25 * MB);
    FileNode* small = b.file(ext + QStringLiteral("acme.tool-1.0.0/a"), 500000)->parent;
    b.file(ext + QStringLiteral("acme.tool-1.1.0/a"), 25 * MB);
    test::writeFile(test::home() + QLatin1Char('/') + ext + QStringLiteral("extensions.json"),
                    R"([{"identifier":{"id":"ms-python.python"},"relativeLocation":"ms-python.python-2024.1.0"}])");
    b.finish();
    for (bool open : {false, true}) {
        SCOPED_TRACE(open);
        const RunningApps apps = open ? RunningApps({{QStringLiteral("code"), QStringLiteral("Visual Studio Code")}})
                                      : RunningApps();
        const auto r = CandidateFinder::find(b.root, apps, b.tree);
        EXPECT_FALSE(findRule(r, inUse));
        EXPECT_FALSE(findRule(r, small));
        const Suggestion* s = findRule(r, oldest);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->title, QStringLiteral("Old “python” extension (2023.9.0)"));
        EXPECT_EQ(s->verdict, open ? Verdict::Caution : Verdict::Safe);
        EXPECT_TRUE(s->reason.startsWith(QStringLiteral("An old copy of the “python” extension; 2024.2.1 is the one in use. VS Code keeps")));
        EXPECT_EQ(s->reason.endsWith(QStringLiteral(" Quit VS Code first, it's open right now.")), open);
        EXPECT_EQ(s->expertCommand, QStringLiteral("rm -rf '") + oldest->path() + QLatin1Char('\''));
    }
}

TEST_F(CandidateFinderTest, TopFoldersWalkedSideBySideJoinInTheTreesOrder)
{
    // Equal sizes keep the walk's order through the stable sort: the result
    // must list them as one walk of the root's children (biggest first)
    // would, however the side-by-side walks finish.
    TreeBuilder b(test::home());
    std::vector<FileNode*> expected;
    for (int i = 0; i < 24; ++i) {
        const QString top = QStringLiteral("top%1").arg(i, 2, 10, QLatin1Char('0'));
        // Folder sizes fall with i, so the root's children stay in this order.
        b.file(top + QStringLiteral("/filler.bin"), (30 - i) * MB);
        for (int j = 0; j < 3; ++j)
            expected.push_back(b.file(top + QStringLiteral("/deep/big%1.bin").arg(j), 300 * MB));
    }
    for (int round = 0; round < 5; ++round) {
        const auto r = run(b);
        std::vector<FileNode*> big;
        for (const Candidate& c : r.candidates) {
            if (c.node->name().startsWith(QLatin1String("big")))
                big.push_back(c.node);
        }
        ASSERT_EQ(big.size(), 30u);  // the big-file cap
        EXPECT_TRUE(std::equal(big.begin(), big.end(), expected.begin()));
    }
}

namespace {
// An item of a tree by the exact bytes of its path below the root, each
// folder on the way made when missing; a trailing "/" makes a folder that
// holds one file of `size`.
FileNode* itemAt(TreeBuilder& b, const QByteArray& relPath, int64_t size)
{
    const bool folder = relPath.endsWith('/');
    const QList<QByteArray> parts = relPath.split('/');
    FileNode* node = b.root;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QByteArray& part = parts[i];
        if (part.isEmpty())
            continue;
        const bool last = i == parts.size() - 1 || (folder && i == parts.size() - 2);
        FileNode* next = nullptr;
        for (FileNode* c : node->children()) {
            if (c->nameBytes() == std::string_view(part.constData(), size_t(part.size())))
                next = c;
        }
        if (!next) {
            const bool isDir = !last || folder;
            next = b.tree->makeNode(std::string_view(part.constData(), size_t(part.size())), isDir ? 0 : size, isDir, 0);
            b.tree->appendChild(node, next);
        }
        node = next;
    }
    if (folder)
        b.tree->appendChild(node, b.tree->makeNode(std::string_view("content.bin"), size, false, 0));
    return node;
}

// The path text every candidate carries: the root's path, then each name
// decoded on its own.
QString decodedPath(const QString& rootPath, const QByteArray& relPath)
{
    QString out = rootPath;
    for (const QByteArray& part : relPath.split('/')) {
        if (!part.isEmpty())
            out += (out == QLatin1String("/") ? QString() : QStringLiteral("/")) + QString::fromUtf8(part);
    }
    return out;
}
}  // namespace

// What is found is decided by names and tilde paths as text, also where the
// walk reads only the bytes the tree holds: lower-casing beyond ASCII (the
// Kelvin sign is a "k"), names that are not UTF-8 (their replacement
// characters), a walk that enters the home folder from the folder above it
// or starts outside it, and the catalogue's rows read by place, name and ending.
TEST_F(CandidateFinderTest, NamesAndPlacesAsBytesFindWhatTheirTextNames)
{
    enum Kind { None, Keyword, Big, Spread, Rule };
    struct Case {
        QByteArray path;  // below the home folder; "@…" beside it; "/tmp/…" in a walk of /tmp
        int64_t size;
        Kind kind;
        const char* title = nullptr;  // of the ready suggestion, when checked
    };
    const QString home = test::home();
    const QByteArray homeName = QFile::encodeName(home.mid(home.lastIndexOf(QLatin1Char('/')) + 1));
    const QString above = home.left(home.lastIndexOf(QLatin1Char('/')));
    const Case cases[] = {
        {"work/BAC\xE2\x84\xAAUPS/", 30 * MB, Keyword},  // BACKUPS with a Kelvin sign
        {"work/cache\xFF", 30 * MB, Keyword},             // "cache" and a replacement character
        {"work/\xFF\xFE/Build/", 30 * MB, Keyword},       // below a folder that is not UTF-8
        {"work/\xFF\xFE/plain\xFE.bin", 300 * MB, Big},
        {"work/\xC3\x89T\xC3\x89.LOG", 30 * MB, Rule, "\xC3\x89T\xC3\x89.LOG"},  // "ÉTÉ.LOG", named
        {"work/report.log.OLD", 30 * MB, Rule, "report.log.OLD"},
        {"work/caf\xC3\xA9.bin", 30 * MB, None},
        {"work/claude-notes/", 30 * MB, None},
        {"work/Sub/data.bin", 30 * MB, None},
        {"work/Adobe Temp/", 30 * MB, Rule, "Adobe temporary files"},
        {"Downloads/setup.DMG", 30 * MB, Rule, "setup.DMG"},
        {"isos/debian.iso", 30 * MB, Rule, "debian.iso"},
        {".hidden/debian.iso", 30 * MB, None},
        {".cache/some-tool/", 30 * MB, Rule},
        {".cache/pip/", 30 * MB, Rule, "Downloads saved by Python (pip)"},
        {".gradle/caches/", 30 * MB, Rule, "Downloads saved by Gradle"},
        {".gradle/other/", 30 * MB, None},
        {"spread \xFF/a.bin", 600 * MB, Spread},
        {"spread \xFF/b.bin", 600 * MB, Big},
        {"@update-files/", 30 * MB, Keyword},
        {"@plain/", 30 * MB, None},
        {"/tmp/claude-1000/", 30 * MB, Rule, "Claude Code scratch files"},
        {"/tmp/other/claude-1/", 30 * MB, None},
    };
    TreeBuilder aroundHome(above);
    TreeBuilder tmp(QStringLiteral("/tmp"));
    struct Placed {
        const Case* c;
        FileNode* item;
        QString path;
    };
    std::vector<Placed> placed;
    for (const Case& c : cases) {
        const bool inTmp = c.path.startsWith("/tmp/");
        const QByteArray rel = inTmp ? c.path.mid(5) : c.path.startsWith('@') ? c.path.mid(1) : homeName + '/' + c.path;
        FileNode* node = itemAt(inTmp ? tmp : aroundHome, rel, c.size);
        QByteArray itemRel = rel.endsWith('/') ? rel.chopped(1) : rel;
        if (c.kind == Spread) {
            node = node->parent;
            itemRel = itemRel.left(itemRel.lastIndexOf('/'));
        }
        placed.push_back({&c, node, decodedPath(inTmp ? QStringLiteral("/tmp") : above, itemRel)});
    }
    aroundHome.finish();
    tmp.finish();
    const auto found = CandidateFinder::find(aroundHome.root, {}, aroundHome.tree);
    const auto foundInTmp = CandidateFinder::find(tmp.root, {}, tmp.tree);
    for (const Placed& p : placed) {
        SCOPED_TRACE(p.path.toStdString());
        const auto& r = p.c->path.startsWith("/tmp/") ? foundInTmp : found;
        const Candidate* candidate = findCandidate(r, p.item);
        const Suggestion* rule = findRule(r, p.item);
        switch (p.c->kind) {
        case None:
            EXPECT_FALSE(candidate);
            EXPECT_FALSE(rule);
            break;
        case Keyword:
        case Big:
        case Spread:
            ASSERT_TRUE(candidate);
            EXPECT_EQ(candidate->path, p.path);
            EXPECT_EQ(candidate->rule, nullptr);
            EXPECT_FALSE(rule);
            break;
        case Rule:
            ASSERT_TRUE(rule);
            if (p.c->title)
                EXPECT_EQ(rule->title, QString::fromUtf8(p.c->title));
            if (candidate)
                EXPECT_EQ(candidate->path, p.path);
            break;
        }
    }
}

// A row for a single file names the file, and its reason says what kind of
// file it is: four installers no longer read alike, and a disk image is
// called a disk image, not an app installer. A folder's row keeps its title.
TEST_F(CandidateFinderTest, SingleFileRowsNameTheFileAndSayWhatItIs)
{
    const QString diskImage = QStringLiteral("A disk image: a copy of a whole disc or drive, often used once to "
                                             "install something. Usually not needed once it has done its job.");
    const QString installerInDownloads =
        QStringLiteral("An app installer in your Downloads. Usually not needed once the app is installed.");
    const struct {
        const char* path;  // below the home folder; a trailing "/" makes a folder
        const char* title;
        QString reason;
    } cases[] = {
        {"Downloads/ubuntu-24.04-desktop-amd64.iso", "ubuntu-24.04-desktop-amd64.iso", diskImage},
        {"Downloads/raspios-bookworm-arm64.img", "raspios-bookworm-arm64.img", diskImage},
        {"Downloads/Firefox 128.0.dmg", "Firefox 128.0.dmg", diskImage},
        {"Documents/isos/debian-12.iso", "debian-12.iso", diskImage},
        {"Downloads/google-chrome-stable_current_amd64.deb", "google-chrome-stable_current_amd64.deb",
         installerInDownloads},
        {"Downloads/zoom_x86_64.rpm", "zoom_x86_64.rpm", installerInDownloads},
        {"Desktop/zoom_amd64.deb", "zoom_amd64.deb",
         QStringLiteral("An app installer. Usually not needed once the app is installed.")},
        {"work/server.log", "server.log",
         QStringLiteral("A diary an app wrote about what it did. The app simply starts a new one.")},
        {".cache/pip/", "Downloads saved by Python (pip)", QString()},
    };
    TreeBuilder b(test::home());
    std::vector<FileNode*> nodes;
    for (const auto& c : cases) {
        const QString path = QString::fromUtf8(c.path);
        FileNode* f = b.file(path.endsWith(QLatin1Char('/')) ? path + QStringLiteral("x.bin") : path, 300 * MB);
        nodes.push_back(path.endsWith(QLatin1Char('/')) ? f->parent : f);
    }
    const auto r = run(b);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].path);
        const Suggestion* s = findRule(r, nodes[i]);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->title, QString::fromUtf8(cases[i].title));
        if (!cases[i].reason.isEmpty()) {
            EXPECT_EQ(s->reason, cases[i].reason);
        }
        EXPECT_FALSE(s->reason.contains(QStringLiteral("app installer")) && cases[i].reason == diskImage);
    }
}
