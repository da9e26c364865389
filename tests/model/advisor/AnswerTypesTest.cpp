/*
 * Checks how answers in JSON become typed values, and what the schemas that describe those answers
 * contain. The decoding tests feed text or an object to Explanation or CleanupReport and look at
 * either the decoded fields or the refusal. Three of them start from kMinimal and alter a copy of
 * it, so a change to that constant reaches them all. The last test holds full literal copies of
 * both schemas, which means a changed description, enum or required list has to be changed here as
 * well.
 */
#include "support/QtPrinters.h"
#include "model/advisor/CleanupReport.h"
#include "model/advisor/Explanation.h"
#include "model/advisor/Prompts.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

// These seven keys are enough for Explanation to decode, so every other key counts as optional
// there. The expert_command is empty but has to be present: the table in RejectsBrokenAnswers
// shows that null in its place refuses the answer.
const QByteArray kMinimal = R"({"title":"Spotify's saved songs","what_it_is":"Songs kept for offline.","if_deleted":"They download again.",
    "verdict":"safe","action":"trash_contents","created_by":"Spotify","expert_command":""})";

TEST(Explanation, DecodesWithOptionalKeysAbsentNullOrPresent)
{
    const std::optional<Explanation> e = Explanation::decode(kMinimal);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->title, "Spotify's saved songs");
    EXPECT_EQ(e->verdict, Verdict::Safe);
    EXPECT_EQ(e->action, CleanAction::TrashContents);
    // An empty string is a valid value for a required key and comes through unchanged.
    EXPECT_EQ(e->expertCommand, "");
    EXPECT_FALSE(e->preventDays);
    EXPECT_FALSE(e->safeWay);

    QJsonObject more = QJsonDocument::fromJson(kMinimal).object();
    more.insert("prevent_days", 14);
    // A null optional key must read the same as an absent one, so safeWay holds none in both
    // halves of this test.
    more.insert("safe_way", QJsonValue::Null);
    // An empty string is different from null: prevent then holds a value, the empty string, and
    // the comparison below would fail on none.
    more.insert("prevent", "");
    more.insert("unknown_key", 5);
    const std::optional<Explanation> m = Explanation::fromJson(more);
    ASSERT_TRUE(m);
    // Comparing the optional directly with 14 also fails when it holds none, so no separate check
    // is needed.
    EXPECT_EQ(m->preventDays, 14);
    EXPECT_FALSE(m->safeWay);
    EXPECT_EQ(m->prevent, QString(""));

    // Round trip: optional keys holding none are left out.
    const QJsonObject encoded = m->toJson();
    EXPECT_FALSE(encoded.contains("safe_way"));
    // Decoding accepts a key it does not know but drops it, so it cannot come back when the value
    // is encoded.
    EXPECT_FALSE(encoded.contains("unknown_key"));
    EXPECT_EQ(encoded.value("prevent_days").toInt(), 14);
    // The encoded object lacks safe_way and unknown_key, yet it decodes to an equal value, because
    // absent and null both give none.
    EXPECT_EQ(Explanation::fromJson(encoded), m);
}

TEST(Explanation, RejectsBrokenAnswers)
{
    // Every row changes one key of a valid answer, so a refusal can only come from that key.
    // Optional keys may be absent or null, but a wrong type in one still refuses the whole answer:
    // 7.5 and "7" both fail for prevent_days. The verdict and action must be known words, while
    // prevent_fix takes any string at this stage.
    const struct {
        const char* key;
        QJsonValue value;  // Undefined removes the key
        bool decodes;
    } cases[] = {
        {"title", QJsonValue::Undefined, false},
        {"expert_command", QJsonValue::Null, false},
        {"verdict", "maybe", false},
        {"action", "shred", false},
        {"created_by", 3, false},
        {"prevent_days", 7.5, false},
        {"prevent_days", "7", false},
        {"open_app", true, false},
        {"prevent_fix", "anything", true},
    };
    for (const auto& c : cases) {
        // A fresh copy for each row keeps the changes from piling up.
        QJsonObject o = QJsonDocument::fromJson(kMinimal).object();
        if (c.value.isUndefined())
            o.remove(c.key);
        else
            o.insert(c.key, c.value);
        QString why;
        EXPECT_EQ(Explanation::fromJson(o, &why).has_value(), c.decodes) << c.key;
        // The reason has to name the key at fault, so a refused answer can be traced to it.
        if (!c.decodes)
            EXPECT_TRUE(why.contains(QLatin1String(c.key))) << why.toStdString();
    }
    // This is valid JSON, but its top level is an array and not an object. The next input is not
    // JSON at all; both give none, not a partly filled answer.
    EXPECT_FALSE(Explanation::decode("[1]"));
    EXPECT_FALSE(Explanation::decode("not json"));
}

