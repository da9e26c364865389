/*
 * Checks the rules that decide which help is offered for an item that takes up space: whether a
 * file is text, whether something grows like a log, which fix fits, which buttons appear and what
 * the copied prompt says. Most tests walk through a table of small cases. Answers from outside,
 * such as the online check, the probe results and the setting service, are passed in as values or
 * functions, so a test can choose them freely. Rules about names and sizes use made-up paths,
 * while those that look at real files work in a temporary folder. The last test covers the mount
 * table lookup that recognises cloud folders.
 */
#include "support/QtPrinters.h"
#include "model/advisor/Prevention.h"
#include "model/cloud/OnlineFiles.h"
#include "model/scan/Fmt.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QLocale>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// Plays the online check for files that are all stored locally, so the content alone decides.
bool neverOnline(const QString&)
{
    return false;
}

// Leaves every optional key except the fix at none, so a test sets just the ones it is about.
Explanation preventAnswer(std::optional<QString> fix = std::nullopt)
{
    Explanation e;
    e.title = QStringLiteral("Server log");
    e.whatItIs = QStringLiteral("A log the server writes.");
    e.ifDeleted = QStringLiteral("Nothing breaks.");
    e.preventFix = std::move(fix);
    return e;
}

// The name is the part after the last slash. The two flags at the end stand for a folder and for a
// synthetic item.
Prevention::Item probeFile(const QString& path, int64_t size)
{
    return {path, path.section(QLatin1Char('/'), -1), size, false, false};
}

Prevention::Item probeFolder(const QString& path, int64_t size)
{
    return {path, path.section(QLatin1Char('/'), -1), size, true, false};
}

}  // namespace

TEST(Prevention, LooksLikeTextReadsOnlyTheHeadAndABigFilesTail)
{
    const QString dir = makeTempDir();
    const auto text = [](qsizetype n) { return QByteArray(n, 'a'); };
    // Works on its own copy of the bytes, so each row starts from untouched text.
    const auto withAt = [](QByteArray b, qsizetype at, char c) {
        b[at] = c;
        return b;
    };
    QByteArray oneBad = text(100), twoBad = text(100);
    // Bytes 1 and 2 are control characters that do not belong in text. One in 100 still passes and
    // two in 100 do not, so one percent is allowed.
    oneBad[10] = 1;
    twoBad[10] = 1;
    twoBad[20] = 2;
    // A zero byte is judged more strictly than other bad bytes: a single one in 100 refuses the
    // file. It only counts where the check reads, though. At 10,000 of 16,384 bytes it goes unseen
    // because a file of that size has only its head read, while one byte more brings in the tail,
    // where the zero at 16,000 is found. In the 40,000-byte file the middle is skipped and the
    // last byte is not.
    const struct {
        const char* name;
        QByteArray bytes;
        bool text;
    } cases[] = {
        {"empty", {}, false},
        {"zero byte first", withAt(text(100), 0, 0), false},
        {"1 bad in 100", oneBad, true},
        {"2 bad in 100", twoBad, false},
        {"tab, line feed, return, escape", QByteArray("a\tb\nc\rd\x1b[0me\n"), true},
        {"zero past the head of a 16,384-byte file", withAt(text(16384), 10000, 0), true},
        {"zero in the tail of a 16,385-byte file", withAt(text(16385), 16000, 0), false},
        {"zero in the middle of a big file", withAt(text(40000), 20000, 0), true},
        {"zero in the last byte of a big file", withAt(text(40000), 39999, 0), false},
        {"UTF-8 text", QStringLiteral("Grüße, 日本語\n").toUtf8(), true},
    };
    for (const auto& c : cases) {
        // The case name doubles as the file name, so it must not contain a slash.
        const QString path = dir + QLatin1Char('/') + QString::fromLatin1(c.name);
        writeFile(path, c.bytes);
        EXPECT_EQ(Prevention::looksLikeText(path, neverOnline), c.text) << c.name;
    }
}

