// Keep and clean rules: what they cover and match, keeping one item,
// storage under "userRules", and the AI's parsed answer.
#include "model/cleanup/UserRule.h"
#include "model/cleanup/UserRuleStore.h"
#include "model/scan/Fmt.h"
#include "platform/AppPaths.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QSettings>
#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::TreeBuilder;

namespace {
// Gives a modification time in seconds since the epoch, a day being 86400 seconds. The clock is
// read on each call, so the cases stay a full day or more away from an age limit to be unaffected
// by the time the test takes.
double ruleDaysAgo(double days)
{
    return double(QDateTime::currentSecsSinceEpoch()) - days * 86400.0;
}
// Every call makes a new id, so two calls with the same arguments give rules with different ids.
// Zero days means the rule has no age limit.
UserRule rule(UserRule::Kind kind, const char* pattern, int64_t days = 0)
{
    return UserRule{QUuid::createUuid(), kind, QString::fromUtf8(pattern), days, QStringLiteral("summary")};
}
QString rulePath(const char* p)
{
    return Fmt::expandTilde(QString::fromUtf8(p));
}
// The tests read and write this file directly to see the stored form, so it has to be the same
// file that UserRuleStore uses.
QString settingsFile()
{
    return test::home() + QStringLiteral("/.config/Korvane/Korvane.conf");
}
}  // namespace

TEST(UserRules, Covers)
{
    using K = UserRule::Kind;
    const struct {
        K kind;
        const char* pattern;
        int64_t days;
        const char* path;
        double ageDays;
        bool covered;
    } cases[] = {
        {K::Keep, "~/Projects/*", 0, "~/Projects/app", 0, true},
        {K::Keep, "~/Projects/*", 0, "~/Projects/app/src", 0, true},
        {K::Clean, "~/Projects/*", 0, "~/Projects/app", 0, true},
        {K::Clean, "~/Projects/*", 0, "~/Projects/app/src", 0, false},
        {K::Keep, "~/Projects/*", 0, "~/Projects", 0, false},
        {K::Keep, "~", 0, "~/anything/deep", 0, true},
        {K::Clean, "~", 0, "~", 0, true},
        {K::Clean, "~", 0, "~/Movies", 0, false},
        {K::Keep, "~/movies", 0, "~/Movies", 0, false},  // case-sensitive
        {K::Clean, "~/*", 0, "~/.hidden", 0, true},       // "*" matches a leading dot
        {K::Clean, "~/Exports/clip-?.mov", 0, "~/Exports/clip-1.mov", 0, true},
        {K::Clean, "~/Exports/clip-[0-3].mov", 0, "~/Exports/clip-7.mov", 0, false},
        {K::Clean, "~/Exports/*", 30, "~/Exports/a", 31, true},
        {K::Clean, "~/Exports/*", 30, "~/Exports/a", 29, false},
        {K::Clean, "~/Exports/*", -5, "~/Exports/a", 0, true},
        {K::Keep, "~/Exports", 100000000000, "~/Exports/a", 50000, true},  // huge ages are clamped to a century
        {K::Keep, "~/Exports", 100000000000, "~/Exports/a", 10, false},
        {K::Keep, "", 0, "~/a", 0, false},
        {K::Keep, "/", 0, "/anything", 0, false},  // no components
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " on " + c.path);
        // The age in days becomes a modification time here. A limit of 30 covers an age of 31 but
        // not 29. The huge limit shrinks to about 36,500 days, so an age of 50,000 is covered and
        // 10 is not; without the clamp neither would be.
        EXPECT_EQ(rule(c.kind, c.pattern, c.days).covers(rulePath(c.path), ruleDaysAgo(c.ageDays)), c.covered);
    }
}

