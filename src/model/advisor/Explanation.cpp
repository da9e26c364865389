/*
 * Converts an explanation between the AI's JSON and the struct, in both directions. decode()
 * parses raw bytes and passes the object to fromJson(), which reads the fields through the strict
 * readers and turns their exception into a none result with a message. toJson() writes the same
 * keys, so what it writes for a decoded explanation can be read back with fromJson().
 */
#include "model/advisor/Explanation.h"

#include "model/advisor/AnswerDecoding.h"

#include <QJsonDocument>

namespace korvane {

using namespace AnswerDecoding;

// Reading stops at the first bad key, so `error` names that one even if several are wrong. It
// stays untouched on success.
std::optional<Explanation> Explanation::fromJson(const QJsonObject& o, QString* error)
{
    try {
        Explanation e;
        e.title = requiredString(o, "title");
        e.whatItIs = requiredString(o, "what_it_is");
        e.ifDeleted = requiredString(o, "if_deleted");
        e.verdict = AnswerDecoding::verdict(o, "verdict");
        e.action = AnswerDecoding::action(o, "action");
        e.createdBy = requiredString(o, "created_by");
        e.expertCommand = requiredString(o, "expert_command");
        // From here on a missing key or null gives none, but a wrong type still fails the whole
        // explanation: "prevent_days" as the text "30" is refused, not converted.
        e.safeWay = optionalString(o, "safe_way");
        e.openApp = optionalString(o, "open_app");
        e.whyHere = optionalString(o, "why_here");
        e.prevent = optionalString(o, "prevent");
        e.preventFix = optionalString(o, "prevent_fix");
        e.preventDays = optionalInteger(o, "prevent_days");
        e.preventSettingApp = optionalString(o, "prevent_setting_app");
        e.preventSettingKey = optionalString(o, "prevent_setting_key");
        e.preventSettingValue = optionalString(o, "prevent_setting_value");
        return e;
    } catch (const DecodeFailure& f) {
        if (error)
            *error = f.message;
        return std::nullopt;
    }
}

std::optional<Explanation> Explanation::decode(const QByteArray& json, QString* error)
{
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &perr);
    // The object test is needed besides the parse error, since a bare array is valid JSON too.
    if (perr.error != QJsonParseError::NoError || !doc.isObject()) {
        if (error)
            *error = QStringLiteral("the answer is not a JSON object");
        return std::nullopt;
    }
    return fromJson(doc.object(), error);
}

QJsonObject Explanation::toJson() const
{
    // The required keys are written even when their text is empty, because fromJson() fails on a
    // missing one. A new required field has to be added in both places.
    QJsonObject o{{QStringLiteral("title"), title},
                  {QStringLiteral("what_it_is"), whatItIs},
                  {QStringLiteral("if_deleted"), ifDeleted},
                  {QStringLiteral("verdict"), rawValue(verdict)},
                  {QStringLiteral("action"), rawValue(action)},
                  {QStringLiteral("created_by"), createdBy},
                  {QStringLiteral("expert_command"), expertCommand}};
    // Tests for presence, not for content: an optional holding empty text is written and reads
    // back as empty text, not as none.
    auto put = [&o](const char* key, const std::optional<QString>& v) {
        if (v)
            o.insert(QLatin1String(key), *v);
    };
    put("safe_way", safeWay);
    put("open_app", openApp);
    put("why_here", whyHere);
    put("prevent", prevent);
    put("prevent_fix", preventFix);
    // JSON numbers are doubles here. Any value that came through fromJson() is within 2^53, so the
    // conversion loses nothing.
    if (preventDays)
        o.insert(QStringLiteral("prevent_days"), double(*preventDays));
    put("prevent_setting_app", preventSettingApp);
    put("prevent_setting_key", preventSettingKey);
    put("prevent_setting_value", preventSettingValue);
    return o;
}

}  // namespace korvane
