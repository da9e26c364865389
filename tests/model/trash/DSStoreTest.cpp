/*
 * Tests how .DS_Store bytes become a map from trashed item name to original path, and how that map
 * combines with the .trashinfo records of a desktop trash. Small encoders produce big-endian
 * records, StoreBuilder lays them out as blocks with a header and directory, and the result goes
 * to DSStore::parse or DSStore::putBackRecords as bytes. Both read the same input but differ on
 * failure: parse throws Bad where putBackRecords returns an empty map. The last two tests write
 * real folders and call DSStore::putBackLocations with the trash's files folder.
 */
#include "model/trash/DSStore.h"
#include "platform/FreedesktopTrash.h"
#include "platform/Trash.h"
#include "platform/TrashRecord.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::homeTrash;
using korvane::test::recordFile;
using korvane::test::TrashPaths;

namespace {

// Most significant byte first, whatever the host's byte order: 258 becomes 00 00 01 02. The cast
// to char keeps the low eight bits of each shifted value.
QByteArray be32(uint32_t v)
{
    QByteArray b(4, '\0');
    b[0] = char(v >> 24);
    b[1] = char(v >> 16);
    b[2] = char(v >> 8);
    b[3] = char(v);
    return b;
}

// Copies the raw UTF-16 code units, high byte first, without validating them, so an unpaired
// surrogate survives into the bytes. A text converter could replace it, and the undecodable-text
// test depends on it staying.
QByteArray utf16(const QString& s)
{
    QByteArray b;
    for (QChar c : s) {
        b += char(c.unicode() >> 8);
        b += char(c.unicode() & 0xff);
    }
    return b;
}

// Both lengths count UTF-16 units, not bytes: "a.txt" is written as 5 followed by 10 bytes.
QByteArray ustr(const QString& file, const char* code, const QString& value)
{
    return be32(uint32_t(file.size())) + utf16(file) + code + "ustr" + be32(uint32_t(value.size())) + utf16(value);
}

// The value goes in as is, so a type with a variable length needs its own prefix from the caller,
// as "blob" gets with be32(3) + "xyz".
QByteArray other(const QString& file, const char* code, const char* type, const QByteArray& value)
{
    return be32(uint32_t(file.size())) + utf16(file) + code + type + value;
}

// Builds a .DS_Store file: blocks placed on 32-byte boundaries (offsets
// stored relative to byte 4), the allocator's info block with the address
// table and directory, and a 32-byte header.
struct StoreBuilder {
    // Four bytes before the point that offsets count from, plus the 32-byte header. The first
    // block therefore starts at offset 32 with no padding.
    QByteArray data = QByteArray(36, '\0');
    // A block's number is its index here; nodes and directory entries refer to blocks by that
    // number, not by offset.
    std::vector<uint32_t> addresses;

