// Memory a worker thread freed is handed back to the system on request, even
// where the allocator would keep it (the middle of that thread's arena, as a
// video conversion's frame buffers leave it).
#include "platform/MemoryRelease.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

using namespace korvane;

TEST(MemoryRelease, GivesBackWhatAWorkerFreed)
{
    constexpr size_t kBlock = 64 * 1024;  // below the size malloc maps on its own
    constexpr int kBlocks = 768;           // 48 MiB
    void* pinned = nullptr;
    // A worker of its own, so the blocks live in that thread's arena. The
    // last block stays, so the arena can't simply shrink from its top.
    std::thread worker([&] {
        std::vector<void*> blocks;
        for (int i = 0; i < kBlocks; ++i) {
            void* b = std::malloc(kBlock);
            ASSERT_NE(b, nullptr);
            std::memset(b, 1, kBlock);
            blocks.push_back(b);
        }
        pinned = blocks.back();
        blocks.pop_back();
        for (void* b : blocks)
            std::free(b);
    });
    worker.join();

    const int64_t held = platform::residentBytes();
    ASSERT_GT(held, 0);
    EXPECT_GE(platform::peakResidentBytes(), held);
    platform::releaseFreedMemory();
    const int64_t after = platform::residentBytes();
    EXPECT_LT(after, held - 24 * 1024 * 1024) << "held " << held << ", after " << after;
    std::free(pinned);
}
