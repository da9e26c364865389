// The checked reader: a stored file that is not a plain regular file of a
// sane size is refused quickly and never followed, waited on or grown into.
#include "platform/AppPaths.h"
#include "platform/CheckedRead.h"
#include "support/TestEnv.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using korvane::platform::CheckedRead;
using korvane::platform::readCheckedFile;
using korvane::platform::readCheckedFileAt;
namespace test = korvane::test;

namespace {

// Missing and DevNull put nothing into the test folder: the first leaves the name unused, the
// second stands for a device outside the folder.
enum class Kind { Regular, AtCap, OverCap, Fifo, LinkToRegular, LinkToZero, Folder, Missing, DevNull };

struct ReadCase {
    const char* label;
    Kind kind;
    CheckedRead::Status expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReadCase; without it a failing case is printed as raw bytes instead of its label.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.label; }

// Makes the entry `name` in `dir` of the given kind; returns its path.
QString makeEntry(const QString& dir, const QString& name, Kind kind)
{
    const QString path = dir + QLatin1Char('/') + name;
    const QByteArray p = QFile::encodeName(path);
    switch (kind) {
    case Kind::Regular:
        test::writeFile(path, "hello");
        break;
    case Kind::AtCap:
        // 16 bytes is exactly the cap the table test passes and the 17 below is one too many, so
        // these two sizes and that cap must change together.
        test::writeFile(path, QByteArray(16, 'x'));
        break;
    case Kind::OverCap:
        test::writeFile(path, QByteArray(17, 'x'));
        break;
    case Kind::Fifo:
        // Nothing ever opens the writing end, so a reader that did a plain blocking open would
        // hang the test here rather than fail it.
        EXPECT_EQ(::mkfifo(p.constData(), 0600), 0);
        break;
    case Kind::LinkToRegular:
        // The target is a regular file of 6 bytes, well under the cap, so the refusal can only
        // come from the link. The link text is relative and resolves against the folder that holds
        // the link.
        test::writeFile(dir + QStringLiteral("/target"), "secret");
        EXPECT_EQ(::symlink("target", p.constData()), 0);
        break;
    case Kind::LinkToZero:
        // /dev/zero never reaches an end, so a reader that followed the link and read until end of
        // file would not come back.
        EXPECT_EQ(::symlink("/dev/zero", p.constData()), 0);
        break;
    case Kind::Folder:
        EXPECT_EQ(::mkdir(p.constData(), 0700), 0);
        break;
    case Kind::Missing:
        break;
    case Kind::DevNull:
        // The path lies outside `dir`, which is why the by-name half of the table test stops
        // before this kind.
        return QStringLiteral("/dev/null");
    }
    return path;
}

class CheckedReadTable : public ::testing::TestWithParam<ReadCase> {};

TEST_P(CheckedReadTable, RefusesAnythingButASmallRegularFile)
{
    const ReadCase c = GetParam();
    const QString dir = test::makeTempDir();
    const QString path = makeEntry(dir, QStringLiteral("stored"), c.kind);

    // The same entry is read twice, by full path and then by name under an open folder, and both
    // must give the same answer.
    const CheckedRead byPath = readCheckedFile(path, 16);
    EXPECT_EQ(byPath.status, c.expected) << c.label << ": " << byPath.error.toStdString();
    EXPECT_EQ(byPath.ok(), c.expected == CheckedRead::Status::Ok);
    if (!byPath.ok()) {
        // A refusal carries no partial bytes, even for the 17-byte file whose first 16 would have
        // fitted, and it has to say why.
        EXPECT_TRUE(byPath.data.isEmpty());
        EXPECT_FALSE(byPath.error.isEmpty());
    }

    if (c.kind == Kind::DevNull)
        return;
    // O_DIRECTORY makes the open fail for anything but a folder, so the descriptor handed on is
    // known to be one.
    const int dirFd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dirFd, 0);
    const CheckedRead byName = readCheckedFileAt(dirFd, "stored", 16);
    ::close(dirFd);
    EXPECT_EQ(byName.status, c.expected) << c.label;
    // For the refused kinds this compares two empty arrays; for the accepted ones it proves that
    // both ways return the same bytes.
    EXPECT_EQ(byName.data, byPath.data);
}