TEST(AnswerTypes, AdminTrashNeverBecomesTheAction)
{
    QJsonObject o = QJsonDocument::fromJson(kMinimal).object();
    // Unlike "shred" above, this word is recognised: the answer still decodes, but its action is
    // turned into None.
    o.insert("action", "admin_trash");
    ASSERT_TRUE(Explanation::fromJson(o));
    EXPECT_EQ(Explanation::fromJson(o)->action, CleanAction::None);

    // Items of a report follow the same rule, and the expert command beside the action does not
    // change the outcome.
    const auto report = CleanupReport::decode(
        R"({"summary":"s","items":[{"id":0,"verdict":"caution","title":"t","reason":"r","action":"admin_trash","expert_command":"sudo rm"}]})");
    ASSERT_TRUE(report);
    EXPECT_EQ(report->items[0].action, CleanAction::None);
    // The list of allowed actions leaves the word out too, so the decoder's rule covers an answer
    // that uses it all the same.
    EXPECT_FALSE(Prompts::actionEnum().contains("admin_trash"));
    // The count matches the ten words, "none" included, in the actions list of the schema test
    // below. A new action changes both places.
    EXPECT_EQ(Prompts::actionEnum().size(), 10);
}

TEST(CleanupReport, DecodesWholeOrNothing)
{
    const auto ok = CleanupReport::decode(R"({"summary":"You can free 3 GB.","items":[
        {"id":0,"verdict":"safe","title":"Xcode leftovers","reason":"Rebuilt on demand.","action":"trash","expert_command":""},
        {"id":7,"verdict":"keep","title":"Photos","reason":"Your photos.","action":"none","expert_command":""}]})");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->summary, "You can free 3 GB.");
    // This has to be an ASSERT, since the lines below index into the list.
    ASSERT_EQ(ok->items.size(), 2);
    // The id is kept as given and is not the position in the list: the second item, at index 1,
    // has id 7.
    EXPECT_EQ(ok->items[1].id, 7);
    EXPECT_EQ(ok->items[1].verdict, Verdict::Keep);

    // In order: a good item followed by one with an unknown verdict, no summary, no items, an id
    // given as a string, and an item without expert_command. The first shows that one bad item
    // refuses the report, good items included.
    const char* broken[] = {
        R"({"summary":"s","items":[{"id":0,"verdict":"safe","title":"t","reason":"r","action":"trash","expert_command":""},
            {"id":1,"verdict":"perhaps","title":"t","reason":"r","action":"trash","expert_command":""}]})",
        R"({"items":[]})",
        R"({"summary":"s"})",
        R"({"summary":"s","items":[{"id":"0","verdict":"safe","title":"t","reason":"r","action":"trash","expert_command":""}]})",
        R"({"summary":"s","items":[{"id":0,"verdict":"safe","title":"t","reason":"r","action":"trash"}]})",
    };
    for (const char* b : broken)
        EXPECT_FALSE(CleanupReport::decode(b)) << b;
}

