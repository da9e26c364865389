// Changing another application's setting: which schema ids may be touched,
// reading values, proposals from the AI's text, apply and undo against a
// fake store (one that does not keep what it is told), and the real store
// over a stand-in `gsettings`.
#include "model/advisor/Explanation.h"
#include "model/advisor/Prevention.h"
#include "model/guards/AppSettingFix.h"
#include "platform/PreferenceStore.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QMap>
#include <gtest/gtest.h>

using namespace korvane;

namespace {
// Tests which domains may be changed, how a setting's value and the AI's text become a proposed
// change, and how that change is applied, recorded and undone. The fixture tests run on this
// in-memory store, which SetUp hands to AppSettingFix; the last two tests put a script named
// gsettings first on PATH and use the real store. A change goes through proposal, apply and undo
// in that order, and apply leaves a record that undo takes away. The store and PATH belong to the
// whole process, so tests that replace them put them back.
class FakeStore : public platform::PreferenceStore {
public:
    // The two names are joined by one blank, and the value is kept as gsettings prints it, so an
    // unsigned number reads "uint32 30".
    QMap<QString, QPair<QString, QString>> keys;  // "schema key" → (type, value text)
    // When false, set() still logs the write and returns true, so only reading the value back
    // shows that it was lost.
    bool keepsWrites = true;
    // One "schema key value" entry per write, logged even when the value is not kept.
    QStringList sets;
    // Counts range() and get() together, before the lookup, so asking for a missing key counts
    // too.
    int reads = 0;
    std::optional<QString> range(const QString& s, const QString& k) override
    {
        ++reads;
        const auto it = keys.constFind(s + ' ' + k);
        return it == keys.cend() ? std::nullopt : std::optional<QString>(it->first);
    }
    std::optional<QString> get(const QString& s, const QString& k) override
    {
        ++reads;
        const auto it = keys.constFind(s + ' ' + k);
        return it == keys.cend() ? std::nullopt : std::optional<QString>(it->second);
    }
    bool set(const QString& s, const QString& k, const QString& v) override
    {
        sets << s + ' ' + k + ' ' + v;
        if (keepsWrites)
            keys[s + ' ' + k].second = v;
        return true;
    }
};

// Each test gets a fresh store and shares ownership of it with AppSettingFix, so it can go on
// changing the store after handing it over.
struct AppSettingFixTest : ::testing::Test {
    void SetUp() override
    {
        store = std::make_shared<FakeStore>();
        store->keys["org.example.editor autosave"] = {"b", "false"};
        store->keys["org.example.editor log-days"] = {"u", "uint32 30"};
        store->keys["org.example.editor zoom"] = {"d", "1.5"};
        // This key exists, so its refusal comes from what it holds and not from a failed lookup.
        store->keys["org.example.editor title"] = {"", "'x'"};
        AppSettingFix::setStoreForTesting(store);
    }
    // Without this the fake would still be in place for the next test of the process.
    void TearDown() override { AppSettingFix::setStoreForTesting(nullptr); }
    std::shared_ptr<FakeStore> store;
};
}  // namespace