// keep() builds a rule for one existing item, so characters that are wildcards in a pattern must
// stand for themselves. Otherwise the rule would also keep neighbours with similar names.
TEST(UserRules, KeepEscapesWildcardCharacters)
{
    const QString odd = rulePath("~/Work/[draft] *final?* \\copy");
    const UserRule r = UserRule::keep(odd, QStringLiteral("Keep it"));
    EXPECT_EQ(r.kind, UserRule::Kind::Keep);
    EXPECT_EQ(r.olderThanDays, 0);
    // The home folder is written back as "~", and each bracket, star, question mark and backslash
    // gets a backslash in front.
    EXPECT_EQ(r.pattern, QStringLiteral("~/Work/\\[draft\\] \\*final\\?\\* \\\\copy"));
    EXPECT_TRUE(r.covers(odd, 0));
    EXPECT_TRUE(r.covers(odd + QStringLiteral("/inside.txt"), 0));
    // As wildcards, "[draft]" would match the single letter d and "?" the 1.
    EXPECT_FALSE(r.covers(rulePath("~/Work/d *final1* \\copy"), 0));
    // Here the brackets are literal, but stars and a question mark acting as wildcards would match
    // the X characters.
    EXPECT_FALSE(r.covers(rulePath("~/Work/[draft] XfinalX \\copy"), 0));
}

// matches() walks the tree and returns nodes, with stricter conditions than covers(): besides
// pattern and age, the node must not be empty, synthetic or the root itself.
TEST(UserRules, MatchesBelowTheRootOnly)
{
    TreeBuilder b(test::home());
    FileNode* a = b.file(QStringLiteral("Movies/Exports/a.mov"), 10, ruleDaysAgo(40));
    FileNode* fresh = b.file(QStringLiteral("Movies/Exports/b.mov"), 10, ruleDaysAgo(1));
    // This file and the synthetic one below fit both the pattern and the 30-day limit, so their
    // absence from the results comes from their size of zero and their flag.
    b.file(QStringLiteral("Movies/Exports/empty.mov"), 0, ruleDaysAgo(40));
    FileNode* synthetic = b.file(QStringLiteral("Movies/Exports/virtual.mov"), 10, ruleDaysAgo(40));
    synthetic->setIsSynthetic(true);
    b.finish();

    // Joining the names in result order makes the comparisons check the order of the matches as
    // well as their number.
    auto names = [](const std::vector<FileNode*>& nodes) {
        QStringList out;
        for (const FileNode* n : nodes)
            out << n->name();
        return out.join(QLatin1Char(','));
    };
    EXPECT_EQ(names(rule(UserRule::Kind::Clean, "~/Movies/Exports/*").matches(b.root)),
              QStringLiteral("a.mov,b.mov"));
    EXPECT_EQ(names(rule(UserRule::Kind::Clean, "~/Movies/Exports/*", 30).matches(b.root)), QStringLiteral("a.mov"));
    // A star stands for exactly one path level, here Movies, and the match is the folder itself
    // rather than the files in it.
    EXPECT_EQ(names(rule(UserRule::Kind::Clean, "~/*/Exports").matches(b.root)), QStringLiteral("Exports"));
    EXPECT_TRUE(rule(UserRule::Kind::Clean, "~").matches(b.root).empty());  // at the root
    // A pattern outside the tree's root, one naming a folder the tree lacks and an empty one all
    // give an empty result rather than an error.
    EXPECT_TRUE(rule(UserRule::Kind::Clean, "/other/*").matches(b.root).empty());
    EXPECT_TRUE(rule(UserRule::Kind::Clean, "~/Music/*").matches(b.root).empty());
    EXPECT_TRUE(rule(UserRule::Kind::Clean, "").matches(b.root).empty());
    (void)a;
    (void)fresh;
}

