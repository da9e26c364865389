/*
 * Builds a map from the name of an item in a Trash folder to the place it came from. Parser walks
 * the bytes through Reader, whose bounds checks throw Bad, and collects flat records;
 * putBackRecords joins those into paths and turns Bad into an empty map. putBackLocations starts
 * from that map, then lays the trashinfo records over it, with relative ones resolved by topDirOf
 * and absolutePlace. The functions keep no state between calls; a Parser gathers its results in
 * its own members and serves one run.
 */
#include "model/trash/DSStore.h"

#include "platform/FreedesktopTrash.h"
#include "platform/CheckedRead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace korvane::DSStore {

namespace {

constexpr uint32_t kMaxBlocks = 99'999;
constexpr uint32_t kMaxDirectoryEntries = 64;
constexpr int kMaxVisits = 9'999;
// A .DS_Store is a few kilobytes; a Trash's rarely reaches a megabyte.
constexpr qint64 kMaxFileBytes = 64ll * 1024 * 1024;

// UTF-16 big-endian; unpaired surrogates make the text undecodable.
std::optional<QString> decodeUtf16BE(const QByteArray& raw)
{
    QString text;
    text.reserve(raw.size() / 2);
    for (qsizetype i = 0; i + 1 < raw.size(); i += 2) {
        // The uchar casts matter where char is signed: a byte such as 0xE9 would otherwise extend
        // its sign into the high half. The bytes 0x00 0x41 give 0x0041, "A".
        const char16_t unit = char16_t((uchar(raw[i]) << 8) | uchar(raw[i + 1]));
        text.append(QChar(unit));
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate())
                return std::nullopt;
            // Steps over the low half of a valid pair; the next round would otherwise take it for
            // an unpaired one.
            ++i;
        } else if (c.isLowSurrogate()) {
            return std::nullopt;
        }
    }
    return text;
}

class Parser {
public:
    explicit Parser(const QByteArray& bytes) : m_reader(bytes) {}

    QList<Record> run()
    {
        if (m_reader.u32(0) != 1 || m_reader.ascii4(4) != QLatin1String("Bud1"))
            throw Bad();
        const int64_t info = int64_t(m_reader.u32(8)) + 4;
        m_blockCount = m_reader.u32(info);
        // Checked before the reserve, so a damaged count cannot ask for gigabytes of memory.
        if (m_blockCount > kMaxBlocks)
            throw Bad();
        m_addresses.reserve(m_blockCount);
        for (uint32_t i = 0; i < m_blockCount; ++i)
            m_addresses.push_back(m_reader.u32(info + 8 + 4 * int64_t(i)));
        // The address table is padded to a multiple of 256 entries.
        const int64_t tableBytes = (4 * int64_t(m_blockCount) + 1023) / 1024 * 1024;
        // Rounds the table up to whole 1024-byte steps: 300 blocks take 1200 bytes, so the
        // directory starts 2048 bytes after the table does.
        int64_t pos = info + 8 + tableBytes;
        const uint32_t entries = m_reader.u32(pos);
        if (entries == 0)
            throw Bad();
        pos += 4;
        std::optional<uint32_t> dsdb;
        // Entries have variable length, so each must be walked to find the next. Those past the
        // limit are ignored rather than refused, and if "DSDB" occurs twice the later one wins.
        for (uint32_t i = 0; i < std::min(entries, kMaxDirectoryEntries); ++i) {
            const int length = uchar(m_reader.bytes(pos, 1)[0]);
            const QString name = QString::fromUtf8(m_reader.bytes(pos + 1, length));
            const uint32_t block = m_reader.u32(pos + 1 + length);
            if (name == QLatin1String("DSDB"))
                dsdb = block;
            pos += 1 + length + 4;
        }
        // offsetOf indexes the table unchecked, so the block number must be proven in range first;
        // readNode does the same for node blocks.
        if (!dsdb || *dsdb >= m_blockCount)
            throw Bad();
        const uint32_t root = m_reader.u32(offsetOf(*dsdb));
        readNode(root);
        return m_records;
    }

private:
    // The low five bits of an address are not part of the position, and positions in the file
    // count from its fourth byte: 0x100b becomes 0x1000, then 0x1004.
    int64_t offsetOf(uint32_t block) const { return int64_t(m_addresses[block] & ~uint32_t(0x1f)) + 4; }

