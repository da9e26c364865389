/*
 * Reads single values out of an AI answer's JSON object and throws DecodeFailure at the first one
 * that does not fit. The text and number readers check presence and type; the verdict and action
 * readers build on the text reader and then map the word to its enum. Callers read key after key
 * without checking each result, and catch the failure once around the whole object.
 */
#include "model/advisor/AnswerDecoding.h"

#include <cmath>

namespace korvane::AnswerDecoding {

namespace {
[[noreturn]] void failKey(const char* key, const char* what)
{
    throw DecodeFailure{QStringLiteral("\"%1\" %2").arg(QLatin1String(key), QLatin1String(what))};
}

// Accepts 3 and 3.0 alike, since both arrive as the same double, and refuses 3.5. The limit is
// 2^53, up to which a double holds every whole number exactly; it also keeps the cast to qint64 in
// range.
bool integral(const QJsonValue& v, qint64* out)
{
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::floor(d) != d || std::fabs(d) > 9.007199254740992e15)
        return false;
    *out = qint64(d);
    return true;
}
}  // namespace

QString requiredString(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // Only an absent key is undefined. A key holding null gets past this test and fails as "is not
    // text". Empty text is accepted.
    if (v.isUndefined())
        failKey(key, "is missing");
    if (!v.isString())
        failKey(key, "is not text");
    return v.toString();
}

// An absent key and an explicit null both mean none, but a value of another type still throws
// instead of being taken as none.
std::optional<QString> optionalString(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        failKey(key, "is not text");
    return v.toString();
}

qint64 requiredInteger(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined())
        failKey(key, "is missing");
    qint64 n = 0;
    if (!integral(v, &n))
        failKey(key, "is not a whole number");
    return n;
}

std::optional<qint64> optionalInteger(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    qint64 n = 0;
    if (!integral(v, &n))
        failKey(key, "is not a whole number");
    return n;
}

Verdict verdict(const QJsonObject& o, const char* key)
{
    // requiredString reports a missing or non-text value itself, so the message below is only for
    // text that names no verdict.
    const std::optional<Verdict> v = verdictFromRaw(requiredString(o, key));
    if (!v)
        failKey(key, "is not a known verdict");
    return *v;
}

CleanAction action(const QJsonObject& o, const char* key)
{
    const std::optional<CleanAction> a = cleanActionFromRaw(requiredString(o, key));
    if (!a)
        failKey(key, "is not a known action");
    // The administrator removal is a known word, so it does not fail the answer; it is lowered to
    // None and the rest of the item is kept.
    return *a == CleanAction::AdminTrash ? CleanAction::None : *a;
}

}  // namespace korvane::AnswerDecoding