// A level with very many children may be listed when it is the last one of the pattern, but the
// search gives up if it would have to descend into each of them.
TEST(UserRules, WideLevelsStopOnlyInTheMiddle)
{
    TreeBuilder b(test::home());
    FileNode* downloads = b.dir(QStringLiteral("Downloads"));
    std::vector<FileNode*> folders;
    for (int i = 0; i < 5001; ++i) {
        FileNode* f = b.tree->makeNode(QStringLiteral("f%1").arg(i), 0, true, ruleDaysAgo(10));
        b.tree->appendChild(f, b.tree->makeNode(QStringLiteral("x"), 1, false, ruleDaysAgo(10)));
        folders.push_back(f);
    }
    b.tree->setChildren(downloads, folders);
    b.finish();
    EXPECT_EQ(rule(UserRule::Kind::Clean, "~/Downloads/*").matches(b.root).size(), 5001u);
    EXPECT_TRUE(rule(UserRule::Kind::Clean, "~/Downloads/*/x").matches(b.root).empty());
}

TEST(UserRules, StoredUnderUserRules)
{
    // Nothing has been saved yet, and a missing value reads as an empty list.
    EXPECT_TRUE(UserRuleStore::load().empty());
    const std::vector<UserRule> rules = {rule(UserRule::Kind::Keep, "~/Projects/*"),
                                         rule(UserRule::Kind::Clean, "~/Movies/Exports/*", 30)};
    UserRuleStore::save(rules);
    EXPECT_EQ(UserRuleStore::load(), rules);
    // Putting a rule in a set needs a hash that agrees with equality: the repeated first rule
    // collapses, leaving two of three.
    EXPECT_EQ((QSet<UserRule>{rules[0], rules[0], rules[1]}).size(), 2);

    // A separate settings object looks at the file itself. The whole list is one string of JSON
    // text under a single key, so it is parsed again here.
    QSettings raw(settingsFile(), QSettings::IniFormat);
    const QJsonArray stored = QJsonDocument::fromJson(raw.value(QStringLiteral("userRules")).toString().toUtf8()).array();
    ASSERT_EQ(stored.size(), 2);
    const QJsonObject first = stored[0].toObject();
    EXPECT_EQ(first.value(QStringLiteral("kind")).toString(), QStringLiteral("keep"));
    EXPECT_EQ(first.value(QStringLiteral("olderThanDays")).toInt(), 0);
    EXPECT_EQ(QUuid::fromString(first.value(QStringLiteral("id")).toString()), rules[0].id);
    EXPECT_EQ(stored[1].toObject().value(QStringLiteral("pattern")).toString(), QStringLiteral("~/Movies/Exports/*"));
}

