// The whole shrink path with the real scanner and engine, in the test home,
// on media made now: a scan of a folder with a video, a photo and a WAV lists
// all three with a saving; shrinking each kind replaces it with a smaller
// file, puts the original whole into the Trash, writes history and the tree's
// new size; and restoring one puts its original back.
#include "../state/StateTestSupport.h"
#include "MediaFixture.h"
#include "model/scan/FileNode.h"
#include "model/shrink/ShrinkState.h"
#include "model/trash/TrashState.h"
#include "support/TestEnv.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::fakeServices;
using korvane::test::makeMedia;
using korvane::test::StateFakes;
using korvane::test::waitUntil;

namespace {

QByteArray endToEndDigest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result();
}

TEST(ShrinkEndToEnd, ScanListShrinkEachKindAndRestoreOne)
{
    const QString dir = korvane::test::home() + QStringLiteral("/Media");
    ASSERT_TRUE(QDir().mkpath(dir));
    // Noise keeps the sources big: lossless H.264 over 10 MB, a 24-bit 96 kHz
    // WAV over 10 MB, a PNG over 1 MB.
    ASSERT_TRUE(makeMedia(dir + "/clip.mov", {"-f", "lavfi", "-i",
                                              "testsrc2=size=640x480:rate=30:duration=2,noise=alls=40:allf=t",
                                              "-c:v", "libx264", "-preset", "ultrafast", "-qp", "0", "-pix_fmt",
                                              "yuv420p"}));
    ASSERT_TRUE(makeMedia(dir + "/take.wav", korvane::test::testToneInput(20, 96000, 2) +
                                                 QStringList{"-c:a", "pcm_s24le"}));
    QImage photo(1200, 900, QImage::Format_RGB32);
    QRandomGenerator gen(7);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb((x / 4) % 256, (y / 3) % 256, int(gen.bounded(64)) + 96));
    ASSERT_TRUE(photo.save(dir + "/photo.png", "PNG", 0));
    QHash<QString, QByteArray> before;
    QHash<QString, int64_t> sizeBefore;
    for (const char* name : {"clip.mov", "take.wav", "photo.png"}) {
        before.insert(name, endToEndDigest(dir + "/" + name));
        sizeBefore.insert(name, QFileInfo(dir + "/" + name).size());
    }
    ASSERT_GT(sizeBefore.value("clip.mov"), 10'000'000);
    ASSERT_GT(sizeBefore.value("take.wav"), 10'000'000);
    ASSERT_GT(sizeBefore.value("photo.png"), 1'000'000);

    StateFakes fakes;
    AppState state(fakeServices(fakes));
    // Photos as HEIC: the new file gets a new name, the original's stays free.
    state.shrink().photoShrink.update([](PhotoShrinkSettings& p) { p.asHEIC = true; });
    state.startScan(ScanConfig{dir, QStringLiteral("Media"), std::nullopt, std::nullopt});
    ASSERT_TRUE(waitUntil([&] { return state.phase() == Phase::Results; }, 60000));
    ShrinkState& shrink = state.shrink();
    ASSERT_TRUE(waitUntil([&] { return shrink.shrinkDidRun(); }, 60000));

    QHash<QString, ShrinkEntry> listed;
    for (const ShrinkEntry& e : shrink.shrinkItems())
        listed.insert(e.node->name(), e);
    ASSERT_EQ(listed.size(), 3);
    EXPECT_EQ(listed.value("clip.mov").info.kind, ShrinkInfo::Kind::Video);
    EXPECT_EQ(listed.value("photo.png").info.kind, ShrinkInfo::Kind::Photo);
    EXPECT_EQ(listed.value("take.wav").info.kind, ShrinkInfo::Kind::Audio);
    QHash<QString, int64_t> taken;  // the tree counts allocated bytes
    for (const ShrinkEntry& e : listed) {
        EXPECT_GT(shrink.estimate(e), 0) << e.node->name().toStdString();
        taken.insert(e.node->name(), e.node->size);
    }

    const int64_t rootBefore = state.root()->size;
    for (const char* name : {"clip.mov", "photo.png", "take.wav"}) {
        SCOPED_TRACE(name);
        const qsizetype jobs = state.jobs().size();
        shrink.shrink({listed.value(name)});
        ASSERT_EQ(state.jobs().size(), jobs + 1);
        ASSERT_TRUE(waitUntil([&] { return !state.jobs().last().running(); }, 240000));
        const CleanResult result = *state.jobs().last().result;
        EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join('\n').toStdString();
        EXPECT_GT(result.freed, 0);
    }

    // Each original lies whole in the Trash, a smaller file in its place.
    ASSERT_EQ(state.trash().history().size(), 3);
    int64_t saved = 0;
    for (const HistoryEntry& h : state.trash().history()) {
        SCOPED_TRACE(h.name.toStdString());
        EXPECT_EQ(h.kind, HistoryEntry::Kind::Shrunk);
        EXPECT_EQ(h.path, dir + "/" + h.name);
        ASSERT_TRUE(h.trashPath && h.replacement);
        EXPECT_EQ(endToEndDigest(*h.trashPath), before.value(h.name));
        ASSERT_TRUE(QFileInfo::exists(*h.replacement));
        EXPECT_LT(QFileInfo(*h.replacement).size(), sizeBefore.value(h.name));
        EXPECT_FALSE(QFileInfo::exists(h.path) && h.path != *h.replacement);
        FileNode* node = state.node(*h.replacement);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->size, taken.value(h.name) - h.size);
        saved += h.size;
    }
    EXPECT_EQ(state.root()->size, rootBefore - saved);
    EXPECT_TRUE(shrink.shrinkItems().isEmpty());

    // Undo one: the original comes back, byte for byte.
    const auto photoEntry = std::find_if(state.trash().history().begin(), state.trash().history().end(),
                                         [](const HistoryEntry& h) { return h.name == "photo.png"; });
    ASSERT_NE(photoEntry, state.trash().history().end());
    const HistoryEntry entry = *photoEntry;
    state.trash().restore(entry);
    ASSERT_TRUE(waitUntil([&] { return endToEndDigest(dir + "/photo.png") == before.value("photo.png"); }, 60000));
    EXPECT_FALSE(QFileInfo::exists(*entry.trashPath));
    EXPECT_FALSE(QFileInfo::exists(*entry.replacement));
}

}  // namespace
