/*
 * Turns the text of the kernel's mount table into a list of entries. Each line is cut at single
 * blanks, which works because a blank inside a path arrives escaped; so the escapes are decoded
 * only after the cut, one field at a time.
 */
#include "platform/MountTable.h"

#include <QFile>

namespace korvane::platform {

namespace {

// The kernel writes blanks, tabs, newlines and backslashes in paths as \ooo.
QString unescape(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = digits.size() == 3;
            for (char c : digits)
                ok = ok && c >= '0' && c <= '7';
            // For \040 the digits 040 read in base 8 give 32, a blank, and i moves past them. A
            // backslash without three octal digits after it is kept as it is.
            if (ok) {
                out += char(digits.toInt(nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return QFile::decodeName(out);
}

}  // namespace

QList<MountEntry> parseMountInfo(const QByteArray& text)
{
    QList<MountEntry> entries;
    const QList<QByteArray> lines = text.split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        // id parent major:minor root mountpoint options [optional…] - fstype source superoptions
        const qsizetype dash = fields.indexOf("-");
        // The optional fields vary in number, so type and source are found from the dash: with no
        // optional field it is field 6, the type 7 and the source 8. A dash before that, or
        // without two fields after it, rules the line out.
        if (fields.size() < 7 || dash < 6 || dash + 2 >= fields.size())
            continue;
        MountEntry e;
        bool okId = false, okParent = false, okMajor = false, okMinor = false;
        e.id = fields[0].toInt(&okId);
        e.parentId = fields[1].toInt(&okParent);
        const QList<QByteArray> device = fields[2].split(':');
        if (device.size() == 2) {
            e.major = device[0].toUInt(&okMajor);
            e.minor = device[1].toUInt(&okMinor);
        }
        if (!okId || !okParent || !okMajor || !okMinor)
            continue;
        e.root = unescape(fields[3]);
        e.mountPoint = unescape(fields[4]);
        if (!e.mountPoint.startsWith(QLatin1Char('/')))
            continue;
        e.options = QString::fromLatin1(fields[5]).split(QLatin1Char(','));
        e.fsType = unescape(fields[dash + 1]);
        e.source = unescape(fields[dash + 2]);
        entries.append(e);
    }
    return entries;
}

}  // namespace korvane::platform