    void readNode(uint32_t block)
    {
        // The count runs over the whole tree, not per branch, so it limits the recursion depth as
        // well.
        if (++m_visits > kMaxVisits || block >= m_blockCount)
            throw Bad();
        int64_t pos = offsetOf(block);
        const uint32_t rightmost = m_reader.u32(pos);
        const uint32_t count = m_reader.u32(pos + 4);
        pos += 8;
        for (uint32_t i = 0; i < count; ++i) {
            // A rightmost child of 0 marks a leaf, whose records follow each other directly. In
            // other nodes a child number precedes each record, and reading that child first keeps
            // the records in tree order.
            if (rightmost != 0) {
                readNode(m_reader.u32(pos));
                pos += 4;
            }
            pos = readRecord(pos);
        }
        if (rightmost != 0)
            readNode(rightmost);
    }

    int64_t readRecord(int64_t pos)
    {
        Record record;
        // Held in 64 bits so that doubling a large 32-bit count cannot wrap round and slip past
        // the bounds check.
        const int64_t nameUnits = m_reader.u32(pos);
        record.file = decodeUtf16BE(m_reader.bytes(pos + 4, 2 * nameUnits)).value_or(QString());
        pos += 4 + 2 * nameUnits;
        record.code = m_reader.ascii4(pos);
        const QString type = m_reader.ascii4(pos + 4);
        pos += 8;
        if (type == QLatin1String("bool")) {
            pos += 1;
        } else if (type == QLatin1String("long") || type == QLatin1String("shor") || type == QLatin1String("type")) {
            pos += 4;
        } else if (type == QLatin1String("comp") || type == QLatin1String("dutc")) {
            pos += 8;
        } else if (type == QLatin1String("blob")) {
            pos += 4 + int64_t(m_reader.u32(pos));
        } else if (type == QLatin1String("ustr")) {
            const int64_t units = m_reader.u32(pos);
            record.string = decodeUtf16BE(m_reader.bytes(pos + 4, 2 * units)).value_or(QString());
            pos += 4 + 2 * units;
        } else {
            // The length of a value follows from its type, so after an unknown type the next
            // record cannot be found and parsing has to stop.
            throw Bad();
        }
        m_records.append(record);
        return pos;
    }

    Reader m_reader;
    uint32_t m_blockCount = 0;
    std::vector<uint32_t> m_addresses;
    int m_visits = 0;
    QList<Record> m_records;
};

// Where a desktop Trash's relative record paths start: the volume's top
// folder for $topdir/.Trash-$uid and $topdir/.Trash/$uid, none for the home Trash.
QString topDirOf(const QString& trashBase)
{
    // "/mnt/usb/.Trash-1000" gives "/mnt/usb" here; "/mnt/usb/.Trash/1000" gives the same through
    // its parent below. An empty result makes absolutePlace refuse relative records.
    const QFileInfo base(trashBase);
    if (base.fileName().startsWith(QLatin1String(".Trash-")))
        return base.path();
    const QFileInfo parent(base.path());
    if (parent.fileName() == QLatin1String(".Trash"))
        return parent.path();
    return {};
}

// A recorded place made absolute: relative records count only in a volume's
// Trash; "." and ".." parts are refused, so a forged record cannot point
// outside where it claims to be.
std::optional<QString> absolutePlace(const QString& record, const QString& topDir)
{
    QString path = record;
    if (!path.startsWith(QLatin1Char('/'))) {
        if (topDir.isEmpty())
            return std::nullopt;
        // A top folder of "/" is dropped before joining, so "home/a" becomes "/home/a" and not
        // "//home/a".
        path = (topDir == QLatin1String("/") ? QString() : topDir) + QLatin1Char('/') + path;
    }
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Refuses a path of slashes alone, which names no item, and one with a NUL, where system calls
    // would cut it short.
    if (parts.isEmpty() || path.contains(QChar(0)))
        return std::nullopt;
    for (const QString& part : parts) {
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return std::nullopt;
    }
    return path;
}

}  // namespace