// Cases are named by index because GoogleTest allows only letters, digits and underscores in a
// test name, and the labels hold spaces and slashes. Adding a case anywhere but at the end renames
// those after it.
INSTANTIATE_TEST_SUITE_P(
    Kinds, CheckedReadTable,
    ::testing::Values(ReadCase{"regular", Kind::Regular, CheckedRead::Status::Ok},
                      ReadCase{"exactly the cap", Kind::AtCap, CheckedRead::Status::Ok},
                      ReadCase{"one byte over the cap", Kind::OverCap, CheckedRead::Status::TooLarge},
                      // A pipe must be refused at once, not wait for a writer.
                      ReadCase{"pipe", Kind::Fifo, CheckedRead::Status::NotRegular},
                      ReadCase{"link to a regular file", Kind::LinkToRegular, CheckedRead::Status::NotRegular},
                      ReadCase{"link to /dev/zero", Kind::LinkToZero, CheckedRead::Status::NotRegular},
                      ReadCase{"folder", Kind::Folder, CheckedRead::Status::NotRegular},
                      ReadCase{"missing", Kind::Missing, CheckedRead::Status::Missing},
                      ReadCase{"device", Kind::DevNull, CheckedRead::Status::NotRegular}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::to_string(info.index); });

TEST(CheckedRead, ReturnsTheExactBytes)
{
    const QString path = test::makeTempDir() + QStringLiteral("/blob");
    QByteArray bytes;
    // The cast keeps the low byte, so 37 * 7 = 259 becomes 3. As 7 is odd, each run of 256 steps
    // gives every byte value once. The very first byte is zero, which would cut short a reader
    // that treats the data as a C string.
    for (int i = 0; i < 200000; ++i)
        bytes.append(char(i * 7));
    test::writeFile(path, bytes);
    // The cap equals the file's size, so this is also the at-the-cap case for a large file.
    const CheckedRead r = readCheckedFile(path, bytes.size());
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.data, bytes);
}

TEST(CheckedRead, ANameWithASlashOrDotsIsNotOneComponent)
{
    const QString dir = test::makeTempDir();
    // This relies on writeFile making the folder `sub`: the file must exist, or "sub/file" would
    // fail merely for being missing.
    test::writeFile(dir + QStringLiteral("/sub/file"), "x");
    const int dirFd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dirFd, 0);
    for (const QByteArray& name : {QByteArray("sub/file"), QByteArray("."), QByteArray(".."), QByteArray()})
        EXPECT_FALSE(readCheckedFileAt(dirFd, name, 100).ok()) << name.constData();
    ::close(dirFd);
}

// QSettings follows links and waits on pipes: the settings file is checked by
// the same rules first and a bad one moved aside, so settings start from
// their defaults instead of hanging or reading a planted file.
TEST(CheckedRead, ABadSettingsFileIsMovedAsideBeforeQSettingsReadsIt)
{
    const QString conf = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/Korvane/Korvane.conf");
    const QByteArray c = QFile::encodeName(conf);
    const QString planted = test::makeTempDir() + QStringLiteral("/planted.conf");
    // The key `where` is the marker: planted and oversized files both set it, so finding it later
    // means a bad file was read.
    test::writeFile(planted, "[General]\nwhere=planted\n");
    const QString aside = conf + QStringLiteral(".unreadable-") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));

    // The oversized file is a valid 20-byte head followed by kUserDefaultsMaxBytes of filler, so
    // it is 20 bytes more than that limit.
    enum class Make { Fifo, Link, Oversized };
    for (const Make make : {Make::Fifo, Make::Link, Make::Oversized}) {
        SCOPED_TRACE(int(make));
        // Each round starts from an empty folder. Otherwise mkfifo and symlink would fail on the
        // settings file the last round wrote, and that round's moved file would satisfy the check
        // on `aside`.
        QDir(QFileInfo(conf).path()).removeRecursively();
        QDir().mkpath(QFileInfo(conf).path());
        if (make == Make::Fifo)
            ASSERT_EQ(::mkfifo(c.constData(), 0600), 0);
        else if (make == Make::Link)
            ASSERT_EQ(::symlink(QFile::encodeName(planted).constData(), c.constData()), 0);
        else
            test::writeFile(conf, "[General]\nwhere=big\n" + QByteArray(korvane::AppPaths::kUserDefaultsMaxBytes, '#'));

        // The argument is evaluated before the constructor runs, so userDefaultsFile() has dealt
        // with the bad entry by the time QSettings gets the path.
        QSettings settings(korvane::AppPaths::userDefaultsFile(), QSettings::IniFormat);
        EXPECT_FALSE(settings.contains(QStringLiteral("where")));
        settings.setValue(QStringLiteral("where"), QStringLiteral("fresh"));
        // QSettings holds changes back for a while; sync writes them now, so that the lstat below
        // sees the new file.
        settings.sync();
        EXPECT_EQ(settings.status(), QSettings::NoError);

        struct stat st {};
        // lstat, because stat would follow a link left in place and report its regular target.
        ASSERT_EQ(::lstat(c.constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_TRUE(QFileInfo(aside).isSymLink() || QFileInfo(aside).exists());
    }
    // Had the new value been written through the link, it would show up in this file.
    QFile plantedFile(planted);
    ASSERT_TRUE(plantedFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(plantedFile.readAll(), QByteArray("[General]\nwhere=planted\n"));
}

}  // namespace