TEST(Prevention, LooksLikeTextOpensNeitherOnlineFilesNorLinksNorPipes)
{
    const QString dir = makeTempDir();
    const QString plain = dir + QStringLiteral("/server.log");
    writeFile(plain, "GET / 200\n");
    // The same file passes here, so the refusals below come from being online, a link or a pipe,
    // and not from its content.
    ASSERT_TRUE(Prevention::looksLikeText(plain, neverOnline));

    QStringList asked;
    // Answering true means the content is not on this computer, and reading such a file could
    // start a download.
    EXPECT_FALSE(Prevention::looksLikeText(plain, [&](const QString& p) {
        asked << p;
        return true;
    }));
    // The check was asked exactly once, with the path as given.
    EXPECT_EQ(asked, QStringList{plain});

    const QString link = dir + QStringLiteral("/link.log");
    ASSERT_TRUE(QFile::link(plain, link));
    // The link leads to the file that passed above, so it is refused for being a link.
    EXPECT_FALSE(Prevention::looksLikeText(link, neverOnline));
    const QString fifo = dir + QStringLiteral("/pipe.log");
    // Opening a pipe for reading normally blocks until a writer appears, so a check that simply
    // opened the path would hang here.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(Prevention::looksLikeText(fifo, neverOnline));  // returns at once, no writer needed
    EXPECT_FALSE(Prevention::looksLikeText(dir + QStringLiteral("/missing.log"), neverOnline));
}

