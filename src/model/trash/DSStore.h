#pragma once
// Read-only parser of the ".DS_Store" format (a B-tree of records inside a
// buddy-allocated file) for the Trash's put-back records "ptbL" (former
// folder) and "ptbN" (former name), merged on Linux with the desktop Trash's
// own records (info/*.trashinfo). Nothing is ever written.
//
// Hostile or damaged files are bounded: at most 99,999 blocks, 64 directory
// entries and 9,999 node visits (so a cycle of blocks ends), and every read
// is checked against the file's length.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <cstdint>
#include <exception>
#include <optional>

namespace korvane::DSStore {

struct Record {
    QString file;                   // the item's name in the folder
    QString code;                   // four characters, such as "ptbL"
    std::optional<QString> string;  // the value of a "ustr" record
};

// A malformed file.
struct Bad : std::exception {
    const char* what() const noexcept override { return "malformed .DS_Store"; }
};

// Big-endian reads by byte position from the start of the file; each read
// first checks that it lies inside the file, else throws Bad.
class Reader {
public:
    explicit Reader(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    uint32_t u32(int64_t pos) const;
    QByteArray bytes(int64_t pos, int64_t count) const;
    QString ascii4(int64_t pos) const;

private:
    void check(int64_t pos, int64_t count) const;
    QByteArray m_bytes;
};

// All records in tree order. Throws Bad.
QList<Record> parse(const QByteArray& bytes);

// The put-back records of one file's bytes: item name → former absolute path.
QHash<QString, QString> putBackRecords(const QByteArray& bytes);

// Item name → former absolute path for every item of a Trash folder that has
// a record: its ".DS_Store" and, when the folder is a desktop Trash's
// "files" folder, the records of the "info" folder beside it (these win).
// Never fails: missing, unreadable or malformed records give no entries.
QHash<QString, QString> putBackLocations(const QString& trashFolder);

}  // namespace korvane::DSStore