void Reader::check(int64_t pos, int64_t count) const
{
    // An empty range right at the end of the data passes, as a zero-length string there needs.
    if (pos < 0 || count < 0 || pos + count > int64_t(m_bytes.size()))
        throw Bad();
}

uint32_t Reader::u32(int64_t pos) const
{
    check(pos, 4);
    const auto* p = reinterpret_cast<const uchar*>(m_bytes.constData() + pos);
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

QByteArray Reader::bytes(int64_t pos, int64_t count) const
{
    check(pos, count);
    return m_bytes.mid(qsizetype(pos), qsizetype(count));
}

QString Reader::ascii4(int64_t pos) const
{
    // Bytes that are not valid UTF-8 become replacement characters, so a damaged code simply
    // matches none of the expected ones.
    return QString::fromUtf8(bytes(pos, 4));
}

QList<Record> parse(const QByteArray& bytes)
{
    return Parser(bytes).run();
}

QHash<QString, QString> putBackRecords(const QByteArray& bytes)
{
    QList<Record> records;
    try {
        records = parse(bytes);
    } catch (const Bad&) {
        // One malformed spot discards the whole file, including records already parsed before it.
        return {};
    }
    // Folder and name are separate records that may come in either order, so both are gathered by
    // item before joining. A name without a folder yields no location.
    QHash<QString, QString> folders;
    QHash<QString, QString> names;
    for (const Record& r : records) {
        if (!r.string)
            continue;
        if (r.code == QLatin1String("ptbL"))
            folders.insert(r.file, *r.string);
        else if (r.code == QLatin1String("ptbN"))
            names.insert(r.file, *r.string);
    }
    QHash<QString, QString> locations;
    for (auto it = folders.begin(); it != folders.end(); ++it) {
        QString path = it.value();
        if (!path.startsWith(QLatin1Char('/')))
            path.prepend(QLatin1Char('/'));
        if (!path.endsWith(QLatin1Char('/')))
            path.append(QLatin1Char('/'));
        // With folder "Users/me/Docs" and name "a.txt", the item "a 2.txt" maps to
        // "/Users/me/Docs/a.txt"; without a name record it keeps "a 2.txt".
        path += names.value(it.key(), it.key());
        locations.insert(it.key(), path);
    }
    return locations;
}

QHash<QString, QString> putBackLocations(const QString& trashFolder)
{
    QHash<QString, QString> locations;
    const platform::CheckedRead read = platform::readCheckedFile(trashFolder + QStringLiteral("/.DS_Store"), kMaxFileBytes);
    if (read.ok())
        locations = putBackRecords(read.data);

    const QFileInfo folder(trashFolder);
    // The folder must be passed without a trailing slash: QFileInfo would then give an empty file
    // name and the info records would be skipped.
    if (folder.fileName() == QLatin1String("files")) {
        const QString base = folder.path();
        const QString info = base + QStringLiteral("/info");
        if (platform::folderState(info) != platform::FolderState::Listable)
            return locations;
        const QString top = topDirOf(base);
        // Hidden is needed because the record of an item such as ".profile" is itself a dot file.
        const QStringList files = QDir(info).entryList({QStringLiteral("*.trashinfo")}, QDir::Files | QDir::Hidden | QDir::System);
        for (const QString& file : files) {
            const auto record = platform::readTrashInfo(info + QLatin1Char('/') + file);
            if (!record || !record->path)
                continue;
            // Cutting the suffix from "report.pdf.trashinfo" leaves the key "report.pdf". The
            // insert replaces an entry from the .DS_Store, while a refused place leaves that entry
            // standing.
            if (const auto place = absolutePlace(*record->path, top))
                locations.insert(file.chopped(int(qstrlen(".trashinfo"))), *place);
        }
    }
    return locations;
}

}  // namespace korvane::DSStore
