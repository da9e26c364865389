/*
 * Checks that the static CloudFiles calls go to whichever backend is installed. The first test
 * runs them with none, then with a recording fake, then with the fake removed again. The backend
 * is shared state, so the order of these steps matters.
 */
#include "model/cloud/CloudFiles.h"
#include "model/scan/Fmt.h"
#include "support/TestEnv.h"

#include <QStorageInfo>
#include <gtest/gtest.h>

using namespace korvane;

namespace {
// Decides by the path's text alone, so no file has to exist.
struct FakeCloud : CloudFiles::Backend {
    QStringList downloaded;
    int cancels = 0;
    bool isOnlineOnly(const QString& path) override { return path.endsWith(".cloud"); }
    int64_t freeHere() override { return 42; }
    void download(const QString& path) override
    {
        // Throws before the append, so downloaded lists successful requests only.
        if (path.contains("offline"))
            throw CloudFiles::Failure::notDownloaded();
        downloaded.append(path);
    }
    void cancelDownloads() override { ++cancels; }
};
}  // namespace

// Without a cloud client nothing is online-only and the room is the home
// volume's; an installed backend answers every call until it is taken out.
TEST(CloudFiles, LeastBackendAndInstalledFake)
{
    const QString file = test::home() + "/a.cloud";
    EXPECT_FALSE(CloudFiles::isOnlineOnly(file));
    EXPECT_NO_THROW(CloudFiles::download(file));
    CloudFiles::cancelDownloads();
    const int64_t room = QStorageInfo(test::home()).bytesAvailable();
    EXPECT_GT(CloudFiles::freeHere(), 0);
    // The two readings are taken at different moments and other programs may write in between,
    // hence the 64 MiB tolerance.
    EXPECT_NEAR(double(CloudFiles::freeHere()), double(room), 64.0 * 1024 * 1024);

    auto fake = std::make_shared<FakeCloud>();
    CloudFiles::install(fake);
    EXPECT_TRUE(CloudFiles::isOnlineOnly(file));
    EXPECT_EQ(CloudFiles::freeHere(), 42);
    CloudFiles::download(file);
    EXPECT_EQ(fake->downloaded, QStringList{file});
    CloudFiles::cancelDownloads();
    EXPECT_EQ(fake->cancels, 1);
    // Caught by hand because the sentence inside the failure is checked, not just its type.
    try {
        CloudFiles::download("/offline.cloud");
        ADD_FAILURE() << "no failure";
    } catch (const CloudFiles::Failure& f) {
        EXPECT_EQ(f.description(), "It couldn't be downloaded. Check that you're online and the cloud drive's app "
                                   "is running and signed in.");
    }
    // Without this the fake would stay installed for later tests in the same process.
    CloudFiles::install(nullptr);
    EXPECT_FALSE(CloudFiles::isOnlineOnly(file));
}

TEST(CloudFiles, NoRoomSentence)
{
    EXPECT_EQ(CloudFiles::Failure::noRoom(1'500'000'000).description(),
              "This computer needs " + Fmt::bytes(1'500'000'000) + " free to download and work on it.");
}
