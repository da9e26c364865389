// Fresh memory is mapped ahead of its first write, without a byte changing,
// and a range that goes away meanwhile is no harm.
#include "platform/MemoryPrefault.h"

#include "support/TestEnv.h"

#include <sys/mman.h>
#include <unistd.h>

#include <QFile>

#include <gtest/gtest.h>

#include <vector>

using korvane::platform::MemoryPrefault;
using korvane::platform::prefaultWritable;

namespace {

const size_t kPage = size_t(::sysconf(_SC_PAGESIZE));

// How many pages of [p, p + size) are in memory.
size_t residentPages(void* p, size_t size)
{
    std::vector<unsigned char> in((size + kPage - 1) / kPage);
    if (::mincore(p, size, in.data()) != 0)
        return size_t(-1);
    size_t n = 0;
    for (unsigned char c : in)
        n += c & 1;
    return n;
}

// Whether the kernel takes the request at all (Linux 5.14 and later).
bool kernelCanPrefault()
{
    void* p = ::mmap(nullptr, kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    const bool can = p != MAP_FAILED && prefaultWritable(p, kPage);
    if (p != MAP_FAILED)
        ::munmap(p, kPage);
    return can;
}

}  // namespace

TEST(MemoryPrefault, MapsFreshPagesOnItsOwnThread)
{
    const size_t size = 256 * kPage;
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(p, MAP_FAILED);
    ASSERT_EQ(residentPages(p, size), 0u);
    if (!kernelCanPrefault()) {
        ::munmap(p, size);
        GTEST_SKIP() << "this kernel can't map pages ahead (before Linux 5.14); nothing is done then";
    }
    {
        // Not page-aligned at either end, as an image's pixels may be.
        MemoryPrefault ahead(static_cast<char*>(p) + 100, size - 200);
    }
    EXPECT_EQ(residentPages(p, size), 256u);
    ::munmap(p, size);
}

TEST(MemoryPrefault, LeavesTheBytesAsTheyAre)
{
    // A shared file mapping: mapping it writable must not write it.
    const QString path = korvane::test::makeTempDir() + QStringLiteral("/pixels");
    QByteArray bytes(int(64 * kPage), '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + 3);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    void* p = ::mmap(nullptr, size_t(bytes.size()), PROT_READ | PROT_WRITE, MAP_SHARED, f.handle(), 0);
    ASSERT_NE(p, MAP_FAILED);
    EXPECT_TRUE(prefaultWritable(p, size_t(bytes.size())));
    EXPECT_EQ(QByteArray(static_cast<const char*>(p), bytes.size()), bytes);
    ::munmap(p, size_t(bytes.size()));
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
}

TEST(MemoryPrefault, ARangeThatCantBeWrittenIsRefusedQuietly)
{
    // Reserved but not writable: no other thread can map something there meanwhile.
    const size_t size = 16 * kPage;
    void* p = ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(p, MAP_FAILED);
    EXPECT_FALSE(prefaultWritable(p, size));
    {
        MemoryPrefault ahead(p, size);  // the thread meets the same refusal; nothing crashes
    }
    EXPECT_EQ(residentPages(p, size), 0u);
    ::munmap(p, size);
    EXPECT_TRUE(prefaultWritable(nullptr, 0));
}
