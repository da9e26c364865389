#include "FakeAdminPrompt.h"
#include "model/scan/Admin.h"
#include "model/scan/AdminElevation.h"
#include "platform/FreedesktopTrash.h"
#include "platform/Trash.h"
#include "platform/TrashRecord.h"
#include "support/TestEnv.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::homeTrash;
using korvane::test::recordFile;
using korvane::test::TrashPaths;
using korvane::test::FakeAdminPrompt;

namespace {

QByteArray readWholeFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool entryExists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

}  // namespace

// Each hostile text must reach the shell as one literal word.
TEST(AdminQuote, EveryCharacterReachesTheShellLiterally)
{
    FakeAdminPrompt elevator;
    const QString texts[] = {
        QStringLiteral("plain"),
        QStringLiteral("it's"),
        QStringLiteral("''"),
        QStringLiteral("say \"hi\""),
        QStringLiteral("back\\slash\\"),
        QStringLiteral("$HOME and $(echo no) and `echo no`"),
        QStringLiteral("line one\nline two"),
        QStringLiteral("semi; rm -rf /nothing & | > <"),
        QStringLiteral("-n"),
        QStringLiteral(""),
    };
    for (const QString& text : texts) {
        const QString out = Admin::run(QStringLiteral("printf '%s' ") + Admin::quote(text));
        EXPECT_EQ(out, text) << text.toStdString();
    }
}

TEST(AdminRun, ReturnsOutputUntrimmed)
{
    FakeAdminPrompt elevator;
    EXPECT_EQ(Admin::run(QStringLiteral("printf ' a\\nb\\n\\n'")), QStringLiteral(" a\nb\n\n"));
}

TEST(AdminRun, DismissedPromptIsCancelledOtherFailuresCarryTheirText)
{
    {
        FakeAdminPrompt dismissed(QStringLiteral("echo 'Error executing command as another user: Request dismissed' >&2; exit 126"));
        try {
            Admin::run(QStringLiteral("touch should-not-run"));
            FAIL() << "no failure";
        } catch (const Admin::Failure& f) {
            EXPECT_TRUE(f.isCancelled());
            EXPECT_EQ(f.description(), QStringLiteral("You cancelled the password prompt."));
        }
    }
    {
        FakeAdminPrompt elevator;
        try {
            Admin::run(QStringLiteral("echo '  it broke  ' >&2; exit 3"));
            FAIL() << "no failure";
        } catch (const Admin::Failure& f) {
            EXPECT_FALSE(f.isCancelled());
            EXPECT_EQ(f.description(), QStringLiteral("it broke"));
        }
    }
    {
        platform::setAdminPromptForTesting({test::makeTempDir() + QStringLiteral("/no-such-prompt")});
        try {
            Admin::run(QStringLiteral("true"));
            FAIL() << "no failure";
        } catch (const Admin::Failure& f) {
            EXPECT_FALSE(f.isCancelled());
            EXPECT_TRUE(f.description().contains(QLatin1String("not installed"))) << f.description().toStdString();
        }
        platform::setAdminPromptForTesting({});
    }
}

TEST(AdminLog, EntriesHaveTheFixedFormAndAppend)
{
    const QDateTime noon(QDate(2025, 6, 1), QTime(12, 0, 0), Qt::UTC);
    EXPECT_EQ(Admin::logEntry({QStringLiteral("a"), QStringLiteral("b")}, noon),
              QByteArray("[2025-06-01 12:00:00 +0000]\na\nb\n\n"));
    // A local time is written in UTC.
    EXPECT_EQ(Admin::logEntry({QStringLiteral("x")}, noon.toOffsetFromUtc(3600)),
              QByteArray("[2025-06-01 12:00:00 +0000]\nx\n\n"));

    const QString path = Admin::logPath();
    EXPECT_EQ(path, test::home() + QStringLiteral("/.local/state/Korvane/admin-scan.log"));
    Admin::log({QStringLiteral("first")});
    Admin::log({QStringLiteral("second"), QStringLiteral("  more")});
    const QString text = QString::fromUtf8(readWholeFile(path));
    const QRegularExpression form(QStringLiteral(
        "^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d \\+0000\\]\nfirst\n\n\\[[^\\]]+\\]\nsecond\n  more\n\n$"));
    EXPECT_TRUE(form.match(text).hasMatch()) << text.toStdString();
}