    int addBlock(const QByteArray& content)
    {
        while ((data.size() - 4) % 32 != 0)
            data += '\0';
        // Alignment to 32 leaves the low five bits of the offset free, and they carry the size
        // exponent. It is 5 here whatever the content's length: a block at offset 96 is stored as
        // 101.
        addresses.push_back(uint32_t(data.size() - 4) | 5);
        data += content;
        return int(addresses.size()) - 1;
    }
    // The leading 0 marks a leaf; the record count follows.
    static QByteArray leaf(const QList<QByteArray>& records)
    {
        QByteArray b = be32(0) + be32(uint32_t(records.size()));
        for (const QByteArray& r : records)
            b += r;
        return b;
    }
    // The rightmost child must not be block 0, because a 0 in that place reads as a leaf. Each
    // entry's child comes before its record, and that child's records sort ahead of it.
    static QByteArray inner(uint32_t rightmost, const QList<std::pair<uint32_t, QByteArray>>& entries)
    {
        QByteArray b = be32(rightmost) + be32(uint32_t(entries.size()));
        for (const auto& [child, record] : entries)
            b += be32(child) + record;
        return b;
    }
    // `directory` entries name → block; `magic` and `version` for bad headers.
    QByteArray finish(const QList<std::pair<QByteArray, uint32_t>>& directory, uint32_t version = 1,
                      const QByteArray& magic = "Bud1")
    {
        // Call once, after the last addBlock: the info block is appended to data itself, so a
        // second call would build on top of the first one's output.
        QByteArray info = be32(uint32_t(addresses.size())) + be32(0);
        for (uint32_t a : addresses)
            info += be32(a);
        // The address table fills whole 1024-byte steps, 256 addresses each. Four addresses take
        // 16 bytes and get 1008 zero bytes, and the directory starts right after them.
        const int table = int((4 * addresses.size() + 1023) / 1024 * 1024);
        info += QByteArray(table - int(4 * addresses.size()), '\0');
        info += be32(uint32_t(directory.size()));
        for (const auto& [name, block] : directory)
            info += char(name.size()) + name + be32(block);
        while ((data.size() - 4) % 32 != 0)
            data += '\0';
        const uint32_t infoOffset = uint32_t(data.size() - 4);
        data += info;
        QByteArray out = data;
        // Twelve bytes replace twelve, since the magic is four characters long; any other length
        // would shift every block away from its stored offset.
        out.replace(0, 12, be32(version) + magic + be32(infoOffset));
        return out;
    }
};

// A good file: a root node with two children, the records spread over them.
QByteArray goodStore()
{
    // The left leaf is added first and gets number 0, which is fine for an entry's child. The
    // right leaf gets 1 and can serve as rightmost child.
    StoreBuilder b;
    const int left = b.addBlock(StoreBuilder::leaf({
        ustr(QStringLiteral("a.txt"), "ptbL", QStringLiteral("/tmp/x/")),
        other(QStringLiteral("a.txt"), "Iloc", "blob", be32(3) + "xyz"),
        other(QStringLiteral("a.txt"), "dscl", "bool", "\1"),
    }));
    // One record for each of several value types, with a string record last: a wrong length for
    // any of them would misplace the ones after it.
    const int right = b.addBlock(StoreBuilder::leaf({
        ustr(QStringLiteral("report 2.pdf"), "ptbN", QStringLiteral("report.pdf")),
        other(QStringLiteral("report 2.pdf"), "lg1S", "comp", QByteArray(8, '\1')),
        other(QStringLiteral("report 2.pdf"), "moDD", "dutc", QByteArray(8, '\2')),
        other(QStringLiteral("report 2.pdf"), "ICVO", "long", be32(1)),
        other(QStringLiteral("report 2.pdf"), "fwvh", "shor", be32(2)),
        other(QStringLiteral("report 2.pdf"), "vstl", "type", "icnv"),
        ustr(QStringLiteral("só.txt"), "ptbN", QStringLiteral("only-a-name.txt")),
    }));
    // The location of "report 2.pdf" sits in the root while its former name is in the right leaf,
    // so joining them needs records from two nodes.
    const int root = b.addBlock(StoreBuilder::inner(
        uint32_t(right), {{uint32_t(left), ustr(QStringLiteral("report 2.pdf"), "ptbL", QStringLiteral("Users/pat/Documents"))}}));
    const int dsdb = b.addBlock(be32(uint32_t(root)) + be32(1) + be32(0));
    return b.finish({{"DSDB", uint32_t(dsdb)}});
}

}  // namespace

TEST(DSStoreParse, RecordsComeInTreeOrderAndPutBackPathsAreJoined)
{
    const auto records = DSStore::parse(goodStore());
    QStringList codes;
    for (const auto& r : records)
        codes << r.file + QLatin1Char(':') + r.code;
    EXPECT_EQ(codes, (QStringList{"a.txt:ptbL", "a.txt:Iloc", "a.txt:dscl", "report 2.pdf:ptbL", "report 2.pdf:ptbN",
                                  "report 2.pdf:lg1S", "report 2.pdf:moDD", "report 2.pdf:ICVO", "report 2.pdf:fwvh",
                                  "report 2.pdf:vstl", "só.txt:ptbN"}));
    // Iloc holds a blob, and only text values fill the string field.
    EXPECT_FALSE(records[1].string.has_value());

    // The stored locations differ on purpose: "/tmp/x/" has both outer slashes and
    // "Users/pat/Documents" has neither, yet both must give one well-formed absolute path.
    const auto map = DSStore::putBackRecords(goodStore());
    EXPECT_EQ(map.size(), 2);
    EXPECT_EQ(map.value(QStringLiteral("report 2.pdf")), QStringLiteral("/Users/pat/Documents/report.pdf"));
    EXPECT_EQ(map.value(QStringLiteral("a.txt")), QStringLiteral("/tmp/x/a.txt"));  // no former name: its own
    EXPECT_FALSE(map.contains(QStringLiteral("só.txt")));                           // a name alone is no place
}

