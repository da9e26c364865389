#include "FakeAdminPrompt.h"
#include "model/cleanup/Cleaner.h"
#include "model/scan/Admin.h"
#include "model/scan/AdminElevation.h"
#include "platform/FreedesktopTrash.h"
#include "platform/PermanentDelete.h"
#include "platform/Trash.h"
#include "platform/TrashRecord.h"
#include "support/TestEnv.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

QByteArray bytes(const QString& path)
{
    return path.toUtf8();
}

// Items as a caller lists them without an identity: the person's side takes
// the one found at the name.
QList<Admin::Item> items(const QStringList& paths)
{
    QList<Admin::Item> out;
    for (const QString& p : paths)
        out.append({bytes(p), {}});
    return out;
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

    const auto result = Admin::trash(items({first, missing, third}));
    EXPECT_EQ(result.failed, QList<QByteArray>{bytes(missing)});
    EXPECT_TRUE(result.reasons.contains(bytes(missing)));
    ASSERT_EQ(result.destinations.size(), 2);
    const auto trash = homeTrash();
    for (const QString& source : {first, third}) {
        const QString dest = result.destinations.value(bytes(source));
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
    const auto result = Admin::trash(items({a, b}));
    EXPECT_TRUE(result.failed.isEmpty());
    ASSERT_EQ(result.destinations.size(), 2);
    EXPECT_NE(result.destinations.value(bytes(a)), result.destinations.value(bytes(b)));
    EXPECT_EQ(readWholeFile(result.destinations.value(bytes(a))), "a");
    EXPECT_EQ(readWholeFile(result.destinations.value(bytes(b))), "bb");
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

    const auto result = Admin::trash(items({source}));
    EXPECT_EQ(result.failed, QList<QByteArray>{bytes(source)});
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
        Admin::trash(items({source}));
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
    const auto moved = Admin::trash(items({source}));
    const QString inTrash = moved.destinations.value(bytes(source));
    ASSERT_FALSE(inTrash.isEmpty());

    // Something new took the old place: the Trash item stays where it is.
    test::writeFile(source, "newer");
    try {
        Admin::putBack(bytes(inTrash), bytes(source));
        FAIL() << "no failure";
    } catch (const Admin::Failure& f) {
        EXPECT_FALSE(f.isCancelled());
        EXPECT_TRUE(f.description().contains(QLatin1String("already"))) << f.description().toStdString();
    }
    EXPECT_EQ(readWholeFile(source), "newer");
    EXPECT_EQ(readWholeFile(inTrash), "v1");

    QFile::remove(source);
    Admin::putBack(bytes(inTrash), bytes(source));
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
    Admin::deleteFromTrash(items(refused));
    EXPECT_EQ(elevator.callCount(), 0);
    EXPECT_TRUE(entryExists(other));
    EXPECT_TRUE(entryExists(trash.files + QStringLiteral("/folder/inner")));

    QDir().mkpath(trash.info);
    test::writeFile(recordFile(trash, QStringLiteral("folder")), "[Trash Info]\nPath=/a/folder\n");
    Admin::deleteFromTrash(items({trash.files + QStringLiteral("/folder"), trash.files + QStringLiteral("/it's")}));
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
    EXPECT_THROW(Admin::deleteFromTrash(items({trash.files + QStringLiteral("/victim")})), Admin::Failure);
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
            Elevation::current()->trash(items({source}));
            FAIL();
        } catch (const ElevationFailure& f) {
            EXPECT_TRUE(f.cancelled);
            EXPECT_EQ(f.description(), QStringLiteral("You cancelled the password prompt."));
        }
    }
    {
        FakeAdminPrompt prompt;
        const auto outcome = Elevation::current()->trash(items({source, source + QStringLiteral(".missing")}));
        EXPECT_EQ(outcome.failed, QList<QByteArray>{bytes(source + QStringLiteral(".missing"))});
        EXPECT_TRUE(entryExists(outcome.destinations.value(bytes(source))));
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

    const auto result = Admin::trash(items({source}));
    EXPECT_EQ(result.failed, QList<QByteArray>{bytes(source)});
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
        const QString inTrash = Admin::trash(items({source})).destinations.value(bytes(source));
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
            // The system reads a name up to a NUL: the place would be cut short.
            {"a place with a NUL byte", inTrash, outside + QChar(0) + QStringLiteral("/sub/landed")},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_THROW(Admin::putBack(bytes(c.from), bytes(c.to)), Admin::Failure);
        }
        EXPECT_EQ(elevator.callCount(), promptsBefore);  // refused before any prompt
        EXPECT_EQ(readWholeFile(outside + QStringLiteral("/precious")), "keep");
        EXPECT_FALSE(entryExists(outside + QStringLiteral("/landed")));
        EXPECT_TRUE(entryExists(inTrash));
    }
    {
        // A link planted at the place just before the move: the item stays in the Trash.
        const QString victim = test::makeTempDir(QStringLiteral("victim"));
        FakeAdminPrompt plain;
        const QString source = test::makeTempDir() + QStringLiteral("/y.log");
        test::writeFile(source, "y");
        const QString inTrash = Admin::trash(items({source})).destinations.value(bytes(source));
        ASSERT_FALSE(inTrash.isEmpty());
        FakeAdminPrompt hooked(plantLinkBeforeEveryMove(victim));
        EXPECT_THROW(Admin::putBack(bytes(inTrash), bytes(source)), Admin::Failure);
        EXPECT_TRUE(QDir(victim).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
        EXPECT_EQ(readWholeFile(inTrash), "y");
    }
}

