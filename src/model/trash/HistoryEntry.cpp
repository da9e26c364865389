/*
 * Builds history entries, derives from each one's fields what the history window shows, and maps
 * kinds to and from their stored text. The label and symbol depend on kind, on whether the item
 * was put back and, for some kinds, on whether something still lies at the Trash path. That last
 * answer comes from the disk, so the overloads without an argument ask for it and pass it to those
 * that only look at fields.
 */
#include "model/trash/HistoryEntry.h"

#include <QFileInfo>
#include <QHash>
#include <array>

namespace korvane {

namespace {

struct KindName {
    HistoryEntry::Kind kind;
    const char* raw;
};
// Both directions of the mapping read this one table, so a kind missing here is written as an
// empty string and can't be read back. The texts are stored in files, so changing one makes
// entries written earlier unreadable as that kind.
constexpr std::array<KindName, 8> kKindNames = {{
    {HistoryEntry::Kind::Trashed, "trashed"},
    {HistoryEntry::Kind::Cleaned, "cleaned"},
    {HistoryEntry::Kind::Merged, "merged"},
    {HistoryEntry::Kind::Moved, "moved"},
    {HistoryEntry::Kind::Offloaded, "offloaded"},
    {HistoryEntry::Kind::Emptied, "emptied"},
    {HistoryEntry::Kind::Shrunk, "shrunk"},
    {HistoryEntry::Kind::Compressed, "compressed"},
}};

// "Something exists" includes a dangling symbolic link: it is still an item
// lying in the Trash that can be put back or deleted.
bool somethingAt(const QString& path)
{
    // An empty path counts as nothing there, without asking the disk.
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

}  // namespace

// The marks and exact name bytes of a replacement stay unset here; a caller that has them fills
// them in afterwards.
HistoryEntry HistoryEntry::make(const QString& name, const QString& path, int64_t size, Kind kind,
                                std::optional<QString> trashPath, bool admin,
                                std::optional<QString> replacement)
{
    HistoryEntry e;
    e.id = QUuid::createUuid();
    // Whole seconds: the file keeps no fractions, so an entry compares equal
    // to itself after a save and a reload.
    e.date = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
    e.name = name;
    e.path = path;
    e.size = size;
    e.kind = kind;
    e.trashPath = std::move(trashPath);
    e.admin = admin;
    e.replacement = std::move(replacement);
    return e;
}

bool HistoryEntry::mayBeInTrash() const
{
    // Looks at fields only. isInTrash() relies on the trashPath test coming first, since it
    // dereferences the optional right after.
    return (kind == Kind::Trashed || kind == Kind::Shrunk) && !restored && trashPath;
}

bool HistoryEntry::isInTrash() const
{
    return mayBeInTrash() && somethingAt(*trashPath);
}

QString HistoryEntry::kindLabel() const
{
    return kindLabel(isInTrash());
}

QString HistoryEntry::symbol() const
{
    return symbol(isInTrash());
}

QString HistoryEntry::kindLabel(bool inTrash) const
{
    switch (kind) {
    case Kind::Trashed:
        // Being put back wins over `inTrash`, so a restored entry reads "Put back" even if
        // something new now lies at its old Trash path.
        if (restored)
            return QStringLiteral("Put back");
        return inTrash ? QStringLiteral("In the Trash") : QStringLiteral("Deleted");
    case Kind::Cleaned:
        return QStringLiteral("Cleaned up");
    case Kind::Merged:
        return QStringLiteral("Copies merged");
    case Kind::Moved:
        return QStringLiteral("Moved");
    case Kind::Offloaded:
        return QStringLiteral("Kept in the cloud");
    case Kind::Emptied:
        return QStringLiteral("Trash emptied");
    case Kind::Shrunk:
        if (restored)
            return QStringLiteral("Original put back");
        return inTrash ? QStringLiteral("Shrunk · original in the Trash") : QStringLiteral("Shrunk");
    case Kind::Compressed:
        return QStringLiteral("Compressed");
    }
    // The switch has no default, so a kind added without a case of its own ends here with an empty
    // text.
    return {};
}

QString HistoryEntry::symbol(bool inTrash) const
{
    switch (kind) {
    case Kind::Trashed:
        if (restored)
            return QStringLiteral("arrow.uturn.backward.circle");
        return inTrash ? QStringLiteral("trash") : QStringLiteral("trash.slash");
    case Kind::Cleaned:
        return QStringLiteral("sparkles");
    case Kind::Merged:
        return QStringLiteral("square.on.square");
    case Kind::Moved:
        return QStringLiteral("externaldrive");
    case Kind::Offloaded:
        return QStringLiteral("icloud");
    case Kind::Emptied:
        return QStringLiteral("flame");
    case Kind::Shrunk:
        return restored ? QStringLiteral("arrow.uturn.backward.circle")
                        : QStringLiteral("arrow.down.right.and.arrow.up.left");
    case Kind::Compressed:
        return QStringLiteral("archivebox");
    }
    return {};
}

QString rawValue(HistoryEntry::Kind kind)
{
    for (const KindName& k : kKindNames)
        if (k.kind == kind)
            return QString::fromLatin1(k.raw);
    return {};
}

std::optional<HistoryEntry::Kind> historyKindFromRaw(const QString& raw)
{
    for (const KindName& k : kKindNames)
        if (raw == QLatin1String(k.raw))
            return k.kind;
    return std::nullopt;
}

// Equal entries must hash alike, so this may use fewer fields than operator== but never one it
// ignores. Of the replacement mark only the inode goes in; entries that differ just in the mark's
// size collide and are told apart by comparison. Each optional adds has_value() beside its value,
// so an absent Trash path and an empty one feed different input.
size_t qHash(const HistoryEntry& e, size_t seed) noexcept
{
    return qHashMulti(seed, e.id, e.date.toSecsSinceEpoch(), e.name, e.path, qint64(e.size), int(e.kind),
                      e.trashPath.value_or(QString()), e.trashPath.has_value(), e.restored, e.admin,
                      e.replacement.value_or(QString()), e.replacement.has_value(),
                      e.replacementMark ? e.replacementMark->inode : 0, e.replacementMark.has_value(),
                      e.replacementBytes.value_or(QByteArray()));
}

}  // namespace korvane
