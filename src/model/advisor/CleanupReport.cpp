/*
 * Decodes the advisor's JSON answer into a report, all or nothing. The field readers throw on the
 * first bad value; decode() catches that, hands the message to the caller and returns none, so no
 * half-filled report gets out. An empty item list is a valid report.
 */
#include "model/advisor/CleanupReport.h"

#include "model/advisor/AnswerDecoding.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace korvane {

using namespace AnswerDecoding;

std::optional<CleanupReport> CleanupReport::decode(const QByteArray& json, QString* error)
{
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &perr);
    // An answer that parses but has an array at the top is refused with the same message as broken
    // JSON.
    if (perr.error != QJsonParseError::NoError || !doc.isObject()) {
        if (error)
            *error = QStringLiteral("the answer is not a JSON object");
        return std::nullopt;
    }
    const QJsonObject o = doc.object();
    try {
        CleanupReport r;
        r.summary = requiredString(o, "summary");
        const QJsonValue items = o.value(QLatin1String("items"));
        // Also catches a missing "items" key, whose undefined value is not an array.
        if (!items.isArray())
            throw DecodeFailure{QStringLiteral("\"items\" is not a list")};
        for (const QJsonValue& v : items.toArray()) {
            if (!v.isObject())
                throw DecodeFailure{QStringLiteral("an item is not an object")};
            const QJsonObject io = v.toObject();
            Item it;
            // Only checked to be a whole number. Whether it names a row of the batch, or repeats
            // another item's id, is not checked here.
            it.id = requiredInteger(io, "id");
            it.verdict = AnswerDecoding::verdict(io, "verdict");
            it.title = requiredString(io, "title");
            it.reason = requiredString(io, "reason");
            it.action = AnswerDecoding::action(io, "action");
            // The key must be present even when there is no command; empty text passes.
            it.expertCommand = requiredString(io, "expert_command");
            r.items << it;
        }
        return r;
    } catch (const DecodeFailure& f) {
        // `error` may be null, and is written only on failure, so a caller should go by the
        // returned optional and not by the text.
        if (error)
            *error = f.message;
        return std::nullopt;
    }
}

}  // namespace korvane