namespace {
QByteArray adminTestRead(const QByteArray& path)
{
    QFile f(QString::fromUtf8(path));  // only for names that are UTF-8
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool adminTestExists(const QByteArray& path)
{
    return platform::existsNoFollow(path.toStdString());
}
}  // namespace

// A Trash item whose name is not UTF-8 and that the person's own deletion
// can't remove goes to the administrator by its exact bytes: its look-alike
// neighbour (the name its text would encode back to) and that neighbour's
// record are never touched.
TEST(AdminDeleteFromTrash, ResistingItemGoesByItsExactBytesNeverItsNeighbour)
{
    const auto trash = homeTrash();
    const QByteArray files = QFile::encodeName(trash.files);
    const QByteArray odd = files + "/IMG_\xe9";
    const QByteArray neighbour = files + "/IMG_\xef\xbf\xbd";
    QDir().mkpath(trash.files);
    QDir().mkpath(trash.info);
    ASSERT_EQ(::mkdir(odd.constData(), 0755), 0);
    // A folder inside that the person's own deletion can't remove (the
    // immutable attribute stands in for a folder of another account).
    const QByteArray inner = odd + "/root-owned";
    ASSERT_EQ(::mkdir(inner.constData(), 0755), 0);
    const int keptFd = ::open((inner + "/kept").constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(keptFd, 0);
    ::close(keptFd);
    // chattr is handed the bytes through a shell word, never text.
    const QString chattrInner = QStringLiteral("/usr/bin/chattr %1 -- \"$(printf '") + Admin::octalEscapes(inner)
                                + QStringLiteral("')\"");
    if (QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), chattrInner.arg(QStringLiteral("+i"))}) != 0)
        GTEST_SKIP() << "setting the immutable attribute needs the administrator and a file system that keeps it";
    test::writeFile(QString::fromUtf8(neighbour), "another item");
    const QByteArray oddRecord = QFile::encodeName(trash.info) + "/IMG_\xe9.trashinfo";
    const QByteArray neighbourRecord = QFile::encodeName(trash.info) + "/IMG_\xef\xbf\xbd.trashinfo";
    for (const QByteArray& r : {oddRecord, neighbourRecord}) {
        const int fd = ::open(r.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "[Trash Info]\n", 13), 13);
        ::close(fd);
    }

    FakeAdminPrompt elevator;
    Elevation::install(std::make_shared<AdminElevation>());
    Cleaner::deleteFromTrash(QList<Cleaner::CleanTarget>{{odd, {}}}, {});
    Elevation::install(nullptr);

    EXPECT_EQ(elevator.callCount(), 1);
    EXPECT_EQ(adminTestRead(neighbour), "another item");
    EXPECT_TRUE(adminTestExists(neighbourRecord));
    EXPECT_FALSE(adminTestExists(odd));
    EXPECT_FALSE(adminTestExists(oddRecord));
    if (adminTestExists(inner))
        QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), chattrInner.arg(QStringLiteral("-i"))});
}

