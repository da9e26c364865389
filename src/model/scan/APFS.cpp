/*
 * Turns the text of an APFS container listing into volume records and finds the container a device
 * belongs to. A recursive reader first builds a generic tree from the property list, then
 * parseList() picks the known keys out of it, checking each value's type before use. Its result is
 * what findContainer() searches, after volumeDevice() has reduced a snapshot's device name to its
 * volume's. Snapshot counting stands apart from this: one function counts lines in a given
 * listing, the other asks the platform layer.
 */
#include "model/scan/APFS.h"

#include "platform/Snapshots.h"

#include <QRegularExpression>
#include <QVariant>
#include <QXmlStreamReader>

namespace korvane::APFS {

namespace {

// Bounds the recursion, so deeply nested input cannot exhaust the stack. The top value has depth
// 0, so depth 64 is still read and 65 fails the whole parse.
constexpr int kMaxDepth = 64;

// A property list value: dict → QVariantMap, array → QVariantList, integer
// → qint64, string, real, bool; data and dates are kept as text (unused).
QVariant readValue(QXmlStreamReader& xml, int depth, bool& ok)
{
    // The flag is shared by all levels of the recursion: once cleared, each enclosing loop stops
    // as well.
    if (depth > kMaxDepth) {
        ok = false;
        return {};
    }
    const QStringView tag = xml.name();
    if (tag == u"dict") {
        QVariantMap map;
        QString key;
        // The loop ends at the dictionary's own end tag. This works only because each branch of
        // readValue() consumes its element up to the end tag; otherwise siblings would be taken
        // for children.
        while (ok && xml.readNextStartElement()) {
            if (xml.name() == u"key") {
                key = xml.readElementText();
            } else {
                // The value is stored under the last key read, and a repeated key keeps its later
                // value.
                map.insert(key, readValue(xml, depth + 1, ok));
            }
        }
        return map;
    }
    if (tag == u"array") {
        QVariantList list;
        while (ok && xml.readNextStartElement())
            list.append(readValue(xml, depth + 1, ok));
        return list;
    }
    if (tag == u"true" || tag == u"false") {
        const bool value = tag == u"true";
        xml.skipCurrentElement();
        return value;
    }
    // A child element inside a plain value raises a reader error here, which parseList() finds
    // through hasError().
    const QString text = xml.readElementText();
    if (tag == u"integer") {
        bool okNumber = false;
        const qint64 value = text.trimmed().toLongLong(&okNumber);
        // Text such as "12x", or a number beyond 64 bits, becomes an invalid value without failing
        // the parse; the type checks in parseList() then pass over it.
        return okNumber ? QVariant(value) : QVariant();
    }
    if (tag == u"real")
        return text.trimmed().toDouble();
    return text;
}

}  // namespace

std::optional<Container> container(const QString& path)
{
    Q_UNUSED(path);
    return std::nullopt;
}

std::optional<QList<QList<APFSVolumeInfo>>> parseList(const QByteArray& plist)
{
    QXmlStreamReader xml(plist);
    // The first step enters the root element, the second the value inside it, so an empty plist
    // gives nothing.
    if (!xml.readNextStartElement() || xml.name() != u"plist" || !xml.readNextStartElement())
        return std::nullopt;
    bool ok = true;
    const QVariant top = readValue(xml, 0, ok);
    // Broken XML ends the reading loops just as a normal end tag does, so only hasError() tells a
    // truncated tree from a complete one.
    if (!ok || xml.hasError() || top.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariant containers = top.toMap().value(QStringLiteral("Containers"));
    if (containers.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QList<QList<APFSVolumeInfo>> result;
    for (const QVariant& c : containers.toList()) {
        if (c.typeId() != QMetaType::QVariantMap)
            return std::nullopt;
        QList<APFSVolumeInfo> volumes;
        const QVariant list = c.toMap().value(QStringLiteral("Volumes"));
        // A container without a volume list still adds an empty entry, keeping the result's
        // positions in step with the listing.
        if (list.typeId() == QMetaType::QVariantList) {
            for (const QVariant& v : list.toList()) {
                // A malformed volume is skipped alone, whereas a malformed container above rejects
                // the whole listing.
                if (v.typeId() != QMetaType::QVariantMap)
                    continue;
                const QVariantMap m = v.toMap();
                APFSVolumeInfo info;
                const QVariant name = m.value(QStringLiteral("Name"));
                if (name.typeId() == QMetaType::QString)
                    info.name = name.toString();
                const QVariant roles = m.value(QStringLiteral("Roles"));
                if (roles.typeId() == QMetaType::QVariantList) {
                    // Roles are taken all or none: a single entry that is not text leaves them
                    // unset.
                    bool allText = true;
                    QStringList names;
                    for (const QVariant& r : roles.toList()) {
                        allText = allText && r.typeId() == QMetaType::QString;
                        names << r.toString();
                    }
                    if (allText)
                        info.roles = names;
                }
                const QVariant used = m.value(QStringLiteral("CapacityInUse"));
                // A real is accepted too and converted, so 1.5e9 becomes 1500000000.
                if (used.typeId() == QMetaType::LongLong || used.typeId() == QMetaType::Double)
                    info.used = used.toLongLong();
                const QVariant device = m.value(QStringLiteral("DeviceIdentifier"));
                if (device.typeId() == QMetaType::QString)
                    info.device = device.toString();
                volumes.append(info);
            }
        }
        result.append(volumes);
    }
    return result;
}

QString volumeDevice(const QString& device)
{
    // Anchored at both ends: disk3s1 has no second "s" part and comes back unchanged, as does a
    // name with a leading "/dev/".
    static const QRegularExpression snapshot(QStringLiteral("^(disk\\d+s\\d+)s\\d+$"));
    const auto match = snapshot.match(device);
    return match.hasMatch() ? match.captured(1) : device;
}

std::optional<Container> findContainer(const QString& device, const QList<QList<APFSVolumeInfo>>& containers)
{
    // Only the device asked for is reduced; the listed names are compared as they stand.
    const QString wanted = volumeDevice(device);
    for (const auto& volumes : containers) {
        for (const APFSVolumeInfo& v : volumes) {
            if (v.device == wanted)
                return Container{volumes, v};
        }
    }
    return std::nullopt;
}

int countSnapshots(const QByteArray& listing)
{
    int count = 0;
    const QString text = QString::fromUtf8(listing);
    const auto lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        // A line counts once however often it holds the name, and heading lines without it are
        // ignored.
        if (line.contains(QLatin1String("com.apple.TimeMachine")))
            ++count;
    }
    return count;
}

int localSnapshotCount()
{
    return platform::listedSnapshotCount(QStringLiteral("/"));
}

}  // namespace korvane::APFS