TEST(Schemas, ExplainAndCleanupGolden)
{
    // JSON arrays compare in order, so these words must stand in the same order as in the schema.
    const QByteArray actions =
        R"(["trash","trash_contents","simulators","homebrew","npm_cache","npx_cache","pnpm_prune","yarn_cache","empty_trash","none"])";
    // ACTIONS is a bare word, so this text only becomes valid JSON once golden() has put the list
    // in. All sixteen properties are listed as required, although the decoder lets nine of them be
    // absent.
    const QByteArray explain = R"({"type":"object","additionalProperties":false,
      "required":["title","what_it_is","if_deleted","verdict","action","created_by","expert_command","safe_way","open_app",
                  "why_here","prevent","prevent_fix","prevent_days","prevent_setting_app","prevent_setting_key","prevent_setting_value"],
      "properties":{
        "title":{"type":"string","description":"Friendly name, max 6 words, e.g. 'Spotify's saved songs'"},
        "what_it_is":{"type":"string","description":"2-3 short plain sentences: what it is and why it's this big"},
        "if_deleted":{"type":"string","description":"One plain sentence: what happens if it's deleted"},
        "verdict":{"type":"string","enum":["safe","caution","keep"]},
        "action":{"type":"string","enum":ACTIONS},
        "created_by":{"type":"string","description":"App or tool that made it"},
        "expert_command":{"type":"string","description":"Optional Terminal command for experts, or empty"},
        "safe_way":{"type":"string","description":"If the space can be freed safely from inside the app that owns it, the steps in plain words with exact menu names, and what it can't undo; otherwise empty"},
        "open_app":{"type":"string","description":"Name of the app those steps happen in, e.g. 'Thunderbird', or empty"},
        "why_here":{"type":"string","description":"1-2 plain sentences: why this is on the person's computer and why it piled up or got this big (what keeps adding to it), or empty"},
        "prevent":{"type":"string","description":"How to keep it from coming back or growing again, as something the person can do by hand: when the fix is simple, 2-4 short numbered steps with exact app and menu names (\"1. Open Godot. 2. …\"); otherwise 1-2 plain sentences. Empty if it won't come back or nothing helps"},
        "prevent_fix":{"type":"string","enum":["none","cap_file_size","clean_old_items","change_setting","godot_logging_off"],"description":"A fix Korvane can do itself, or none"},
        "prevent_days":{"type":"integer","description":"For clean_old_items: 7, 30, 90 or 180; otherwise 0"},
        "prevent_setting_app":{"type":"string","description":"For change_setting: the app's GSettings schema, e.g. 'org.example.App'; otherwise empty"},
        "prevent_setting_key":{"type":"string","description":"For change_setting: the exact GSettings key in that schema; otherwise empty"},
        "prevent_setting_value":{"type":"string","description":"For change_setting: the new value, 'true', 'false' or a number; otherwise empty"}}})";
    const QByteArray cleanup = R"({"type":"object","additionalProperties":false,"required":["summary","items"],
      "properties":{
        "summary":{"type":"string","description":"One or two friendly sentences about what can be freed"},
        "items":{"type":"array","items":{"type":"object","additionalProperties":false,
          "required":["id","verdict","title","reason","action","expert_command"],
          "properties":{
            "id":{"type":"integer","description":"The candidate's number from the list"},
            "verdict":{"type":"string","enum":["safe","caution","keep"]},
            "title":{"type":"string","description":"Friendly name, max 6 words"},
            "reason":{"type":"string","description":"1-2 short plain sentences"},
            "action":{"type":"string","enum":ACTIONS},
            "expert_command":{"type":"string","description":"Optional Terminal command, or empty"}}}}}})";
    // Takes the text by value because replace() changes it in place. The parse check matters: a
    // typo in a literal would otherwise give an empty object and a confusing mismatch further
    // down.
    auto golden = [&](QByteArray text) {
        text.replace("ACTIONS", actions);
        QJsonParseError err;
        const QJsonObject o = QJsonDocument::fromJson(text, &err).object();
        EXPECT_EQ(err.error, QJsonParseError::NoError) << err.errorString().toStdString();
        return o;
    };
    // Comparing objects and not text makes line breaks and the order of keys irrelevant.
    EXPECT_EQ(Prompts::explainSchema(), golden(explain));
    EXPECT_EQ(Prompts::cleanupSchema(), golden(cleanup));
}

}  // namespace