// Hostile names reach the administrator as their bytes: each is deleted,
// and its look-alikes stay.
TEST(AdminDeleteFromTrash, EveryNameIsCarriedExactly)
{
    FakeAdminPrompt elevator;
    const auto trash = homeTrash();
    QDir().mkpath(trash.files);
    const QByteArray files = QFile::encodeName(trash.files);
    const struct {
        QByteArray name, lookAlike;
    } cases[] = {
        {"caf\xe9", "caf\xef\xbf\xbd"},
        {"ends with newline\n", "ends with newline"},
        {"quote ' and \\ and %d %s", "quote ' and \\ and  "},
        {"$(touch nope) `x` *", "$(touch nope) `x` ?"},
        {"-rf", "rf"},
        {" lead", "lead"},
    };
    QList<Admin::Item> chosen;
    for (const auto& c : cases) {
        for (const QByteArray& n : {c.name, c.lookAlike}) {
            const int fd = ::open((files + '/' + n).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            ASSERT_GE(fd, 0) << n.toStdString();
            ::close(fd);
        }
        chosen.append({files + '/' + c.name, {}});
    }
    EXPECT_TRUE(Admin::deleteFromTrash(chosen).isEmpty());
    EXPECT_EQ(elevator.callCount(), 1);
    for (const auto& c : cases) {
        EXPECT_FALSE(adminTestExists(files + '/' + c.name)) << c.name.toStdString();
        EXPECT_TRUE(adminTestExists(files + '/' + c.lookAlike)) << c.lookAlike.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(QDir::currentPath() + QStringLiteral("/nope")));
}

// Every administrator route acts only on the entry that was listed: one put
// in its place since (same name, another device and inode) is left alone.
TEST(AdminRoutes, AnItemReplacedSinceItWasListedIsLeftAlone)
{
    FakeAdminPrompt elevator;
    const auto trash = homeTrash();
    const auto identityOf = [](const QString& path) {
        struct stat st {};
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
        return platform::ItemIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino)};
    };
    // Deleting for good.
    const QString item = trash.files + QStringLiteral("/listed");
    test::writeFile(item, "listed");
    const platform::ItemIdentity listed = identityOf(item);
    const QString aside = trash.files + QStringLiteral("/aside");
    ASSERT_TRUE(QFile::rename(item, aside));  // keeps the listed inode in use
    test::writeFile(item, "replaced");
    const QStringList why = Admin::deleteFromTrash({{bytes(item), listed}});
    EXPECT_EQ(why.size(), 1);
    EXPECT_TRUE(why.value(0).contains(QLatin1String("changed after it was listed"))) << why.value(0).toStdString();
    EXPECT_EQ(readWholeFile(item), "replaced");

    // Moving to the Trash.
    const QString source = test::makeTempDir() + QStringLiteral("/system.log");
    test::writeFile(source, "old");
    const platform::ItemIdentity seen = identityOf(source);
    ASSERT_TRUE(QFile::rename(source, source + QStringLiteral(".kept")));
    test::writeFile(source, "new");
    const auto moved = Admin::trash({{bytes(source), seen}});
    EXPECT_EQ(moved.failed, QList<QByteArray>{bytes(source)});
    EXPECT_EQ(readWholeFile(source), "new");

    // Putting back: the Trash item swapped just before the administrator runs.
    const QString back = test::makeTempDir() + QStringLiteral("/doc.txt");
    test::writeFile(back, "mine");
    const QString inTrash = Admin::trash(items({back})).destinations.value(bytes(back));
    ASSERT_FALSE(inTrash.isEmpty());
    FakeAdminPrompt swapping(QStringLiteral("mv '") + inTrash + QStringLiteral("' '") + inTrash
                             + QStringLiteral(".was' && echo planted > '") + inTrash
                             + QStringLiteral("'\nPKEXEC_UID=$(id -u) exec \"$@\""));
    EXPECT_THROW(Admin::putBack(bytes(inTrash), bytes(back)), Admin::Failure);
    EXPECT_FALSE(entryExists(back));
    EXPECT_EQ(readWholeFile(inTrash), "planted\n");
}

// A name that is not UTF-8 is refused by the routes whose checks read it as
// text, with a sentence, and nothing is asked of the administrator.
TEST(AdminRoutes, ANameThatIsNotUtf8IsRefusedWithASentence)
{
    FakeAdminPrompt elevator;
    const QByteArray dir = QFile::encodeName(test::makeTempDir());
    const QByteArray odd = dir + "/caf\xe9.log";
    const int fd = ::open(odd.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const auto result = Admin::trash({{odd, {}}});
    EXPECT_EQ(result.failed, QList<QByteArray>{odd});
    EXPECT_TRUE(result.reasons.value(odd).contains(QLatin1String("can't be handed exactly")));
    EXPECT_THROW(Admin::putBack(QFile::encodeName(homeTrash().files) + "/caf\xe9.log", odd), Admin::Failure);
    EXPECT_EQ(elevator.callCount(), 0);
    EXPECT_TRUE(adminTestExists(odd));

    // A former place whose folder is reached through a link to a folder
    // named in bytes text can't keep: read as text, its real path would
    // name the look-alike folder beside it.
    const QString back = test::makeTempDir() + QStringLiteral("/doc.txt");
    test::writeFile(back, "mine");
    const QString inTrash = Admin::trash(items({back})).destinations.value(bytes(back));
    ASSERT_FALSE(inTrash.isEmpty());
    const QByteArray realDir = dir + "/dir\xe9";
    const QByteArray lookAlike = dir + "/dir\xef\xbf\xbd";
    ASSERT_EQ(::mkdir(realDir.constData(), 0700), 0);
    ASSERT_EQ(::mkdir(lookAlike.constData(), 0700), 0);
    ASSERT_EQ(::symlink(realDir.constData(), (dir + "/via").constData()), 0);
    const int prompts = elevator.callCount();
    try {
        Admin::putBack(bytes(inTrash), dir + "/via/doc.txt");
        ADD_FAILURE() << "put back through a folder whose real name isn't UTF-8";
    } catch (const Admin::Failure& f) {
        EXPECT_TRUE(f.description().contains(QLatin1String("can't be handed exactly"))) << f.description().toStdString();
    }
    EXPECT_EQ(elevator.callCount(), prompts);
    EXPECT_FALSE(adminTestExists(lookAlike + "/doc.txt"));
    EXPECT_FALSE(adminTestExists(realDir + "/doc.txt"));
    EXPECT_EQ(readWholeFile(inTrash), "mine");
}
