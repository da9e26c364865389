/*
 * Picks the media files worth probing from a scan tree, judging them by name, size and place
 * alone. candidates() locks the tree, fills a FinderWalk with the fixed inputs and starts its
 * recursive walk, which appends to one shared list. On the way down, folder rules prune whole
 * branches, and the project state found in a folder carries over to everything below it. The walk
 * relies on children being sorted largest first.
 */
#include "model/shrink/ShrinkFinder.h"

#include "model/scan/PersonalFiles.h"

#include <shared_mutex>

namespace korvane::ShrinkFinder {

namespace {
constexpr int64_t kFinderSmallest = 1000000;       // files and folders looked at; smallest photo
constexpr int64_t kFinderSmallestAv = 10000000;    // smallest video and audio file
constexpr qsizetype kFinderEnoughFiles = 5000;

// Names are compared exactly, case included, and may belong to a file or a folder.
const QSet<QString>& projectMarkers()
{
    static const QSet<QString> s = {
        QStringLiteral(".git"),         QStringLiteral("package.json"),     QStringLiteral("project.godot"),
        QStringLiteral("ProjectSettings"), QStringLiteral("Cargo.toml"),    QStringLiteral("go.mod"),
        QStringLiteral("pubspec.yaml"), QStringLiteral("Podfile"),          QStringLiteral("pyproject.toml"),
        QStringLiteral("requirements.txt"), QStringLiteral("build.gradle"), QStringLiteral("CMakeLists.txt"),
        QStringLiteral("Makefile"),     QStringLiteral(".unityproject")};
    return s;
}
const QSet<QString>& projectExts()
{
    static const QSet<QString> s = {QStringLiteral("xcodeproj"), QStringLiteral("xcworkspace"),
                                    QStringLiteral("uproject"),  QStringLiteral("sln"),
                                    QStringLiteral("csproj"),    QStringLiteral("blend1")};
    return s;
}
// Each game marker is also a project marker, and the same holds for the extension in gameExts(),
// so a game folder passes isProject() too.
const QSet<QString>& gameMarkers()
{
    static const QSet<QString> s = {QStringLiteral("project.godot"), QStringLiteral("ProjectSettings"),
                                    QStringLiteral(".unityproject")};
    return s;
}
const QSet<QString>& gameExts()
{
    static const QSet<QString> s = {QStringLiteral("uproject")};
    return s;
}
// Entries must be lower case, because the walk lower-cases a folder's name before looking it up.
// Outside a project these names have no effect.
const QSet<QString>& assetDirs()
{
    static const QSet<QString> s = {
        QStringLiteral("assets"),  QStringLiteral("resources"), QStringLiteral("res"),      QStringLiteral("public"),
        QStringLiteral("static"),  QStringLiteral("content"),   QStringLiteral("src"),      QStringLiteral("lib"),
        QStringLiteral("app"),     QStringLiteral("build"),     QStringLiteral("dist"),     QStringLiteral("out"),
        QStringLiteral("vendor"),  QStringLiteral("pods"),      QStringLiteral("deriveddata"), QStringLiteral("fixtures"),
        QStringLiteral("testdata"), QStringLiteral("test"),     QStringLiteral("tests"),    QStringLiteral("__tests__"),
        QStringLiteral("spec"),    QStringLiteral("media.xcassets")};
    return s;
}

// Looks at direct children only and applies no size limit, since a marker such as package.json is
// usually far smaller than the files the walk considers.
bool anyChildMarks(const FileNode* folder, const QSet<QString>& names, const QSet<QString>& exts)
{
    for (const FileNode* child : folder->children()) {
        const QString name = child->name();
        if (names.contains(name) || exts.contains(extensionOf(name)))
            return true;
    }
    return false;
}

bool startsBelow(const QString& path, const QString& root)
{
    // The added slash keeps "/data/ab" from counting as below "/data/a". A path is not below
    // itself, so callers test equality separately.
    return path.startsWith(root + QLatin1Char('/'));
}

// One walk's fixed inputs and its growing list.
struct FinderWalk {
    bool cloud = false;
    bool wholeDisk = false;  // the scan root is "/"
    QString home;
    QString library;
    QStringList cloudRoots;
    // Borrowed from the caller of candidates(). The pointer is set before the walk, but the
    // function it points to may be empty, so it is tested before each call.
    const OnlineOnlyTest* onlineOnly = nullptr;
    QList<Found> found;

    bool libraryFolderWalked(const QString& p) const
    {
        // The last test lets through the folders leading to a cloud root: "Mobile Documents" has
        // to be entered to reach "com~apple~CloudDocs" inside it.
        for (const QString& r : cloudRoots) {
            if (p == r || startsBelow(p, r) || startsBelow(r, p))
                return true;
        }
        return false;
    }

    bool diskFolderWalked(const QString& p) const
    {
        static const QString shared = QStringLiteral("/Users/Shared");
        return p == home || startsBelow(p, home) || startsBelow(home, p) || p == shared || startsBelow(p, shared)
            || p.startsWith(QLatin1String("/Volumes/"));
    }

