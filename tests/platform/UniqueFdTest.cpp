// An owned descriptor is closed exactly once: when its owner goes, when it
// is given another, never after it was moved on or released.
#include "platform/UniqueFd.h"
#include "support/TestEnv.h"

#include <QFile>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <utility>

using namespace korvane;

namespace {
bool isOpen(int fd)
{
    return ::fcntl(fd, F_GETFD) != -1;
}

int openFile(const QByteArray& path)
{
    return ::open(path.constData(), O_RDONLY | O_CLOEXEC);
}
}  // namespace

TEST(UniqueFd, ClosesOnceWhereverItEndsUp)
{
    const QString base = test::makeTempDir(QStringLiteral("fd"));
    const QByteArray path = QFile::encodeName(base + QStringLiteral("/data"));
    test::writeFile(QFile::decodeName(path), "0123456789");

    int raw = openFile(path);
    ASSERT_GE(raw, 0);
    {
        platform::UniqueFd first(raw);
        EXPECT_EQ(platform::lengthOfOpenFile(first.get()), 10);
        platform::UniqueFd second(std::move(first));
        EXPECT_FALSE(first.ok());
        EXPECT_EQ(second.get(), raw);
        EXPECT_TRUE(isOpen(raw));  // the move closed nothing
    }
    EXPECT_FALSE(isOpen(raw));

    raw = openFile(path);
    const int other = openFile(path);
    ASSERT_GE(other, 0);
    {
        platform::UniqueFd held(raw);
        held.reset(other);
        EXPECT_FALSE(isOpen(raw));  // replaced: the old one is closed
        EXPECT_EQ(held.release(), other);
    }
    EXPECT_TRUE(isOpen(other));  // released: the caller owns it again
    ::close(other);

    EXPECT_FALSE(platform::UniqueFd().ok());
    EXPECT_EQ(platform::lengthOfOpenFile(-1), -1);
}