TEST(AdminTrash, DestinationsAreUniqueWithinOneRun)
{
    const QString files = homeTrash().files;
    EXPECT_EQ(Admin::trashDestination(QStringLiteral("/x/report.pdf"), 1700000000),
              files + QStringLiteral("/report.pdf (1700000000)"));
    EXPECT_EQ(Admin::trashDestination(QStringLiteral("/y/report.pdf"), 1700000000, 1),
              files + QStringLiteral("/report.pdf (1700000000-1)"));
    EXPECT_EQ(Admin::trashDestination(QStringLiteral("/x/folder/"), 5), files + QStringLiteral("/folder (5)"));
}

TEST(AdminTrash, MovesWritesRecordsAndReportsTheOneThatFailed)
{
    FakeAdminPrompt elevator;
    const QString dir = test::makeTempDir();
    const QString first = dir + QStringLiteral("/it's \"odd\" $name");
    const QString missing = dir + QStringLiteral("/missing");
    const QString third = dir + QStringLiteral("/sub/line\nbreak");
    test::writeFile(first, "1");
    test::writeFile(third, "3");

    const auto result = Admin::trash({first, missing, third});
    EXPECT_EQ(result.failed, QStringList{missing});
    EXPECT_TRUE(result.reasons.contains(missing));
    ASSERT_EQ(result.destinations.size(), 2);
    const auto trash = homeTrash();
    for (const QString& source : {first, third}) {
        const QString dest = result.destinations.value(source);
        EXPECT_FALSE(entryExists(source));
        EXPECT_TRUE(entryExists(dest)) << dest.toStdString();
        const auto record = platform::readTrashInfo(recordFile(trash, QFileInfo(dest).fileName()));
        ASSERT_TRUE(record.has_value());
        EXPECT_EQ(record->path, source);
        EXPECT_TRUE(record->deletionDate.has_value());
    }
    // Only the moved items keep a record.
    EXPECT_EQ(QDir(trash.info).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(elevator.callCount(), 1);
}

TEST(AdminTrash, SameNamesInOneRunBothLand)
{
    FakeAdminPrompt elevator;
    const QString a = test::makeTempDir() + QStringLiteral("/report.pdf");
    const QString b = test::makeTempDir() + QStringLiteral("/report.pdf");
    test::writeFile(a, "a");
    test::writeFile(b, "bb");
    const auto result = Admin::trash({a, b});
    EXPECT_TRUE(result.failed.isEmpty());
    ASSERT_EQ(result.destinations.size(), 2);
    EXPECT_NE(result.destinations.value(a), result.destinations.value(b));
    EXPECT_EQ(readWholeFile(result.destinations.value(a)), "a");
    EXPECT_EQ(readWholeFile(result.destinations.value(b)), "bb");
}

// mv -n succeeds without moving when the target exists: such an item must be
// reported as failed, and the existing Trash item left alone.
TEST(AdminTrash, TakenTrashNameIsAFailureNotAMove)
{
    FakeAdminPrompt elevator;
    const QString source = test::makeTempDir() + QStringLiteral("/notes.txt");
    test::writeFile(source, "mine");
    const auto trash = homeTrash();
    QDir().mkpath(trash.files);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (qint64 s = now - 1; s < now + 20; ++s)
        test::writeFile(Admin::trashDestination(source, s), "already there");

    const auto result = Admin::trash({source});
    EXPECT_EQ(result.failed, QStringList{source});
    EXPECT_TRUE(result.destinations.isEmpty());
    EXPECT_EQ(readWholeFile(source), "mine");
    EXPECT_EQ(readWholeFile(Admin::trashDestination(source, now)), "already there");
    EXPECT_TRUE(QDir(trash.info).entryList(QDir::Files).isEmpty());
}

TEST(AdminTrash, CancelledPromptMovesNothingAndLeavesNoRecord)
{
    FakeAdminPrompt dismissed(QStringLiteral("exit 126"));
    const QString source = test::makeTempDir() + QStringLiteral("/keep.txt");
    test::writeFile(source, "k");
    try {
        Admin::trash({source});
        FAIL() << "no failure";
    } catch (const Admin::Failure& f) {
        EXPECT_TRUE(f.isCancelled());
    }
    EXPECT_TRUE(entryExists(source));
    EXPECT_TRUE(QDir(homeTrash().info).entryList(QDir::Files).isEmpty());
}

TEST(AdminPutBack, RestoresAndRemovesTheRecordButNeverReplaces)
{
    FakeAdminPrompt elevator;
    const QString source = test::makeTempDir() + QStringLiteral("/doc's.txt");
    test::writeFile(source, "v1");
    const auto moved = Admin::trash({source});
    const QString inTrash = moved.destinations.value(source);
    ASSERT_FALSE(inTrash.isEmpty());

    // Something new took the old place: the Trash item stays where it is.
    test::writeFile(source, "newer");
    try {
        Admin::putBack(inTrash, source);
        FAIL() << "no failure";
    } catch (const Admin::Failure& f) {
        EXPECT_FALSE(f.isCancelled());
        EXPECT_TRUE(f.description().contains(QLatin1String("already"))) << f.description().toStdString();
    }
    EXPECT_EQ(readWholeFile(source), "newer");
    EXPECT_EQ(readWholeFile(inTrash), "v1");

    QFile::remove(source);
    Admin::putBack(inTrash, source);
    EXPECT_EQ(readWholeFile(source), "v1");
    EXPECT_FALSE(entryExists(inTrash));
    EXPECT_TRUE(QDir(homeTrash().info).entryList(QDir::Files).isEmpty());
}

TEST(AdminDeleteFromTrash, OnlyTopLevelItemsOfThePersonsTrash)
{
    FakeAdminPrompt elevator;
    const auto trash = homeTrash();
    QDir().mkpath(trash.files + QStringLiteral("/folder"));
    const QString other = test::makeTempDir(QStringLiteral("vol")) + QStringLiteral("/.Trash-0/files/x");
    test::writeFile(other, "x");
    test::writeFile(trash.files + QStringLiteral("/folder/inner"), "i");
    const QStringList refused = {
        trash.files + QStringLiteral("/folder/inner"),
        trash.files,
        trash.files + QStringLiteral("/.."),
        trash.files + QStringLiteral("/."),
        trash.files + QStringLiteral("/"),
        other,
        QStringLiteral("relative"),
    };
    Admin::deleteFromTrash(refused);
    EXPECT_EQ(elevator.callCount(), 0);
    EXPECT_TRUE(entryExists(other));
    EXPECT_TRUE(entryExists(trash.files + QStringLiteral("/folder/inner")));

    QDir().mkpath(trash.info);
    test::writeFile(recordFile(trash, QStringLiteral("folder")), "[Trash Info]\nPath=/a/folder\n");
    Admin::deleteFromTrash({trash.files + QStringLiteral("/folder"), trash.files + QStringLiteral("/it's")});
    EXPECT_EQ(elevator.callCount(), 1);
    EXPECT_FALSE(entryExists(trash.files + QStringLiteral("/folder")));
    EXPECT_FALSE(entryExists(recordFile(trash, QStringLiteral("folder"))));
}

// The Trash folder swapped for a link after the check on the person's side
// (here: by the stand-in prompt, just before the command runs) must not let
// the administrator delete elsewhere.
TEST(AdminDeleteFromTrash, LinkSwappedInForTheTrashIsRefused)
{
    const auto trash = homeTrash();
    test::writeFile(trash.files + QStringLiteral("/victim"), "trash copy");
    const QString elsewhere = test::makeTempDir(QStringLiteral("elsewhere"));
    test::writeFile(elsewhere + QStringLiteral("/victim"), "precious");
    FakeAdminPrompt swapping(QStringLiteral("mv '") + trash.files + QStringLiteral("' '") + trash.files
                          + QStringLiteral(".moved' && ln -s '") + elsewhere + QStringLiteral("' '") + trash.files
                          + QStringLiteral("'\nexec \"$@\""));
    EXPECT_THROW(Admin::deleteFromTrash({trash.files + QStringLiteral("/victim")}), Admin::Failure);
    EXPECT_EQ(readWholeFile(elsewhere + QStringLiteral("/victim")), "precious");
}

// The cleaner reaches the runner through its Elevation interface.
TEST(AdminElevationAdapter, CarriesMovesAndTellsCancelApart)
{
    const QString source = test::makeTempDir() + QStringLiteral("/x.log");
    test::writeFile(source, "x");
    Elevation::install(std::make_shared<AdminElevation>());
    {
        FakeAdminPrompt dismissed(QStringLiteral("exit 126"));
        try {
            Elevation::current()->trash({source});
            FAIL();
        } catch (const ElevationFailure& f) {
            EXPECT_TRUE(f.cancelled);
            EXPECT_EQ(f.description(), QStringLiteral("You cancelled the password prompt."));
        }
    }
    {
        FakeAdminPrompt prompt;
        const auto outcome = Elevation::current()->trash({source, source + QStringLiteral(".missing")});
        EXPECT_EQ(outcome.failed, QStringList{source + QStringLiteral(".missing")});
        EXPECT_TRUE(entryExists(outcome.destinations.value(source)));
        Elevation::current()->log({QStringLiteral("via adapter")});
        EXPECT_TRUE(readWholeFile(Admin::logPath()).contains("via adapter"));
    }
    Elevation::install(nullptr);
}

namespace {
// A stand-in prompt whose shell plants a link to `victim` at the target name
// of every move, right before the move runs: the swap between any check and
// the move itself, made at that exact point.
QString plantLinkBeforeEveryMove(const QString& victim)
{
    return QStringLiteral("PKEXEC_UID=$(id -u); export PKEXEC_UID\n"
                          "hooked=$(printf '%s' \"$3\" | sed 's#/bin/mv #plant_link_then_mv #g')\n"
                          "exec /bin/sh -c \"plant_link_then_mv() { for a; do last=\\$a; done; "
                          "ln -s '")
           + victim + QStringLiteral("' \\\"\\$last\\\"; /bin/mv \\\"\\$@\\\"; }; $hooked\"");
}
}  // namespace

// The administrator's move into the Trash treats the Trash name as a plain
// name: a link planted there just before the move sends nothing elsewhere.
TEST(AdminTrash, ALinkPlantedAtTheTrashNameIsNeverFollowed)
{
    const QString victim = test::makeTempDir(QStringLiteral("victim"));
    FakeAdminPrompt elevator(plantLinkBeforeEveryMove(victim));
    const QString source = test::makeTempDir() + QStringLiteral("/system.log");
    test::writeFile(source, "log");

    const auto result = Admin::trash({source});
    EXPECT_EQ(result.failed, QStringList{source});
    EXPECT_TRUE(result.destinations.isEmpty());
    EXPECT_TRUE(QDir(victim).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_EQ(readWholeFile(source), "log");
    EXPECT_TRUE(QDir(homeTrash().info).entryList(QDir::Files).isEmpty());
}

// A history entry is data: the administrator put back checks, before asking
// for the password, that the item lies in the person's Trash and that its
// place is one the administrator may write; and it never follows a link
// planted at that place.
TEST(AdminPutBack, ChecksBothPathsBeforeThePromptAndNeverFollowsALink)
{
    const QString outside = test::makeTempDir(QStringLiteral("outside"));
    test::writeFile(outside + QStringLiteral("/precious"), "keep");
    {
        FakeAdminPrompt elevator;
        const QString source = test::makeTempDir() + QStringLiteral("/x.log");
        test::writeFile(source, "x");
        const QString inTrash = Admin::trash({source}).destinations.value(source);
        ASSERT_FALSE(inTrash.isEmpty());
        const int promptsBefore = elevator.callCount();

        const struct {
            const char* what;
            QString from, to;
        } cases[] = {
            {"a source outside the Trash", outside + QStringLiteral("/precious"), outside + QStringLiteral("/moved")},
            {"a source below the Trash's items", inTrash + QStringLiteral("/../../info/x"), outside + QStringLiteral("/y")},
            // (Folders that don't exist, so that even a faulty build moves nothing there.)
            {"into a system folder", inTrash, QStringLiteral("/etc/korvane-test-absent/planted")},
            {"into the home folder", inTrash, test::home() + QStringLiteral("/.bashrc")},
            {"into another account's keys", inTrash, QStringLiteral("/root/korvane-test-absent/.ssh/authorized_keys")},
            {"a relative place", inTrash, QStringLiteral("relative/x")},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_THROW(Admin::putBack(c.from, c.to), Admin::Failure);
        }
        EXPECT_EQ(elevator.callCount(), promptsBefore);  // refused before any prompt
        EXPECT_EQ(readWholeFile(outside + QStringLiteral("/precious")), "keep");
        EXPECT_TRUE(entryExists(inTrash));
    }
    {
        // A link planted at the place just before the move: the item stays in the Trash.
        const QString victim = test::makeTempDir(QStringLiteral("victim"));
        FakeAdminPrompt plain;
        const QString source = test::makeTempDir() + QStringLiteral("/y.log");
        test::writeFile(source, "y");
        const QString inTrash = Admin::trash({source}).destinations.value(source);
        ASSERT_FALSE(inTrash.isEmpty());
        FakeAdminPrompt hooked(plantLinkBeforeEveryMove(victim));
        EXPECT_THROW(Admin::putBack(inTrash, source), Admin::Failure);
        EXPECT_TRUE(QDir(victim).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
        EXPECT_EQ(readWholeFile(inTrash), "y");
    }
}