    void walk(const FileNode* folder, const QString& folderPath, const QByteArray& folderBytes, bool inProject)
    {
        // Comes before the project test because a game folder is also a project, where large
        // videos would still be collected.
        if (isGame(folder))
            return;
        const bool project = inProject || isProject(folder);
        // At the root the folder path already ends in a slash, and adding another would give
        // "//Users", which matches none of the path rules.
        const bool atTop = folderPath == QLatin1String("/");
        for (FileNode* child : folder->children()) {
            // Skipped before the size test, so that a small synthetic entry does not end the loop
            // while larger real files may follow.
            if (child->isSynthetic())
                continue;
            if (child->size < kFinderSmallest)
                return;  // children are largest first: the rest is smaller still
            const QString name = child->name();
            const QString childPath = atTop ? QLatin1Char('/') + name : folderPath + QLatin1Char('/') + name;
            // The bytes are carried beside the text because decoding a name that is not valid
            // UTF-8 loses information, and the file could then not be opened by it.
            const QByteArray nameBytes(child->nameBytes().data(), qsizetype(child->nameBytes().size()));
            const QByteArray childBytes = atTop ? '/' + nameBytes : folderBytes + '/' + nameBytes;
            if (child->isDirectory()) {
                if (child->isPackage() || name.startsWith(QLatin1Char('.')) || name == QLatin1String("node_modules"))
                    continue;
                // The library lies below the home folder, which diskFolderWalked() accepts as a
                // whole, so its stricter rule has to be tried first.
                if (childPath == library || startsBelow(childPath, library)) {
                    if (!libraryFolderWalked(childPath))
                        continue;
                } else if (wholeDisk && !diskFolderWalked(childPath)) {
                    continue;
                }
                if (project && assetDirs().contains(name.toLower()))
                    continue;
                walk(child, childPath, childBytes, project);
                continue;
            }
            const QString ext = extensionOf(name);
            const bool video = videoExts().contains(ext);
            const bool photo = photoExts().contains(ext);
            const bool audio = audioExts().contains(ext);
            if (!video && !photo && !audio)
                continue;
            // Asked only after the extension matched, so the test is not run for files that are no
            // media.
            if (!cloud && *onlineOnly && (*onlineOnly)(childBytes))
                continue;
            // A video of 12,000,000 bytes is taken even in a project. A photo of 2,000,000 is
            // taken only outside one, and a video or sound of 5,000,000 nowhere.
            bool take = false;
            if (video && child->size >= kFinderSmallestAv)
                take = true;
            else if (project)
                continue;
            else
                take = photo || (audio && child->size >= kFinderSmallestAv);
            if (take)
                found.append({child, childPath, childBytes, child->size});
            if (found.size() > kFinderEnoughFiles)
                return;
        }
    }
};
}  // namespace

const QSet<QString>& videoExts()
{
    static const QSet<QString> s = {QStringLiteral("mov"), QStringLiteral("mp4"), QStringLiteral("m4v")};
    return s;
}

const QSet<QString>& photoExts()
{
    static const QSet<QString> s = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                    QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("bmp")};
    return s;
}

const QSet<QString>& audioExts()
{
    static const QSet<QString> s = {QStringLiteral("wav"), QStringLiteral("aif"), QStringLiteral("aiff")};
    return s;
}

QString extensionOf(const QString& name)
{
    // Like the platform's path rules: the text after the last dot, unless
    // the dot starts the name (".profile" has no extension) or ends it.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at index 0 and a missing dot (-1) both fail the first test.
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot + 1).toLower();
}

std::optional<ShrinkInfo::Kind> kindOf(const QString& name)
{
    // The three sets share no extension, so the order of the tests does not affect the answer.
    const QString ext = extensionOf(name);
    if (videoExts().contains(ext))
        return ShrinkInfo::Kind::Video;
    if (photoExts().contains(ext))
        return ShrinkInfo::Kind::Photo;
    if (audioExts().contains(ext))
        return ShrinkInfo::Kind::Audio;
    return std::nullopt;
}

bool isGame(const FileNode* folder)
{
    return anyChildMarks(folder, gameMarkers(), gameExts());
}

bool isProject(const FileNode* folder)
{
    return anyChildMarks(folder, projectMarkers(), projectExts());
}

QList<Found> candidates(const TreeHandle& tree, FileNode* root, bool cloud, const OnlineOnlyTest& onlineOnly)
{
    if (!tree || !root)
        return {};
    // Taken after the null check, as the mutex belongs to the tree, and held until the list is
    // returned.
    std::shared_lock lock(tree->mutex());
    FinderWalk w;
    w.cloud = cloud;
    w.home = PersonalFiles::home();
    w.library = w.home + QStringLiteral("/Library");
    w.cloudRoots = {w.library + QStringLiteral("/Mobile Documents/com~apple~CloudDocs"),
                    w.library + QStringLiteral("/CloudStorage")};
    w.onlineOnly = &onlineOnly;
    const QByteArray rootBytes = root->pathBytes();
    const QString rootPath = QString::fromUtf8(rootBytes);
    w.wholeDisk = rootPath == QLatin1String("/");
    // The folder rules in walk() apply to children, so a hidden folder chosen as the root is still
    // searched. Markers above the root are not looked for, hence the false.
    w.walk(root, rootPath, rootBytes, false);
    return w.found;
}

}  // namespace korvane::ShrinkFinder
