/*
 * Turns a scanned tree into a map from path to bytes for its big items, and keeps that map as one
 * JSON file per scan root in the application's support folder. take() fills the snapshot from the
 * tree in memory, save() writes it and load() reads it back. The last two find the file through
 * fileName(), so they must be given the same root text. Loading is all or nothing: a value of the
 * wrong JSON type gives no snapshot, not a partial one.
 */
#include "model/guards/SizeSnapshot.h"

#include "model/guards/GuardsClock.h"
#include "platform/AppPaths.h"
#include "platform/CheckedRead.h"
#include "platform/PrivateFiles.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace korvane {

namespace {
constexpr int64_t kMinSize = 200'000'000;
constexpr int kMaxEntries = 20'000;

void walk(const FileNode* node, const QString& path, QHash<QString, int64_t>& sizes)
{
    for (const FileNode* child : node->children()) {
        // Tested before the size, so that a small synthetic child does not end the loop for the
        // real ones after it.
        if (child->isSynthetic())
            continue;
        // Relies on children() being ordered largest first: with 900, 300 and 150 MB the third
        // ends the folder, since what follows is no bigger. In another order big items would be
        // missed.
        if (child->size < kMinSize)
            return;
        const QString childPath = path == QLatin1String("/") ? QLatin1Char('/') + child->name()
                                                            : path + QLatin1Char('/') + child->name();
        sizes.insert(childPath, child->size);
        // Past the cap this folder ends here; its parent, back in its own
        // loop, records one more child and ends the same way.
        if (sizes.size() > kMaxEntries)
            return;
        if (child->isDirectory())
            walk(child, childPath, sizes);
    }
}
}  // namespace

SizeSnapshot SizeSnapshot::take(const FileNode* root, bool complete)
{
    SizeSnapshot s;
    walk(root, root->path(), s.sizes);
    int64_t total = 0;
    // Adds up the root's direct children with no lower size bound, so the total also covers the
    // small items that the map leaves out.
    for (const FileNode* c : root->children()) {
        if (!c->isSynthetic())
            total += c->size;
    }
    s.total = total;
    s.date = GuardsClock::now().toUTC();
    s.complete = complete;
    return s;
}

QString SizeSnapshot::fileName(const QString& root)
{
    // The slashes must go because the key becomes part of one file name: "/mnt/data" gives
    // "sizes-_mnt_data.json". The copy is needed since replace() changes the string it is called
    // on.
    const QString key = root == QLatin1String("/") ? QStringLiteral("startup-disk") : QString(root).replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("sizes-") + key + QStringLiteral(".json");
}

std::optional<SizeSnapshot> SizeSnapshot::load(const QString& root)
{
    // One size per folder of a scan: generous, but bounded.
    const platform::CheckedRead read =
        platform::readCheckedFile(AppPaths::appSupportDir() + QLatin1Char('/') + fileName(root), 64ll * 1024 * 1024);
    if (!read.ok())
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(read.data);
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    const QJsonValue date = o.value(QStringLiteral("date")), sizes = o.value(QStringLiteral("sizes"));
    if (!date.isString() || !sizes.isObject())
        return std::nullopt;
    SizeSnapshot s;
    s.date = QDateTime::fromString(date.toString(), Qt::ISODate);
    if (!s.date.isValid())
        return std::nullopt;
    const QJsonObject map = sizes.toObject();
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (!it.value().isDouble() || std::trunc(it.value().toDouble()) != it.value().toDouble())
            return std::nullopt;
        s.sizes.insert(it.key(), int64_t(it.value().toDouble()));
    }
    // Both fields are optional: absent or null leaves the member empty, which callers can tell
    // from false or 0, while another type rejects the file.
    const QJsonValue complete = o.value(QStringLiteral("complete")), total = o.value(QStringLiteral("total"));
    if (complete.isBool())
        s.complete = complete.toBool();
    else if (!complete.isUndefined() && !complete.isNull())
        return std::nullopt;
    if (total.isDouble())
        s.total = int64_t(total.toDouble());
    else if (!total.isUndefined() && !total.isNull())
        return std::nullopt;
    return s;
}

void SizeSnapshot::save(const QString& root) const
{
    QJsonObject map;
    for (auto it = sizes.begin(); it != sizes.end(); ++it)
        map.insert(it.key(), double(it.value()));
    // This date format has whole seconds only, so a loaded date can be up to a second earlier than
    // the one take() set.
    QJsonObject o{{QStringLiteral("date"), date.toUTC().toString(Qt::ISODate)}, {QStringLiteral("sizes"), map}};
    if (complete)
        o.insert(QStringLiteral("complete"), *complete);
    if (total)
        o.insert(QStringLiteral("total"), double(*total));
    // A whole picture of one root: two runs saving at once each leave a
    // complete file (the later one), never a mix, and a link at the name is
    // replaced rather than written through.
    platform::replacePrivateFile(AppPaths::appSupportDir() + QLatin1Char('/') + fileName(root),
                                 QJsonDocument(o).toJson(QJsonDocument::Compact));
}

}  // namespace korvane