// Decoding is all or nothing: one bad entry makes the whole list read as empty. Loading must not
// write that empty result back, or the user's stored rules would be lost.
TEST(UserRules, StoredListThatDoesNotDecodeReadsAsEmptyAndStays)
{
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Only the first row loads, because an unknown key is ignored. The second has a valid rule
    // followed by one without a summary, and gives 0, not 1. The rest fail on an unknown kind, a
    // malformed id, a fractional day count and text that is not JSON.
    const struct {
        QString json;
        size_t count;
    } cases[] = {
        {QStringLiteral(R"([{"id":"%1","kind":"keep","pattern":"~/a","olderThanDays":0,"summary":"s","extra":1}])").arg(id), 1},
        {QStringLiteral(R"([{"id":"%1","kind":"keep","pattern":"~/a","olderThanDays":0,"summary":"s"},)"
                        R"({"id":"%1","kind":"keep","pattern":"~/b","olderThanDays":0}])").arg(id), 0},
        {QStringLiteral(R"([{"id":"%1","kind":"tidy","pattern":"~/a","olderThanDays":0,"summary":"s"}])").arg(id), 0},
        {QStringLiteral(R"([{"id":"nope","kind":"keep","pattern":"~/a","olderThanDays":0,"summary":"s"}])"), 0},
        {QStringLiteral(R"([{"id":"%1","kind":"keep","pattern":"~/a","olderThanDays":1.5,"summary":"s"}])").arg(id), 0},
        {QStringLiteral("not json"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json.toStdString());
        {
            // The inner scope matters: destroying the settings object writes its change to the
            // file before load() reads it.
            QSettings raw(settingsFile(), QSettings::IniFormat);
            raw.setValue(QStringLiteral("userRules"), c.json);
        }
        EXPECT_EQ(UserRuleStore::load().size(), c.count);
        QSettings raw(settingsFile(), QSettings::IniFormat);
        EXPECT_EQ(raw.value(QStringLiteral("userRules")).toString(), c.json);  // left as it was
    }
}

TEST(UserRules, ParsedAnswerAndPrompt)
{
    // The answer uses "older_than_days", unlike the stored rules with their "olderThanDays", so
    // the two formats are not interchangeable.
    auto ok = ParsedRule::decode(R"({"understood":true,"problem":"","kind":"clean","pattern":"~/Movies/Exports/*",)"
                                 R"("older_than_days":30,"summary":"Always clean video exports older than 30 days"})");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->kind, UserRule::Kind::Clean);
    EXPECT_EQ(ok->olderThanDays, 30);
    QString error;
    // An unknown kind rejects the answer and fills the error text. The error pointer is optional,
    // as the next decode call leaves it out.
    EXPECT_FALSE(ParsedRule::decode(R"({"understood":true,"problem":"","kind":"tidy","pattern":"~","older_than_days":0,"summary":""})", &error));
    EXPECT_FALSE(error.isEmpty());
    // The age is missing here. It is not taken as 0; the whole answer is refused.
    EXPECT_FALSE(ParsedRule::decode(R"({"understood":true,"problem":"","kind":"keep","pattern":"~","summary":""})"));
    EXPECT_EQ(Prompts::rulePrompt(QStringLiteral("keep my taxes")),
              QStringLiteral("Home folder: ") + test::home() + QStringLiteral("\nThe user's rule: keep my taxes"));
    const QJsonObject schema = Prompts::ruleSchema();
    EXPECT_EQ(schema.value(QStringLiteral("additionalProperties")), QJsonValue(false));
    // The six required names correspond to the six keys of the full answer decoded above, so a
    // field added to the answer has to change the schema too.
    EXPECT_EQ(schema.value(QStringLiteral("required")).toArray().size(), 6);
    EXPECT_EQ(schema.value(QStringLiteral("properties")).toObject().value(QStringLiteral("kind")).toObject()
                  .value(QStringLiteral("enum")).toArray(),
              (QJsonArray{QStringLiteral("keep"), QStringLiteral("clean")}));
}

TEST(UserRuleStoreMigration, FormerProductsRulesAreCopiedBeforeTheFirstLoad)
{
    UserRule rule;
    rule.id = QUuid::createUuid();
    rule.kind = UserRule::Kind::Clean;
    rule.pattern = QStringLiteral("~/Downloads/*.dmg");
    rule.olderThanDays = 30;
    rule.summary = QStringLiteral("Clean old disk images.");
    // Saving through the store first gives the former file exactly the format that load() expects.
    UserRuleStore::save({rule});
    // Move what was saved to where the former product kept its settings.
    const QString current = AppPaths::userDefaultsFile();
    const QString former = AppPaths::foreignDefaultsFile(QStringLiteral("Tamsor"));
    // A rename does not create folders, so the target's folder has to exist first.
    QDir().mkpath(QFileInfo(former).path());
    // Moving rather than copying leaves no current settings file, which is the state of a first
    // start. The rename also fails if the target already exists.
    ASSERT_TRUE(QFile::rename(current, former));

    const std::vector<UserRule> loaded = UserRuleStore::load();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded.front(), rule);
    // Copied once: a later change is not overwritten by the former file.
    UserRuleStore::save({});
    // Were the copy repeated, this load would bring back the disk image rule instead of the saved
    // empty list.
    EXPECT_TRUE(UserRuleStore::load().empty());
}
