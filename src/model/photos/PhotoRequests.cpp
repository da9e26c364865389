/*
 * Builds request arrays in which position carries the meaning, and picks values out of answers by
 * fixed index. The readers check length and type before going a level deeper, and give an absent,
 * empty or zero result when the shape differs. The functions keep no state between calls and can
 * be used in any order.
 */
#include "model/photos/PhotoRequests.h"

#include <QRegularExpression>

namespace korvane::PhotoRequests {

namespace {

int64_t requestsInt(const QJsonValue& v)
{
    // A double holds whole numbers exactly up to 2^53, far above usual byte counts; a fraction
    // would be cut off.
    return int64_t(v.toDouble());
}

int64_t quotaField(const QJsonArray& q, int i)
{
    if (i >= q.size())
        return 0;
    const QJsonValue v = q[i];
    if (v.isDouble())
        return requestsInt(v);
    if (v.isString()) {
        static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
        const QString t = v.toString();
        // "+123" passes and gives 123, while "12.5" or an empty text gives 0. Digits too many for
        // 64 bits pass the pattern but fail the conversion below, which also ends as 0.
        if (!decimal.match(t).hasMatch())
            return 0;
        bool ok = false;
        const qlonglong n = t.toLongLong(&ok);
        return ok ? n : 0;
    }
    return 0;
}

}  // namespace

QJsonArray trash(const QStringList& ids)
{
    return QJsonArray{QJsonValue(), 1, QJsonArray::fromStringList(ids), 3};
}

QJsonArray details(const QStringList& ids)
{
    QJsonArray wrapped;
    // Each id gets a list of its own: a and b become [["a"], ["b"]], in the order given.
    for (const QString& id : ids)
        wrapped.append(QJsonArray{id});
    QJsonArray mask;
    for (int i = 0; i < 36; ++i)
        mask.append(i == 24 || i == 35 ? QJsonValue(QJsonArray()) : QJsonValue());
    return QJsonArray{QJsonArray{QJsonArray{wrapped}, QJsonArray{mask}}};
}

QJsonArray saverOn()
{
    QJsonArray a;
    for (int i = 0; i < 6; ++i)
        a.append(QJsonValue());
    a.append(QJsonArray{QJsonArray{1}});
    return a;
}

std::optional<GooglePhotos::Quota> quota(const QJsonValue& answer)
{
    const QJsonArray a = answer.toArray();
    if (a.size() < 7 || !a[6].isArray())
        return std::nullopt;
    const QJsonArray q = a[6].toArray();
    // A short inner list still gives a quota, its absent fields 0: ["+15", 100] reads as 15, 100
    // and 0.
    return GooglePhotos::Quota{quotaField(q, 0), quotaField(q, 1), quotaField(q, 3)};
}

std::optional<bool> storageSaver(const QJsonValue& answer)
{
    const QJsonArray a = answer.toArray();
    if (a.isEmpty() || !a[0].isArray())
        return std::nullopt;
    const QJsonArray e = a[0].toArray();
    if (e.size() < 10 || !e[9].isArray())
        return std::nullopt;
    const QJsonArray s = e[9].toArray();
    if (s.size() < 6 || !s[5].isDouble())
        return std::nullopt;
    const double v = s[5].toDouble();
    if (v == 2)
        return true;
    if (v == 3)
        return false;
    // Another number means unknown, not off, so the caller can tell the two apart.
    return std::nullopt;
}

QStringList binIds(const QJsonValue& answer)
{
    QStringList ids;
    const QJsonArray a = answer.toArray();
    if (a.isEmpty() || !a[0].isArray())
        return ids;
    for (const QJsonValue& entry : a[0].toArray()) {
        // An entry that is no list becomes an empty one here and is skipped; the others keep their
        // order, repeats included.
        const QJsonArray e = entry.toArray();
        if (!e.isEmpty() && e[0].isString())
            ids << e[0].toString();
    }
    return ids;
}

int64_t detailsBytes(const QJsonValue& answer)
{
    const QJsonArray a = answer.toArray();
    if (a.isEmpty() || !a[0].isArray())
        return 0;
    const QJsonArray top = a[0].toArray();
    if (top.size() < 2 || !top[1].isArray())
        return 0;
    int64_t sum = 0;
    for (const QJsonValue& rv : top[1].toArray()) {
        const QJsonArray r = rv.toArray();
        if (r.size() < 2)
            continue;
        const QJsonArray d = r[1].toArray();
        // The space taken sits in the record's last element, whatever the record's length. When it
        // is a number, even 0, the size is not added on top: a last element [1, 300] with 500 at
        // position 9 counts 300, and without that list 500.
        if (!d.isEmpty() && d.last().isArray()) {
            const QJsonArray quality = d.last().toArray();
            if (quality.size() >= 2 && quality[1].isDouble()) {
                sum += requestsInt(quality[1]);
                continue;
            }
        }
        if (d.size() >= 10 && d[9].isDouble())
            sum += requestsInt(d[9]);
    }
    return sum;
}

}  // namespace korvane::PhotoRequests