TEST(AppSettingFixDomains, WhichMayBeTouched)
{
    // 2 + 119 = 121 characters, which is still accepted; the row with one more, 122, is refused.
    const QString longest = "a." + QString(119, 'b');
    // "A.b" passes while "abc", just as long, does not: the dot makes the difference.
    // org.gnome.Nautilus passes although org.gnome.desktop.interface does not, so the org.gnome
    // prefix alone decides nothing, and org.example.myvpnclient fails beside org.example.Editor
    // because of its last part.
    const struct {
        QString domain;
        bool ok;
    } cases[] = {
        {"org.example.Editor", true},   {"A.b", true},          {longest, true},
        {longest + "c", false},         {"ab", false},          {"abc", false},
        {"-a.b", false},                {"a .b", false},        {"NSGlobalDomain", false},
        {"com.apple.finder", false},    {"org.gnome.desktop.interface", false},
        {"org.gnome.shell.extensions.x", false}, {"org.freedesktop.Tracker3.Miner", false},
        {"org.gtk.Settings.FileChooser", false}, {"ca.desrt.dconf-editor", false},
        {"org.example.myvpnclient", false},      {"com.mybank.app", false},
        {"org.korvane.Korvane", false},          {"org.gnome.Nautilus", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppSettingFix::allowed(c.domain), c.ok) << c.domain.toStdString();
}

TEST_F(AppSettingFixTest, ReadsAndProposes)
{
    // The text is "uint32 30", so the type word has to be dropped before the number is read.
    EXPECT_EQ(AppSettingFix::current("org.example.editor", "log-days")->value, 30);
    EXPECT_FALSE(AppSettingFix::current("org.example.editor", "title"));        // text: not offered
    EXPECT_FALSE(AppSettingFix::current("org.example.editor", "missing"));
    EXPECT_FALSE(AppSettingFix::current("org.example.editor", QString(200, 'k')));
    // An empty wanted means no proposal. "  YES " counts as 1 despite its blanks and capitals,
    // while "false" and "30" are refused because the setting already has that value. -5 and
    // 1000000000001 do not fit the unsigned 32-bit type "u", but "1e3" is read as 1000.
    const struct {
        const char* key;
        const char* text;
        std::optional<double> wanted;
    } cases[] = {
        {"autosave", "  YES ", 1}, {"autosave", "2", std::nullopt}, {"autosave", "false", std::nullopt},
        {"log-days", "-5", std::nullopt}, {"log-days", "1e3", 1000}, {"log-days", "30", std::nullopt},
        {"log-days", "inf", std::nullopt}, {"log-days", "1000000000001", std::nullopt}, {"zoom", "0.5", 0.5},
    };
    for (const auto& c : cases) {
        // Nothing is applied in this loop, so every row is compared with the values from SetUp.
        const auto p = AppSettingFix::proposal("org.example.editor", c.key, c.text);
        EXPECT_EQ(p.has_value(), c.wanted.has_value()) << c.key << " " << c.text;
        // A failed EXPECT_EQ does not stop the loop, so both sides are checked before they are
        // dereferenced.
        if (p && c.wanted)
            EXPECT_EQ(p->newValue, *c.wanted);
    }
}

// The "What is this?" answer's setting fix is exactly this proposal: the
// app is the settings domain, the key the setting, the value the AI's text.
TEST_F(AppSettingFixTest, TheExplanationsSettingFixIsThisProposal)
{
    // Added as a readable switch so that the row using it is refused for its domain; without it
    // the missing key would explain the refusal as well.
    store->keys["org.gnome.desktop.interface clock-show-seconds"] = {"b", "false"};
    const auto answer = [](const char* fix, std::optional<QString> app, std::optional<QString> key,
                           std::optional<QString> value) {
        Explanation e;
        e.title = "Editor log";
        e.preventFix = QString::fromLatin1(fix);
        e.preventSettingApp = std::move(app);
        e.preventSettingKey = std::move(key);
        e.preventSettingValue = std::move(value);
        return e;
    };
    const struct {
        const char* name;
        Explanation e;
        // The values stand for domain, key, isBool, old value, new value and date: log-days goes
        // from 30 to 7 as a number, autosave from 0 to 1 as a switch.
        std::optional<SettingChange> change;  // without its date
    } cases[] = {
        {"switch on", answer("change_setting", "org.example.editor", "autosave", " On"),
         SettingChange{"org.example.editor", "autosave", true, 0, 1, {}}},
        {"number", answer("change_setting", "org.example.editor", "log-days", "7"),
         SettingChange{"org.example.editor", "log-days", false, 30, 7, {}}},
        {"already so", answer("change_setting", "org.example.editor", "log-days", "30"), std::nullopt},
        {"a word for a number", answer("change_setting", "org.example.editor", "log-days", "fewer"), std::nullopt},
        {"the desktop's own setting", answer("change_setting", "org.gnome.desktop.interface", "clock-show-seconds", "on"),
         std::nullopt},
        {"missing setting", answer("change_setting", "org.example.editor", "gone", "on"), std::nullopt},
    };
    // The same file serves all rows, so whether the fix fits depends on the answer alone.
    const Prevention::Item file{"/home/p/.local/share/editor/editor.log", "editor.log", 10, false, false};
    for (const auto& c : cases) {
        // The date is cleared here and on the direct proposal below, because the expected rows
        // have none and whole changes are compared.
        std::optional<SettingChange> got = Prevention::settingProposal(c.e);
        if (got)
            got->date = {};
        EXPECT_EQ(got, c.change) << c.name;
        // The fix may be offered exactly when there is a proposal; otherwise a user could be
        // offered a change that cannot be made.
        EXPECT_EQ(Prevention::builtInFixFits(file, c.e, {}), c.change.has_value()) << c.name;
        // Dereferencing is valid because each row fills in app, key and value; a new row must do
        // the same.
        std::optional<SettingChange> direct = AppSettingFix::proposal(*c.e.preventSettingApp, *c.e.preventSettingKey,
                                                                      *c.e.preventSettingValue);
        if (direct)
            direct->date = {};
        EXPECT_EQ(got, direct) << c.name;
    }

    // An answer without the whole fix reads no setting at all.
    store->reads = 0;
    // The first answer lacks the key; the second has all three texts but names another kind of
    // fix.
    EXPECT_FALSE(Prevention::settingProposal(answer("change_setting", "org.example.editor", std::nullopt, "on")));
    EXPECT_FALSE(Prevention::settingProposal(answer("cap_file_size", "org.example.editor", "autosave", "on")));
    EXPECT_EQ(store->reads, 0);
}

TEST_F(AppSettingFixTest, ApplyKeepsTheFirstOldValueAndUndoRestoresIt)
{
    auto first = *AppSettingFix::proposal("org.example.editor", "log-days", "7");
    // apply() and undo() return an error text, so an empty result means success.
    EXPECT_FALSE(AppSettingFix::apply(first));
    // Must be made after the first apply: the setting now stands at 7, yet the record has to keep
    // 30, the value from before Korvane touched it.
    auto second = *AppSettingFix::proposal("org.example.editor", "log-days", "3");
    EXPECT_FALSE(AppSettingFix::apply(second));
    // An ASSERT, because at(0) below needs an entry.
    ASSERT_EQ(AppSettingFix::applied().size(), 1);
    EXPECT_EQ(AppSettingFix::applied().at(0).oldValue, 30);
    EXPECT_EQ(AppSettingFix::applied().at(0).newValue, 3);
    EXPECT_EQ(store->sets.last(), "org.example.editor log-days 3");
    EXPECT_FALSE(AppSettingFix::undo(AppSettingFix::applied().at(0)));
    // The fake keeps the text it is given, so the plain "30" shows that undo writes the number
    // without its type word.
    EXPECT_EQ(store->keys["org.example.editor log-days"].second, "30");
    EXPECT_TRUE(AppSettingFix::applied().isEmpty());
}

TEST_F(AppSettingFixTest, AStoreThatDoesNotKeepTheValueIsAFailure)
{
    auto change = *AppSettingFix::proposal("org.example.editor", "autosave", "on");
    // From here set() claims success but changes nothing, so apply() can notice only by reading
    // the setting again.
    store->keepsWrites = false;
    EXPECT_EQ(AppSettingFix::apply(change),
              "Your computer didn't let Korvane change this setting. Change it in the app itself.");
    EXPECT_TRUE(AppSettingFix::applied().isEmpty());
    store->keepsWrites = true;
    // The undo below needs a change that was really applied and recorded.
    ASSERT_FALSE(AppSettingFix::apply(change));
    store->keepsWrites = false;
    // The lost write leaves the new value in place, and the record is what still knows the old
    // one.
    EXPECT_TRUE(AppSettingFix::undo(change));
    EXPECT_EQ(AppSettingFix::applied().size(), 1);  // the record stays
}

TEST(AppSettingFixStore, TheRealStoreSpeaksToGsettings)
{
    const QString dir = test::makeTempDir("gsettings");
    // The script logs its arguments and picks its answer by the first three; an unknown key ends
    // with exit code 1, as a failed lookup would.
    test::writeFile(dir + "/gsettings",
                    "#!/bin/sh\n"
                    "echo \"$*\" >> \"" + dir.toUtf8() + "/calls\"\n"
                    "case \"$1 $2 $3\" in\n"
                    "  'range org.example.app count') echo 'type u';;\n"
                    "  'get org.example.app count') echo 'uint32 12';;\n"
                    "  'set org.example.app count') exit 0;;\n"
                    "  *) exit 1;;\n"
                    "esac\n");
    QFile::setPermissions(dir + "/gsettings", QFile::ReadOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    // Put in front, so that the script is found before an installed gsettings.
    qputenv("PATH", dir.toLocal8Bit() + ':' + path);
    auto store = platform::gsettingsStore();
    // "type u" is cut down to "u", whereas the value below keeps its "uint32" for AppSettingFix to
    // parse.
    EXPECT_EQ(store->range("org.example.app", "count"), "u");
    EXPECT_EQ(store->get("org.example.app", "count"), "uint32 12");
    EXPECT_FALSE(store->range("org.example.app", "other"));
    EXPECT_TRUE(store->set("org.example.app", "count", "7"));
    // Restored before the ASSERT below, which could leave the test early.
    qputenv("PATH", path);
    QFile calls(dir + "/calls");
    ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
    // The script accepts any value for this key, so only the log shows that the 7 was passed on.
    EXPECT_TRUE(calls.readAll().contains("set org.example.app count 7"));
}

// An explanation answered as the AI is asked to (a GSettings schema, key and
// value) gives a proposal through the real store, and "Fix it for me" then
// writes and undoes it through `gsettings`.
TEST(AppSettingFixStore, AnAnswersSettingBecomesAProposalThroughGsettings)
{
    const QString dir = test::makeTempDir("gsettings");
    // This script remembers: get answers true until set has written the value file, then whatever
    // was set. That lets apply() and undo() find their own writes when they read back.
    test::writeFile(dir + "/gsettings",
                    "#!/bin/sh\n"
                    "echo \"$*\" >> \"" + dir.toUtf8() + "/calls\"\n"
                    "value=\"" + dir.toUtf8() + "/value\"\n"
                    "case \"$1 $2 $3\" in\n"
                    "  'range org.example.Recorder keep-session-logs') echo 'type b';;\n"
                    "  'get org.example.Recorder keep-session-logs') cat \"$value\" 2>/dev/null || echo true;;\n"
                    "  'set org.example.Recorder keep-session-logs') echo \"$4\" > \"$value\";;\n"
                    "  *) exit 1;;\n"
                    "esac\n");
    QFile::setPermissions(dir + "/gsettings", QFile::ReadOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", dir.toLocal8Bit() + ':' + path);
    AppSettingFix::setStoreForTesting(platform::gsettingsStore());
    // Starts without records, so the single one counted below comes from this test's apply.
    AppSettingFix::setApplied({});

    const auto answer = [](const char* app, const char* key) {
        return QByteArray(R"({"title":"Recorder logs","what_it_is":"w","if_deleted":"d","verdict":"safe",)"
                          R"("action":"trash","created_by":"Recorder","expert_command":"",)"
                          R"("prevent_fix":"change_setting","prevent_setting_app":")") +
               app + R"(","prevent_setting_key":")" + key + R"(","prevent_setting_value":"false"})";
    };
    QString error;
    const auto e = Explanation::decode(answer("org.example.Recorder", "keep-session-logs"), &error);
    ASSERT_TRUE(e) << error.toStdString();
    const auto change = Prevention::settingProposal(*e);
    ASSERT_TRUE(change);
    EXPECT_EQ(change->domain, QStringLiteral("org.example.Recorder"));
    EXPECT_EQ(change->key, QStringLiteral("keep-session-logs"));
    EXPECT_TRUE(change->isBool);
    // The script's first answer, true, is held as 1, and the "false" of the answer as 0.
    EXPECT_EQ(change->oldValue, 1);
    EXPECT_EQ(change->newValue, 0);
    EXPECT_FALSE(AppSettingFix::apply(*change));
    EXPECT_EQ(AppSettingFix::applied().size(), 1);
    // Undo writes the old value back and drops the record.
    EXPECT_FALSE(AppSettingFix::undo(*change));
    EXPECT_TRUE(AppSettingFix::applied().isEmpty());
    // A Mac-style answer (a bundle id the settings tool does not know) gives
    // no proposal, and no fix is offered.
    const auto mac = Explanation::decode(answer("com.example.recorder", "KeepSessionLogs"));
    // The answer itself decodes, so what is turned down below is the setting and not the JSON.
    ASSERT_TRUE(mac);
    EXPECT_FALSE(Prevention::settingProposal(*mac));

    AppSettingFix::setStoreForTesting(nullptr);
    qputenv("PATH", path);
    QFile calls(dir + "/calls");
    ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
    const QByteArray said = calls.readAll();
    // Switches are written as the words false and true, not as the 0 and 1 held in the change.
    EXPECT_TRUE(said.contains("set org.example.Recorder keep-session-logs false"));
    EXPECT_TRUE(said.contains("set org.example.Recorder keep-session-logs true"));
}
