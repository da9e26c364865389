// The JSON Schemas sent with the two main AI requests.
#include "model/advisor/Prompts.h"

#include <QJsonArray>

namespace korvane::Prompts {

namespace {
// Decodes the description as UTF-8 because the one for "prevent" carries an ellipsis; read as
// Latin-1, that character would arrive garbled.
QJsonObject text(const char* description)
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("string")},
                       {QStringLiteral("description"), QString::fromUtf8(description)}};
}

// Limits an answer to a fixed list of words, so code that reads it can map each word to an enum
// value instead of interpreting free text.
QJsonObject choice(const QStringList& values)
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("string")},
                       {QStringLiteral("enum"), QJsonArray::fromStringList(values)}};
}

// Shared by both schemas, so an explanation and a cleanup row are judged with the same three
// words.
const QStringList kVerdicts{QStringLiteral("safe"), QStringLiteral("caution"), QStringLiteral("keep")};

// Lists each property as required and refuses extra ones. A value that doesn't apply is therefore
// sent as empty text, "none" or 0 instead of being left out, which is why the optional fields'
// descriptions name their empty form.
QJsonObject objectSchema(const QList<std::pair<const char*, QJsonObject>>& props)
{
    QJsonObject properties;
    QJsonArray required;
    for (const auto& [name, schema] : props) {
        // QJsonObject keeps its keys sorted, so the order in which the properties were written
        // survives only in "required".
        properties.insert(QLatin1String(name), schema);
        required.append(QLatin1String(name));
    }
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("object")},
                       {QStringLiteral("properties"), properties},
                       {QStringLiteral("required"), required},
                       {QStringLiteral("additionalProperties"), false}};
}
}  // namespace

// Built on the first call and shared afterwards. The loop needs CleanAction to be numbered without
// gaps from 0 and None to be its last value: an action added after None would not be offered.
const QStringList& actionEnum()
{
    static const QStringList values = [] {
        QStringList out;
        for (int i = 0; i <= int(CleanAction::None); ++i) {
            // Both schemas take their "action" list from here, so this one test keeps the action
            // out of explanations and cleanup rows alike.
            if (CleanAction(i) != CleanAction::AdminTrash)
                out << rawValue(CleanAction(i));
        }
        return out;
    }();
    return values;
}

// The prevention fields work as a group: "prevent_fix" picks the fix, "prevent_days" matters for
// clean_old_items and the three setting fields for change_setting. The allowed days stand only in
// the description, not in an enum, so a reader of the answer must be ready for another integer,
// such as 14.
const QJsonObject& explainSchema()
{
    static const QJsonObject schema = objectSchema({
        {"title", text("Friendly name, max 6 words, e.g. 'Spotify's saved songs'")},
        {"what_it_is", text("2-3 short plain sentences: what it is and why it's this big")},
        {"if_deleted", text("One plain sentence: what happens if it's deleted")},
        {"verdict", choice(kVerdicts)},
        {"action", choice(actionEnum())},
        {"created_by", text("App or tool that made it")},
        {"expert_command", text("Optional Terminal command for experts, or empty")},
        {"safe_way", text("If the space can be freed safely from inside the app that owns it, the steps in plain "
                          "words with exact menu names, and what it can't undo; otherwise empty")},
        {"open_app", text("Name of the app those steps happen in, e.g. 'Thunderbird', or empty")},
        {"why_here", text("1-2 plain sentences: why this is on the person's computer and why it piled up or got this big "
                          "(what keeps adding to it), or empty")},
        {"prevent", text("How to keep it from coming back or growing again, as something the person can do by hand: "
                         "when the fix is simple, 2-4 short numbered steps with exact app and menu names (\"1. Open "
                         "Godot. 2. \u2026\"); otherwise 1-2 plain sentences. Empty if it won't come back or nothing "
                         "helps")},
        {"prevent_fix",
         QJsonObject{{QStringLiteral("type"), QStringLiteral("string")},
                     {QStringLiteral("enum"), QJsonArray{QStringLiteral("none"), QStringLiteral("cap_file_size"),
                                                         QStringLiteral("clean_old_items"),
                                                         QStringLiteral("change_setting"),
                                                         QStringLiteral("godot_logging_off")}},
                     {QStringLiteral("description"), QStringLiteral("A fix Korvane can do itself, or none")}}},
        {"prevent_days", QJsonObject{{QStringLiteral("type"), QStringLiteral("integer")},
                                     {QStringLiteral("description"),
                                      QStringLiteral("For clean_old_items: 7, 30, 90 or 180; otherwise 0")}}},
        {"prevent_setting_app", text("For change_setting: the app's GSettings schema, e.g. "
                                     "'org.example.App'; otherwise empty")},
        {"prevent_setting_key",
         text("For change_setting: the exact GSettings key in that schema; otherwise empty")},
        {"prevent_setting_value",
         text("For change_setting: the new value, 'true', 'false' or a number; otherwise empty")},
    });
    return schema;
}

// Nests a closed item object in a closed outer one. The item's "id" is the number that
// cleanupPrompt writes at the start of each row, counted from 0, so an answer is matched to its
// candidate without repeating the path.
const QJsonObject& cleanupSchema()
{
    static const QJsonObject schema = [] {
        const QJsonObject item = objectSchema({
            {"id", QJsonObject{{QStringLiteral("type"), QStringLiteral("integer")},
                               {QStringLiteral("description"), QStringLiteral("The candidate's number from the list")}}},
            {"verdict", choice(kVerdicts)},
            {"title", text("Friendly name, max 6 words")},
            {"reason", text("1-2 short plain sentences")},
            {"action", choice(actionEnum())},
            {"expert_command", text("Optional Terminal command, or empty")},
        });
        return objectSchema({
            {"summary", text("One or two friendly sentences about what can be freed")},
            {"items", QJsonObject{{QStringLiteral("type"), QStringLiteral("array")}, {QStringLiteral("items"), item}}},
        });
    }();
    return schema;
}

// For an item schema of {"type": "string"} this gives an object whose single required property,
// "items", is an array of strings.
QJsonObject itemsSchema(const QJsonObject& item)
{
    return objectSchema(
        {{"items", QJsonObject{{QStringLiteral("type"), QStringLiteral("array")}, {QStringLiteral("items"), item}}}});
}

}  // namespace korvane::Prompts
