// Pictures on this computer: the folder listing on a temporary tree, the
// match rules, the ticks and the move of computer copies to the Trash.
#include "PhotoTestSource.h"
#include "model/cloud/CloudFiles.h"
#include "model/photos/GooglePhotos.h"
#include "model/photos/MatchIndex.h"
#include "model/photos/PhotoHash.h"
#include "model/scan/Fmt.h"
#include "support/LocalHttpServer.h"
#include "support/PhotoScenes.h"
#include "support/ScriptedPhotoChannel.h"
#include "support/TestEnv.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <unistd.h>

namespace korvane {
namespace {

// A JPEG of a scene, padded at its end to exactly `size` bytes (decoders stop at the end marker).
QByteArray jpegOfSize(quint32 seed, qint64 size)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    test::photoScene(seed, 120, 90).save(&buf, "JPEG", 80);
    // The requested size must be at least the encoded length, since padding can lengthen the file
    // but never shorten it.
    EXPECT_LE(bytes.size(), size);
    // Padding changes the file size and leaves the picture alone. That lets one seed give files of
    // 60000 and 50000 bytes that still count as copies of the same scene.
    bytes.append(QByteArray(size - bytes.size(), '\0'));
    return bytes;
}

// Cloud backend under the test's control: paths put in onlineOnly are reported as having no
// content here. Downloads are counted and not carried out, so a count above zero reveals code that
// tried to fetch a file.
class OnlineOnlyBackend : public CloudFiles::Backend {
public:
    QSet<QString> onlineOnly;
    bool isOnlineOnly(const QString& path) override { return onlineOnly.contains(path); }
    int64_t freeHere() override { return 0; }
    void download(const QString&) override { ++downloads; }
    void cancelDownloads() override {}
    int downloads = 0;
};

TEST(GooglePhotosMatch, ListingOnATemporaryTree)
{
    const QString pics = test::makeTempDir("Pictures");
    const QString docs = test::makeTempDir("Documents");
    // big.jpg and small.jpg straddle the lower limit by one byte: 30000 is listed, 29999 is not.
    // Both hold the same scene, so size alone separates them.
    test::writeFile(pics + "/big.jpg", jpegOfSize(1, 30000));
    test::writeFile(pics + "/small.jpg", jpegOfSize(1, 29999));
    // Covers two things at once: subfolders are entered, and the extension is compared without
    // regard to case.
    test::writeFile(pics + "/Trip/UPPER.JPEG", jpegOfSize(2, 40000));
    // From here to icon.png each file is well above the size limit, so its absence from the result
    // must come from its type or its place: a text file, hidden names, a package folder, a photo
    // library and an app bundle.
    test::writeFile(pics + "/notes.txt", QByteArray(50000, 'x'));
    test::writeFile(pics + "/.hidden/in-hidden.jpg", jpegOfSize(3, 40000));
    test::writeFile(pics + "/.dot.jpg", jpegOfSize(3, 40000));
    test::writeFile(pics + "/node_modules/pkg/logo.png", jpegOfSize(3, 40000));
    test::writeFile(pics + "/Photos Library.photoslibrary/originals/a.heic", jpegOfSize(3, 40000));
    test::writeFile(pics + "/Tool.app/icon.png", jpegOfSize(3, 40000));
    test::writeFile(docs + "/cloud.jpg", jpegOfSize(4, 40000));
    test::writeFile(docs + "/scan.webp", jpegOfSize(4, 40000));
    ASSERT_EQ(::symlink((pics + "/big.jpg").toLocal8Bit().constData(), (docs + "/link.jpg").toLocal8Bit().constData()), 0);
    // Following this link would reach the Pictures folder a second time and list big.jpg and
    // UPPER.JPEG under another path, offering one file twice.
    ASSERT_EQ(::symlink(pics.toLocal8Bit().constData(), (docs + "/linked-folder").toLocal8Bit().constData()), 0);

    auto backend = std::make_shared<OnlineOnlyBackend>();
    backend->onlineOnly.insert(docs + "/cloud.jpg");
    // install() hands back the backend that was in place. It is put back right after the call
    // under test and before the checks, so other tests don't inherit this one.
    auto old = CloudFiles::install(backend);
    const QList<GooglePhotos::MacPicture> found = GooglePhotos::macPhotos({pics, docs});
    CloudFiles::install(old);

    QStringList paths;
    for (const auto& p : found)
        paths << p.path;
    // The order of the listing isn't under test, so the paths are sorted before comparing.
    // Capitals sort ahead of small letters, which puts Trip before big.jpg.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (QStringList{docs + "/scan.webp", pics + "/Trip/UPPER.JPEG", pics + "/big.jpg"}));
    for (const auto& p : found)
        if (p.path.endsWith("big.jpg")) {
            EXPECT_EQ(p.size, 30000);
        }
    // Listing must be able to tell a placeholder from a real file without fetching it.
    EXPECT_EQ(backend->downloads, 0);
    // A folder that is not there is skipped.
    EXPECT_TRUE(GooglePhotos::macPhotos({pics + "/missing"}).isEmpty());
}

TEST(GooglePhotosMatch, BitsAndProportions)
{
    // The cases below flip chosen bits of this hash with XOR, so the distance from the query
    // equals the number of ones in the mask.
    const uint64_t h = 0x0123456789ABCDEFull;
    struct Case {
        const char* name;
        std::vector<PhotoFingerprint> prints;
        double ratio;
        int expected;
    };
    // Expected values are positions in prints, or -1 for no match. Three differing bits are
    // accepted and four are not. The proportions may differ a little, 1.30 against 1.333, but an
    // upright picture at 0.75 fails even with an equal hash. In the last case bits 5, 21 and 60
    // fall in three different 16-bit quarters, leaving just bits 32 to 47 equal, the hardest spot
    // for a search by equal quarters.
    const std::vector<Case> cases = {
        {"3 bits, 1.333 against 1.30", {{"a", h ^ 0b111, 1.30}}, 1.333, 0},
        {"4 bits", {{"a", h ^ 0b1111, 1.333}}, 1.333, -1},
        {"turned picture", {{"a", h, 0.75}}, 1.333, -1},
        {"fewer bits wins", {{"a", h ^ 0b11, 1.333}, {"b", h ^ 0b1, 1.333}}, 1.333, 1},
        {"first on a tie", {{"a", h ^ 0b1, 1.333}, {"b", h ^ 0b10, 1.333}}, 1.333, 0},
        {"exact ends the walk", {{"a", h, 1.333}, {"b", h, 1.333}}, 1.333, 0},
        {"bits spread over all quarters", {{"a", h ^ (1ull << 5) ^ (1ull << 21) ^ (1ull << 60), 1.333}}, 1.333, 0},
    };
    for (const Case& c : cases) {
        const MatchIndex index(c.prints);
        EXPECT_EQ(index.find(h, c.ratio), c.expected) << c.name;
        // findByWalk() is the plain reference. Running both against the same expected value shows
        // whether a failure lies in the rule or in the index.
        EXPECT_EQ(index.findByWalk(h, c.ratio), c.expected) << c.name;
    }
    // The index answers as the walk does on crowded random data.
    QRandomGenerator rng(11);
    // The fixed seed above makes this data the same on each run, so a failing query number can be
    // reproduced.
    std::vector<PhotoFingerprint> prints;
    for (int i = 0; i < 3000; ++i)
        prints.push_back({QString::number(i), rng.generate64() & 0xFFFF0000FFFF00FFull, i % 2 ? 1.5 : 1.333});
    const MatchIndex index(prints);
    for (int q = 0; q < 3000; ++q) {
        uint64_t query = prints[rng.bounded(3000)].hash;
        // Between zero and four flips, so queries fall on both sides of the limit of three. The
        // same bit can be drawn twice, which undoes the first flip and gives a smaller distance.
        for (int flips = rng.bounded(5); flips > 0; --flips)
            query ^= 1ull << rng.bounded(64);
        // The answers are compared with each other, not with a known position, because a random
        // neighbour may be nearer than the print the query came from. ASSERT ends the test at the
        // first difference.
        ASSERT_EQ(index.find(query, 1.333), index.findByWalk(query, 1.333)) << q;
    }
}

// A GooglePhotos with scripted previews and channel but the real move to the Trash. Its callbacks
// capture this, so the model has to stay at one address while photos is in use.
struct MatchModel {
    std::unique_ptr<GooglePhotos> photos;
    std::shared_ptr<test::MapPhotoSource> previews = std::make_shared<test::MapPhotoSource>();
    QStringList folders;
    QSet<QString> failMoves;
    MatchModel()
    {
        GooglePhotos::Services s;
        s.channel = std::make_shared<test::ScriptedPhotoChannel>();
        s.previews = previews;
        // The folders are read when a search asks for them, so a test can fill the list after the
        // model is built.
        s.macFolders = [this] { return folders; };
        auto real = [](const QString& p) { return platform::moveToTrash(QFile::encodeName(p), {}); };
        s.moveToTrash = [this, real](const QString& p) {
            // Paths in failMoves get a refusal with a sentence and are not touched on disk; others
            // really go to the Trash of the test environment.
            if (failMoves.contains(p))
                return platform::TrashMove{false, {}, QStringLiteral("It's in use."), 16};
            return real(p);
        };
        photos = std::make_unique<GooglePhotos>(s);
    }
};

GPhotoItem onlineStill(const QString& id, bool original)
{
    GPhotoItem g;
    g.id = id;
    // The sides equal those of the scenes written by jpegOfSize(), so the proportions agree and
    // the fingerprint decides.
    g.width = 120;
    g.height = 90;
    g.isOriginalQuality = original;
    return g;
}

TEST(GooglePhotosMatch, FindsCopiesTicksAndMovesThemToTheTrash)
{
    MatchModel m;
    const QString pics = test::makeTempDir("Pictures");
    m.folders = {pics};
    // Online a (original quality), b (stored smaller), c (four copies here), d (nothing here).
    for (quint32 seed : {1u, 2u, 3u, 4u})
        m.previews->images.insert(QStringLiteral("g%1").arg(seed), test::photoScene(seed, 120, 90));
    m.photos->items.set({onlineStill("g1", true), onlineStill("g2", false), onlineStill("g3", true),
                         onlineStill("g4", true)});
    // The seeds tie files to online items: seed 1 belongs to g1, seed 2 to g2, seed 3 to g3. Seed
    // 9 has no online partner, and g4 has no file here.
    test::writeFile(pics + "/one.jpg", jpegOfSize(1, 60000));
    test::writeFile(pics + "/one-again.jpg", jpegOfSize(1, 50000));
    test::writeFile(pics + "/two.jpg", jpegOfSize(2, 40000));
    for (int i = 0; i < 4; ++i)
        test::writeFile(pics + QStringLiteral("/three-%1.jpg").arg(i), jpegOfSize(3, 40000));
    test::writeFile(pics + "/other.jpg", jpegOfSize(9, 40000));

    m.photos->findOnMac();
    // The state line is set before findOnMac() returns, so the second call below already finds a
    // search running.
    EXPECT_EQ(m.photos->matching(), std::optional<QString>("Listing photos on this computer…"));
    m.photos->findOnMac();  // ignored while one runs
    ASSERT_TRUE(test::spinUntil([&] { return !m.photos->matching(); }));
    ASSERT_TRUE(m.photos->macMatches().has_value());
    QList<MacMatch> expected = {{pics + "/one.jpg", 60000, "g1"}, {pics + "/one-again.jpg", 50000, "g1"},
                                {pics + "/two.jpg", 40000, "g2"}};
    EXPECT_EQ(*m.photos->macMatches(), expected);  // largest first; four copies of g3 dropped
    // The first ticks cover just g1, whose online picture has original quality. two.jpg stays
    // unticked because g2 is stored smaller, and trashing the file here would lose the better
    // copy.
    EXPECT_EQ(m.photos->matchTicked(), (QSet<QString>{pics + "/one.jpg", pics + "/one-again.jpg"}));
    m.photos->matchSide.set(MatchSide::Google);
    // With the online side chosen the ticks are worked out afresh, and two.jpg joins the other
    // two.
    m.photos->tickMatches();
    EXPECT_EQ(m.photos->matchTicked().size(), 3);

    m.failMoves.insert(pics + "/one-again.jpg");
    m.photos->trashOnMac({pics + "/one.jpg", pics + "/one-again.jpg"});
    // One success and one refusal share a note: the count and the 60000 bytes cover the moved file
    // alone, and the reason for the refusal follows.
    EXPECT_EQ(m.photos->trashNote(),
              std::optional<QString>(QStringLiteral("1 moved to the Trash on this computer (") + Fmt::bytes(60000)
                                     + "). Put Back restores them. Some couldn't be moved: It's in use."));
    EXPECT_FALSE(QFile::exists(pics + "/one.jpg"));
    EXPECT_TRUE(QFile::exists(test::homeTrash().files + "/one.jpg"));
    // The info file belongs to the move as much as the picture does, since a desktop Trash reads
    // the original place from it when restoring.
    EXPECT_TRUE(QFile::exists(test::homeTrash().info + "/one.jpg.trashinfo"));
    EXPECT_EQ(m.photos->macMatches()->size(), 2);
    EXPECT_FALSE(m.photos->matchTicked().contains(pics + "/one.jpg"));
    // The refused file is still listed and ticked, so the move can be tried again without choosing
    // it anew.
    EXPECT_TRUE(m.photos->matchTicked().contains(pics + "/one-again.jpg"));
}

TEST(GooglePhotosMatch, NoPreviewsYetGivesAnEmptyListAndAnOnlineOnlyFileIsNeverRead)
{
    MatchModel m;
    const QString pics = test::makeTempDir("Pictures");
    m.folders = {pics};
    m.photos->items.set({onlineStill("g1", true)});
    test::writeFile(pics + "/one.jpg", jpegOfSize(1, 60000));
    m.photos->findOnMac();
    ASSERT_TRUE(test::spinUntil([&] { return !m.photos->matching(); }));
    // An empty list is not the same as no value: it says that a search ran and found nothing.
    EXPECT_EQ(m.photos->macMatches(), std::optional<QList<MacMatch>>(QList<MacMatch>{}));

    // The same picture, but its file here is only a cloud placeholder.
    m.previews->images.insert("g1", test::photoScene(1, 120, 90));
    auto backend = std::make_shared<OnlineOnlyBackend>();
    backend->onlineOnly.insert(pics + "/one.jpg");
    auto old = CloudFiles::install(backend);
    // match() is called directly with the file already listed, going round the listing that would
    // have filtered it out. The file does exist and shows the same scene as g1, so reading it
    // would yield a match; the empty result proves that it was passed over.
    const QList<MacMatch> matches =
        GooglePhotos::match({{pics + "/one.jpg", 60000}}, {{"g1", 120, 90}}, *m.previews);
    CloudFiles::install(old);
    EXPECT_TRUE(matches.isEmpty());
    EXPECT_EQ(backend->downloads, 0);
}

}  // namespace
}  // namespace korvane