TEST(Prevention, GrowsLikeALog)
{
    // Lies above the size limit of 50,000,000 bytes, which is itself still too small.
    const int64_t big = 60000000;
    // The list names one path. The table uses it once for a big folder and once for a small file.
    const QList<Growth> growth{{QStringLiteral("/home/p/.cache/fast"), 1, big, {}}};
    // Files count through a log-like name or a logs folder above them, whatever the case of the
    // letters: app.LOG.1 and Logs both match. A folder named old.log does not count by its name,
    // but a folder can count through the growth list or as Godot user data. Being in the growth
    // list does not lift the size limit, so the 1000-byte file fails. A synthetic item fails even
    // with a fitting name and size.
    const struct {
        const char* name;
        Prevention::Item item;
        bool grows;
    } cases[] = {
        {"server.log", probeFile("/home/p/server.log", big), true},
        {"exactly 50,000,000 bytes", probeFile("/home/p/server.log", 50000000), false},
        {"rotated log", probeFile("/home/p/app.LOG.1", big), true},
        {"data.bin in a Logs folder", probeFile("/home/p/Library/Logs/data.bin", big), true},
        {"data.bin in a logs folder", probeFile("/home/p/app/logs/data.bin", big), true},
        {"data.bin elsewhere", probeFile("/home/p/data.bin", big), false},
        {"a folder named like a log", probeFolder("/home/p/old.log", big), false},
        {"a folder in the growth list", probeFolder("/home/p/.cache/fast", big), true},
        {"a small file in the growth list", probeFile("/home/p/.cache/fast", 1000), false},
        {"Godot user data", probeFolder("/home/p/.local/share/Godot/app_userdata/Game", big), true},
        {"synthetic", {"/home/p/x.log", "x.log", big, false, true}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Prevention::growsLikeALog(c.item, growth), c.grows) << c.name;
}

TEST(Prevention, BuiltInFixFitsOnlyWhereItCanWork)
{
    const int64_t big = 60000000;
    // The first flag says the file was found to be text, the second that old items in the folder
    // may be cleaned. With neither set, as before any probe has answered, fixes that depend on one
    // are not offered.
    const Prevention::Probes text{true, false}, allowed{false, true}, none{};
    const auto never = Prevention::noSettingProposals();
    // Each fix has its own conditions. A cap needs a file above 50,000,000 bytes and the text
    // flag. Cleaning old items needs a folder and the allowed flag, but no minimum size, as the
    // 10-byte Downloads row shows. Turning off Godot logging depends on the path and needs no
    // probe. An unknown word such as "shrink_it" gets no fix and causes no error.
    const struct {
        const char* name;
        Prevention::Item item;
        std::optional<QString> fix;
        Prevention::Probes probes;
        bool fits;
    } cases[] = {
        {"cap on a big text file", probeFile("/home/p/server.log", big), "cap_file_size", text, true},
        {"cap before the probe answers", probeFile("/home/p/server.log", big), "cap_file_size", none, false},
        {"cap on exactly 50,000,000 bytes", probeFile("/home/p/server.log", 50000000), "cap_file_size", text, false},
        {"cap on a folder", probeFolder("/home/p/logs", big), "cap_file_size", text, false},
        {"old items on an allowed folder", probeFolder("/home/p/Downloads", 10), "clean_old_items", allowed, true},
        {"old items on a refused folder", probeFolder("/home/p/Documents", 10), "clean_old_items", none, false},
        {"old items on a file", probeFile("/home/p/Downloads/a", 10), "clean_old_items", allowed, false},
        {"Godot logging in user data", probeFile("/h/Godot/app_userdata/G/logs/godot.log", 10), "godot_logging_off", none,
         true},
        {"Godot logging elsewhere", probeFile("/home/p/godot.log", 10), "godot_logging_off", none, false},
        {"setting without a proposal", probeFile("/home/p/a", 10), "change_setting", none, false},
        {"none", probeFile("/home/p/server.log", big), "none", text, false},
        {"an unknown fix", probeFile("/home/p/server.log", big), "shrink_it", text, false},
        {"no fix given", probeFile("/home/p/server.log", big), std::nullopt, text, false},
        {"synthetic", {"/home/p/x", "x", big, false, true}, "cap_file_size", text, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Prevention::builtInFixFits(c.item, preventAnswer(c.fix), c.probes, never), c.fits) << c.name;

    // A big probeFile in the growth list gets the fix whatever the AI picked.
    const Prevention::Item grown = probeFile("/home/p/data.bin", big);
    EXPECT_TRUE(Prevention::fixFits(grown, {{grown.path, 1, big, {}}}, preventAnswer("none"), none, never));
    // Without the growth entry the same item gets nothing: data.bin does not look like a log and
    // the answer named no fix. The growth list alone made the difference.
    EXPECT_FALSE(Prevention::fixFits(grown, {}, preventAnswer("none"), none, never));
}

TEST(Prevention, SettingProposalAsksTheServiceOnlyForACompleteSettingFix)
{
    // The service below returns this same change whatever it is asked, so a missing proposal can
    // only come from the checks made before it.
    SettingChange change{QStringLiteral("org.example.App"), QStringLiteral("KeepLogs"), true, 1, 0, {}};
    QStringList asked;
    // Notes each question in one string, which shows both whether the service was asked and with
    // which values.
    const Prevention::SettingProposalService service = [&](const QString& app, const QString& key,
                                                            const QString& value) -> std::optional<SettingChange> {
        asked << app + QLatin1Char('|') + key + QLatin1Char('|') + value;
        return change;
    };
    const auto with = [](std::optional<QString> fix, std::optional<QString> app, std::optional<QString> key,
                         std::optional<QString> value) {
        Explanation e = preventAnswer(std::move(fix));
        e.preventSettingApp = std::move(app);
        e.preventSettingKey = std::move(key);
        e.preventSettingValue = std::move(value);
        return e;
    };
    const QString app = QStringLiteral("org.example.App"), key = QStringLiteral("KeepLogs"), off = QStringLiteral(" NO ");
    // Four incomplete answers, each with one thing wrong: another fix, no app, no key, no value.
    EXPECT_FALSE(Prevention::settingProposal(with("cap_file_size", app, key, off), service));
    EXPECT_FALSE(Prevention::settingProposal(with("change_setting", std::nullopt, key, off), service));
    EXPECT_FALSE(Prevention::settingProposal(with("change_setting", app, std::nullopt, off), service));
    EXPECT_FALSE(Prevention::settingProposal(with("change_setting", app, key, std::nullopt), service));
    // Returning none is not enough; the service must not even have been asked.
    EXPECT_TRUE(asked.isEmpty());

    const Explanation full = with("change_setting", app, key, off);
    EXPECT_EQ(Prevention::settingProposal(full, service), change);
    EXPECT_EQ(asked, QStringList{QStringLiteral("org.example.App|KeepLogs| NO ")});  // the value as the AI gave it
    // The empty probes do not matter for this fix, because a proposal from the service is what
    // makes it fit.
    EXPECT_TRUE(Prevention::builtInFixFits(probeFile("/home/p/a", 10), full, {}, service));
    // The answer is complete this time, so the result is none only because this service never
    // proposes anything.
    EXPECT_FALSE(Prevention::settingProposal(full, Prevention::noSettingProposals()));
}

TEST(Prevention, ProposedDaysAndTheSectionsButtons)
{
    Explanation old = preventAnswer("clean_old_items");
    old.preventDays = 30;
    EXPECT_EQ(Prevention::proposedDays(old), 30);
    Explanation cap = preventAnswer("cap_file_size");
    cap.preventDays = 30;
    // The number of days belongs to clean_old_items. With any other fix it is ignored, even though
    // the answer carries 30.
    EXPECT_EQ(Prevention::proposedDays(cap), std::nullopt);

    Explanation steps = preventAnswer("none");
    steps.prevent = QStringLiteral("Turn off debug logging in the app's settings.");
    const Explanation noSteps = preventAnswer("none");
    const Prevention::Item item = probeFile("/home/p/server.log", 10);
    const Prevention::Item synthetic{"/home/p/x", "x", 10, false, true};
    const std::optional<QString> tool = QStringLiteral("/usr/local/bin/claude");
    // The section appears when there are steps or a fitting fix, and never for a synthetic item.
    // The button for the tool and the one that copies the prompt both need steps, and they exclude
    // each other: the tool is offered if it was found, the prompt if not. That is why the row with
    // a fix only shows neither, although the tool is there.
    const struct {
        const char* name;
        Prevention::Item item;
        Explanation e;
        bool fits;
        std::optional<QString> tool;
        Prevention::Section section;
    } cases[] = {
        {"steps, no tool", item, steps, false, std::nullopt, {true, false, false, true}},
        {"steps and the tool", item, steps, false, tool, {true, false, true, false}},
        {"steps and a fix", item, steps, true, std::nullopt, {true, true, false, true}},
        {"a fix only", item, noSteps, true, tool, {true, true, false, false}},
        {"nothing", item, noSteps, false, tool, {false, false, false, false}},
        {"synthetic", synthetic, steps, true, tool, {false, false, false, false}},
    };
    // The fields are compared one at a time, so a failure shows which button is wrong.
    for (const auto& c : cases) {
        const Prevention::Section s = Prevention::section(c.item, c.e, c.fits, c.tool);
        EXPECT_EQ(s.shown, c.section.shown) << c.name;
        EXPECT_EQ(s.fixItForMe, c.section.fixItForMe) << c.name;
        EXPECT_EQ(s.claudeCode, c.section.claudeCode) << c.name;
        EXPECT_EQ(s.copyPrompt, c.section.copyPrompt) << c.name;
    }
}

TEST(Prevention, ClaudeCodePathNeedsTheToolChosenAndExecutable)
{
    const QString dir = makeTempDir();
    const QString tool = dir + QStringLiteral("/claude");
    writeFile(tool, "#!/bin/sh\n");
    // Has the same content as the tool above, so only the missing execute permission sets them
    // apart.
    const QString notExecutable = dir + QStringLiteral("/claude-text");
    writeFile(notExecutable, "#!/bin/sh\n");
    ASSERT_TRUE(QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(QFile::setPermissions(notExecutable, QFile::ReadOwner | QFile::WriteOwner));
    using B = AppSettings::Backend;
    // With Cli the tool is offered whether or not a key is set, with Auto only when there is no
    // key, and with Api or Local not at all. The last row refuses three paths under Cli: a file
    // that cannot be executed, a folder and an empty path. A folder normally carries the execute
    // bit too, so testing that bit alone would not be enough.
    const struct {
        B backend;
        bool key;
        QString path;
        bool offered;
    } cases[] = {
        {B::Cli, false, tool, true},      {B::Cli, true, tool, true},      {B::Auto, false, tool, true},
        {B::Auto, true, tool, false},     {B::Api, false, tool, false},    {B::Local, false, tool, false},
        {B::Cli, false, notExecutable, false}, {B::Cli, false, dir, false}, {B::Cli, false, QString(), false},
    };
    for (const auto& c : cases) {
        const auto path = Prevention::claudeCodePath(c.backend, c.key, c.path);
        EXPECT_EQ(path.has_value(), c.offered) << AppSettings::rawValue(c.backend).toStdString() << c.key;
        if (path)
            EXPECT_EQ(*path, c.path);
    }
}

TEST(Prevention, AIPromptLeavesOutEmptyLines)
{
    // The default locale is shared by the whole process and is put back on the last line. The
    // checks between are EXPECTs, which do not return early, so a failure cannot skip that.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const Prevention::Item item = probeFile(home() + QStringLiteral("/logs/server.log"), 60000000);
    Explanation e = preventAnswer("cap_file_size");
    e.whyHere = QStringLiteral("The server writes every request.");
    e.createdBy = QStringLiteral("Example Server");
    e.prevent = QStringLiteral("Lower its log level.");
    const QString tail = QStringLiteral(
        "\n\nPlease find out what writes it and change the setting or config behind it, so it stops growing or coming "
        "back. Tell me what you'll change before you change it, don't delete anything, and tell me how to undo it.");
    // Fixes the order of the lines: path, size, what it is, why it is there, who made it,
    // suggested fix. The name of the built-in fix and the text about deleting are not part of the
    // prompt.
    EXPECT_EQ(Prevention::aiPrompt(item, e),
              QStringLiteral("Something on my computer keeps taking up disk space and I want to stop it from coming "
                             "back.\n\nPath: ") +
                  item.path + QStringLiteral("\nSize: ") + Fmt::bytes(60000000) +
                  QStringLiteral("\nWhat it is: A log the server writes.\nWhy it's there: The server writes every "
                                 "request.\nMade by: Example Server\nSuggested fix: Lower its log level.") +
                  tail);
    // Three ways of having nothing to say: a null string, a cleared string and an optional without
    // a value. Each must remove its whole line, label included.
    e.whyHere = QString();
    e.createdBy.clear();
    e.prevent.reset();
    EXPECT_EQ(Prevention::aiPrompt(item, e),
              QStringLiteral("Something on my computer keeps taking up disk space and I want to stop it from coming "
                             "back.\n\nPath: ") +
                  item.path + QStringLiteral("\nSize: ") + Fmt::bytes(60000000) +
                  QStringLiteral("\nWhat it is: A log the server writes.") + tail);
    QLocale::setDefault(QLocale::system());
}

TEST(OnlineFiles, CloudClientMountsHoldOnlineOnlyFiles)
{
    // Uses the layout of Linux's mountinfo: the fifth field is the mount point, and the file
    // system type follows the lone dash.
    const QByteArray mounts =
        "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
        "40 22 0:50 / /home/p/GDrive rw,nosuid - fuse.rclone gdrive: rw\n"
        "41 22 0:51 / /run/user/1000/gvfs rw,nosuid - fuse.gvfsd-fuse gvfsd-fuse rw\n"
        "42 22 0:52 / /home/p/OneDrive rw - fuse.onedriver onedriver rw\n";
    // GDriveX begins with the same letters as a mount point but is not inside it, so paths have to
    // match by whole folder names. The gvfs mount holds several kinds of connection, so there the
    // folder below it decides: google-drive counts as cloud, sftp does not. The notes file lies on
    // the plain ext4 disk.
    const struct {
        const char* path;
        bool online;
    } cases[] = {
        {"/home/p/GDrive/report.log", true},
        {"/home/p/GDriveX/report.log", false},
        {"/home/p/OneDrive/a/b.txt", true},
        {"/run/user/1000/gvfs/google-drive:host=gmail.com,user=p/x.txt", true},
        {"/run/user/1000/gvfs/sftp:host=server/x.txt", false},
        {"/home/p/notes.txt", false},
    };
    // The table parsed once, for many paths, answers the same.
    const QList<platform::MountEntry> parsed = platform::parseMountInfo(mounts);
    for (const auto& c : cases) {
        EXPECT_EQ(OnlineFiles::onCloudMount(QString::fromUtf8(c.path), mounts), c.online) << c.path;
        EXPECT_EQ(OnlineFiles::onCloudMount(QString::fromUtf8(c.path), parsed), c.online) << c.path;
    }
}