TEST(DSStoreParse, MalformedFilesGiveNoRecords)
{
    // Most cases hold this valid put-back record, so a parser that overlooked the damage would
    // return an entry and fail the empty-map check.
    const QByteArray leafWithPut = StoreBuilder::leaf({ustr(QStringLiteral("x"), "ptbL", QStringLiteral("/a"))});
    struct Case {
        const char* what;
        std::function<QByteArray()> make;
    };
    const Case cases[] = {
        {"first integer 0", [&] { StoreBuilder b; int n = b.addBlock(leafWithPut); int d = b.addBlock(be32(n));
                                  return b.finish({{"DSDB", uint32_t(d)}}, 0); }},
        {"magic not Bud1", [&] { StoreBuilder b; int n = b.addBlock(leafWithPut); int d = b.addBlock(be32(n));
                                 return b.finish({{"DSDB", uint32_t(d)}}, 1, "Bud2"); }},
        {"no directory entries", [&] { StoreBuilder b; b.addBlock(leafWithPut); return b.finish({}); }},
        {"no DSDB entry", [&] { StoreBuilder b; int n = b.addBlock(leafWithPut); int d = b.addBlock(be32(n));
                                return b.finish({{"XXXX", uint32_t(d)}}); }},
        {"DSDB block out of range", [&] { StoreBuilder b; b.addBlock(leafWithPut); return b.finish({{"DSDB", 7}}); }},
        {"node block out of range", [&] { StoreBuilder b; int d = b.addBlock(be32(42)); return b.finish({{"DSDB", uint32_t(d)}}); }},
        {"unknown value type", [&] { StoreBuilder b;
             // A value of unknown type has no known length, so nothing after it can be located.
             // The whole file is rejected, including the valid record before it.
             int n = b.addBlock(StoreBuilder::leaf({ustr(QStringLiteral("x"), "ptbL", QStringLiteral("/a")),
                                                    other(QStringLiteral("x"), "zzzz", "what", be32(0))}));
             int d = b.addBlock(be32(n)); return b.finish({{"DSDB", uint32_t(d)}}); }},
        {"node is its own rightmost child", [&] { StoreBuilder b;
             // block 1 names itself as its rightmost child: a cycle (0 would mean a leaf)
             b.addBlock(StoreBuilder::leaf({}));
             int n = b.addBlock(StoreBuilder::inner(1, {}));
             int d = b.addBlock(be32(n)); return b.finish({{"DSDB", uint32_t(d)}}); }},
        {"too many blocks", [&] { StoreBuilder b; b.addresses.assign(100'000, 0); return b.finish({{"DSDB", 0}}); }},
        {"empty", [] { return QByteArray(); }},
        {"blob past the end", [&] { StoreBuilder b;
             int n = b.addBlock(StoreBuilder::leaf({other(QStringLiteral("x"), "bbbb", "blob", be32(0x7fffffff)),
                                                    ustr(QStringLiteral("x"), "ptbL", QStringLiteral("/a"))}));
             int d = b.addBlock(be32(n)); return b.finish({{"DSDB", uint32_t(d)}}); }},
        {"name length huge", [&] { StoreBuilder b;
             // Claims one record whose name has 4294967295 units; doubling that for a byte count
             // does not fit in 32 bits.
             int n = b.addBlock(be32(0) + be32(1) + be32(0xffffffff) + "abcd");
             int d = b.addBlock(be32(n)); return b.finish({{"DSDB", uint32_t(d)}}); }},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = c.make();
        EXPECT_THROW(DSStore::parse(bytes), DSStore::Bad) << c.what;
        EXPECT_TRUE(DSStore::putBackRecords(bytes).isEmpty()) << c.what;
    }
}

TEST(DSStoreParse, DirectoryRulesLastDSDBWithinTheFirst64)
{
    const QByteArray leafWithPut = StoreBuilder::leaf({ustr(QStringLiteral("x"), "ptbL", QStringLiteral("/a"))});
    {
        StoreBuilder b;
        const int n = b.addBlock(leafWithPut);
        const int good = b.addBlock(be32(uint32_t(n)));
        const int bad = b.addBlock(be32(999));
        // The second DSDB counts; the first would fail.
        EXPECT_EQ(DSStore::putBackRecords(b.finish({{"DSDB", uint32_t(bad)}, {"DSDB", uint32_t(good)}})).size(), 1);
    }
    {
        StoreBuilder b;
        const int n = b.addBlock(leafWithPut);
        const int d = b.addBlock(be32(uint32_t(n)));
        QList<std::pair<QByteArray, uint32_t>> dir;
        // The fillers take positions 0 to 63 and point at an existing block, so only the position
        // of the DSDB entry can cause the failure.
        for (int i = 0; i < 64; ++i)
            dir.append({"fill", 0});
        dir.append({"DSDB", uint32_t(d)});  // the 65th: never seen
        EXPECT_THROW(DSStore::parse(b.finish(dir)), DSStore::Bad);
    }
}

TEST(DSStoreParse, UndecodableTextBecomesEmpty)
{
    StoreBuilder b;
    // A high surrogate with no partner, which is not valid UTF-16.
    const QString lone = QString(QChar(0xD800));
    const int n = b.addBlock(StoreBuilder::leaf({ustr(QStringLiteral("item"), "ptbL", lone)}));
    const int d = b.addBlock(be32(uint32_t(n)));
    const auto map = DSStore::putBackRecords(b.finish({{"DSDB", uint32_t(d)}}));
    // The location is present but empty, so the item still gets an entry, directly under the root.
    // Without any location record it would have none.
    EXPECT_EQ(map.value(QStringLiteral("item")), QStringLiteral("/item"));
}

// Every cut and a few thousand random changes of a good file: never a crash.
TEST(DSStoreParse, TruncatedAndMangledBytesNeverCrash)
{
    const QByteArray good = goodStore();
    // The directory is the last thing in the file and ends with the DSDB block number, so even a
    // cut of one byte leaves it incomplete.
    for (qsizetype n = 0; n < good.size(); ++n)
        EXPECT_THROW(DSStore::parse(good.left(n)), DSStore::Bad) << n;
    // The fixed seed repeats the same changes on every run, so a failure can be reproduced.
    QRandomGenerator random(1234);
    for (int i = 0; i < 3000; ++i) {
        QByteArray bytes = good;
        const int changes = 1 + int(random.bounded(4));
        // A changed file may still be valid, so the result isn't checked. putBackRecords is used
        // because parse may rightly throw here.
        for (int k = 0; k < changes; ++k)
            bytes[qsizetype(random.bounded(quint32(bytes.size())))] = char(random.bounded(256));
        (void)DSStore::putBackRecords(bytes);
    }
}

TEST(PutBackLocations, MergesTheDesktopTrashRecords)
{
    const auto trash = homeTrash();
    QDir().mkpath(trash.files);
    QDir().mkpath(trash.info);
    test::writeFile(trash.files + QStringLiteral("/.DS_Store"), goodStore());
    // The store also places a.txt, at /tmp/x/a.txt. The .trashinfo record wins, with %20 decoded
    // to a space, while "report 2.pdf" keeps the store's path.
    test::writeFile(recordFile(trash, QStringLiteral("a.txt")),
                    "[Trash Info]\nPath=/home/pat/a%20b.txt\nDeletionDate=2025-06-01T12:00:00\n");
    test::writeFile(recordFile(trash, QStringLiteral("evil")), "[Trash Info]\nPath=../../etc/passwd\n");
    const auto map = DSStore::putBackLocations(trash.files);
    EXPECT_EQ(map.value(QStringLiteral("a.txt")), QStringLiteral("/home/pat/a b.txt"));
    EXPECT_EQ(map.value(QStringLiteral("report 2.pdf")), QStringLiteral("/Users/pat/Documents/report.pdf"));
    // A relative path that climbs with ".." yields no entry, and the other records are still read.
    EXPECT_FALSE(map.contains(QStringLiteral("evil")));

    EXPECT_TRUE(DSStore::putBackLocations(test::makeTempDir()).isEmpty());
    EXPECT_TRUE(DSStore::putBackLocations(QStringLiteral("/no/such/folder")).isEmpty());
}

TEST(PutBackLocations, VolumeTrashRecordsAreRelativeToTheVolumeTop)
{
    const QString top = test::makeTempDir(QStringLiteral("volume"));
    const QString base = top + QStringLiteral("/.Trash-1000");
    // The records are found in the info folder beside the files folder that is passed in. The
    // relative path is resolved against the folder that holds .Trash-1000, and the trashed photo
    // itself need not exist.
    test::writeFile(base + QStringLiteral("/info/photo.jpg.trashinfo"), "[Trash Info]\nPath=Pictures/photo.jpg\n");
    QDir().mkpath(base + QStringLiteral("/files"));
    const auto map = DSStore::putBackLocations(base + QStringLiteral("/files"));
    EXPECT_EQ(map.value(QStringLiteral("photo.jpg")), top + QStringLiteral("/Pictures/photo.jpg"));
}
