// The freedesktop Trash of the test home: info files, names that are
// taken, links moved as themselves, and the Trash refusing itself.
#include "platform/Trash.h"
#include "support/TestEnv.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvane;

namespace {
QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
// A test's own path, valid UTF-8, as the exact bytes the placements take.
platform::TrashMove trashByName(const QString& path)
{
    return platform::moveToTrash(QFile::encodeName(path), {});
}
}  // namespace

TEST(Trash, MoveWritesInfoFileFirst)
{
    const QString trash = platform::homeTrashDir();
    EXPECT_EQ(trash, test::home() + QStringLiteral("/.local/share/Trash"));
    const QString item = test::home() + QStringLiteral("/Ünïcode folder/a #1?.txt");
    test::writeFile(item, "x");
    const platform::TrashMove m = trashByName(item);
    ASSERT_TRUE(m.ok) << m.error.toStdString();
    EXPECT_EQ(m.trashPath, trash + QStringLiteral("/files/a #1?.txt"));
    EXPECT_FALSE(QFileInfo::exists(item));
    const QString info = readAll(trash + QStringLiteral("/info/a #1?.txt.trashinfo"));
    const QStringList lines = info.split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("[Trash Info]"));
    EXPECT_EQ(lines[1], QStringLiteral("Path=") + QString::fromLatin1(QUrl::toPercentEncoding(item, "/")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("%23")));  // "#" and "?" are escaped
    const QDateTime when = QDateTime::fromString(lines[2].mid(13), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("DeletionDate=")));
    EXPECT_LT(std::abs(when.secsTo(QDateTime::currentDateTime())), 300);
    EXPECT_EQ(platform::trashInfoPath(m.trashPath), trash + QStringLiteral("/info/a #1?.txt.trashinfo"));
    EXPECT_FALSE(platform::trashInfoPath(test::home() + QStringLiteral("/x")));
}

TEST(Trash, TakenNamesGetANumberAndNothingIsReplaced)
{
    const QString trash = platform::homeTrashDir();
    // An item without info file already holds the first name.
    test::writeFile(trash + QStringLiteral("/files/notes"), "old");
    const QString item = test::home() + QStringLiteral("/notes");
    test::writeFile(item, "new");
    const platform::TrashMove m = trashByName(item);
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.trashPath, trash + QStringLiteral("/files/notes 2"));
    EXPECT_EQ(readAll(trash + QStringLiteral("/files/notes")), QStringLiteral("old"));
    EXPECT_FALSE(QFileInfo::exists(trash + QStringLiteral("/info/notes.trashinfo")));  // its claim was given back
    EXPECT_TRUE(QFileInfo::exists(trash + QStringLiteral("/info/notes 2.trashinfo")));
}

TEST(Trash, LinksMoveAsThemselves)
{
    const QString target = test::home() + QStringLiteral("/target");
    test::writeFile(target + QStringLiteral("/keep"), "k");
    const QString link = test::home() + QStringLiteral("/link");
    ASSERT_EQ(symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    const platform::TrashMove m = trashByName(link);
    ASSERT_TRUE(m.ok);
    EXPECT_TRUE(QFileInfo(m.trashPath).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(target + QStringLiteral("/keep")));
}

TEST(Trash, RefusesTheTrashAndMissingItems)
{
    const QString trash = platform::homeTrashDir();
    test::writeFile(trash + QStringLiteral("/files/x"), "x");
    EXPECT_FALSE(trashByName(trash).ok);
    EXPECT_FALSE(trashByName(trash + QStringLiteral("/files/x")).ok);
    const platform::TrashMove missing = trashByName(test::home() + QStringLiteral("/nothing"));
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.errorCode, ENOENT);
    EXPECT_EQ(missing.error, QStringLiteral("“nothing” couldn't be moved to the Trash: No such file or directory."));
    EXPECT_FALSE(trashByName(QStringLiteral("relative/path")).ok);
}

// Every placement (move, second name, copy) reaches the item by its exact
// bytes: a name that is not valid UTF-8 never leads to the neighbour whose
// name is its text form, and an item that is not the one recorded is refused.
TEST(Trash, PlacementsReachTheExactNameAndTheRecordedItem)
{
    using Place = platform::TrashMove (*)(const QByteArray&, const platform::ItemIdentity&);
    const struct {
        const char* what;
        Place place;
        bool staysInPlace;
    } ways[] = {
        {"move", platform::moveToTrash, false},
        {"second name", platform::linkIntoTrash, true},
        {"copy", platform::copyIntoHomeTrash, true},
    };
    const auto writeRaw = [](const QByteArray& path, const QByteArray& bytes) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
        ::close(fd);
    };
    const auto identity = [](const QByteArray& path) {
        struct stat st {};
        ::lstat(path.constData(), &st);
        return platform::ItemIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino)};
    };
    const QByteArray dir = QFile::encodeName(test::makeTempDir());
    int n = 0;
    for (const auto& w : ways) {
        SCOPED_TRACE(w.what);
        const QByteArray tag = QByteArray::number(++n);
        const QByteArray mine = dir + "/IMG_" + tag + "\xe9.jpg";
        const QByteArray neighbour = dir + "/IMG_" + tag + "\xef\xbf\xbd.jpg";
        writeRaw(mine, "mine " + tag);
        writeRaw(neighbour, "neighbour " + tag);
        const platform::ItemIdentity recorded = identity(mine);

        // Another item under the recorded name is refused.
        const platform::ItemIdentity other = identity(neighbour);
        const platform::TrashMove refused = w.place(mine, other);
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.errorCode, ESTALE);

        const platform::TrashMove m = w.place(mine, recorded);
        ASSERT_TRUE(m.ok) << m.error.toStdString();
        EXPECT_EQ(readAll(m.trashPath), QStringLiteral("mine ") + QString::fromLatin1(tag));
        EXPECT_EQ(::access(mine.constData(), F_OK) == 0, w.staysInPlace);
        struct stat st {};
        ASSERT_EQ(::lstat(neighbour.constData(), &st), 0);
        EXPECT_EQ(st.st_size, qsizetype(("neighbour " + tag).size()));
        const QString info = readAll(*platform::trashInfoPath(m.trashPath));
        EXPECT_TRUE(info.contains(QStringLiteral("%E9.jpg"))) << info.toStdString();  // the exact bytes, escaped
        QFile::remove(m.trashPath);
        QFile::remove(*platform::trashInfoPath(m.trashPath));
    }
}
