/*
 * Checks trash records first as plain text, then on disk in the test home: a path written into a
 * record must parse back unchanged, a name can be reserved once, and a folder scan returns just
 * the usable record.
 */
#include "platform/TrashInfo.h"
#include "support/TestEnv.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::platform;

TEST(TrashInfoParse, GoodAndHostileRecords)
{
    struct Case {
        QByteArray text;
        const char* topDir;
        const char* path;  // null: no record
    };
    // Paths are judged after decoding: "%2E%2E" becomes ".." and is refused like a literal one. A
    // relative path needs a top folder to start from, so "relative/x" fails alone but gives
    // "/media/stick/relative/x". The explicit length 24 keeps the bytes after the first NUL in the
    // last text.
    const Case cases[] = {
        {"[Trash Info]\nPath=/home/pat/My%20File%25.txt\nDeletionDate=2025-06-01T12:30:00\n", "", "/home/pat/My File%.txt"},
        {"[Trash Info]\r\nPath=/a/b\r\n", "", "/a/b"},
        {"[Trash Info]\nPath=/first\nPath=/second\n", "", "/first"},
        {"[Trash Info]\nPath=relative/x\n", "", nullptr},
        {"[Trash Info]\nPath=relative/x\n", "/media/stick", "/media/stick/relative/x"},
        {"[Trash Info]\nPath=/home/pat/../../etc/shadow\n", "", nullptr},
        {"[Trash Info]\nPath=../escape\n", "/media/stick", nullptr},
        {"[Trash Info]\nPath=/a/%2E%2E/b\n", "", nullptr},
        {"[Trash Info]\nPath=/a%00b\n", "", nullptr},
        {"Path=/no/group\n", "", nullptr},
        {"[Other]\nPath=/wrong/group\n", "", nullptr},
        {"[Trash Info]\nDeletionDate=2025-06-01T12:30:00\n", "", nullptr},
        {"[Trash Info]\nPath=\n", "", nullptr},
        {"", "", nullptr},
        {QByteArray("\xff\xfe[Trash Info]\n\0\0garbage", 24), "", nullptr},
    };
    for (const Case& c : cases) {
        const auto record = parseTrashInfo(c.text, QLatin1String(c.topDir));
        if (!c.path) {
            EXPECT_FALSE(record.has_value()) << c.text.toStdString();
            continue;
        }
        ASSERT_TRUE(record.has_value()) << c.text.toStdString();
        EXPECT_EQ(record->path, QString::fromUtf8(c.path));
    }
    const auto dated = parseTrashInfo("[Trash Info]\nPath=/x\nDeletionDate=2025-06-01T12:30:00\n");
    EXPECT_EQ(dated->deletionDate.date(), QDate(2025, 6, 1));
    // An unreadable date costs the record only its date.
    EXPECT_FALSE(parseTrashInfo("[Trash Info]\nPath=/x\nDeletionDate=soon\n")->deletionDate.isValid());
}

TEST(TrashInfoWrite, RoundTripsOddPathsAndReservesNamesOnce)
{
    // Unescaped, the newline would end the Path line early and the percent sign could be read as
    // the start of an escape.
    const QString odd = QStringLiteral("/home/pat/it's 100% \"odd\"\nname#?.txt");
    EXPECT_EQ(parseTrashInfo(makeTrashInfo(odd, QDateTime::currentDateTime()))->path, odd);

    const TrashFolders trash = homeTrash();
    EXPECT_EQ(trash.files, test::home() + QStringLiteral("/.local/share/Trash/files"));
    QString error;
    ASSERT_TRUE(reserveTrashInfo(trash, QStringLiteral("x (1)"), odd, QDateTime::currentDateTime(), &error));
    // The name alone decides, so a different path doesn't help; the last check shows that the
    // first record survived.
    EXPECT_FALSE(reserveTrashInfo(trash, QStringLiteral("x (1)"), QStringLiteral("/other"), QDateTime::currentDateTime(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(trash.files).isDir());
    EXPECT_EQ(QFileInfo(trash.base).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFileDevice::Permissions());

    // Three files the scan must leave out: one without a group, one of 204800 bytes, and a
    // well-formed record with the wrong suffix.
    test::writeFile(trash.info + QStringLiteral("/broken.trashinfo"), "nothing here");
    test::writeFileOfSize(trash.info + QStringLiteral("/huge.trashinfo"), 200 * 1024);
    test::writeFile(trash.info + QStringLiteral("/not-a-record.txt"), "[Trash Info]\nPath=/y\n");
    const auto all = readTrashInfoFolder(trash.info);
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all.value(QStringLiteral("x (1)")).path, odd);
}
