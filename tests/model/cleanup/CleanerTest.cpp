// The cleaner against a test Trash, stand-in tool scripts and a fake
// administrator runner.
#include "model/cleanup/Cleaner.h"
#include "model/cleanup/Elevation.h"
#include "platform/Trash.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvane;

namespace {
// Runs the cleaner's actions on real files in a test home folder and checks the returned Trash
// paths, the errors and what is left on disk. The fixture points SHELL at a fake shell that finds
// just the scripts written by tool(), and installs a FakeElevation that records what would be done
// as administrator. A test sets up files and tools, calls Cleaner, then reads the recorded calls.
// The environment, the runner and the tool places belong to the whole process, so SetUp must run
// before a test changes them and TearDown resets them afterwards.
QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void writeScript(const QString& path, const QString& body)
{
    test::writeFile(path, (QStringLiteral("#!/bin/sh\n") + body).toUtf8());
    // Without the execute bits the script could not be started, and a test would see a missing
    // tool in place of the exit status it asked for.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}

// Stands in for the administrator runner and touches nothing on disk. The flags choose the
// outcome: cancel affects both operations, failMoves just trash(), and failure just
// deleteFromTrash().
class FakeElevation : public Elevation {
public:
    // Paths the runner was asked to handle. trashed also holds items whose move was reported as
    // failed.
    QStringList trashed, deleted;
    QList<QStringList> logs;
    bool cancel = false;
    bool failMoves = false;
    QString failure;
    // Keeps the whole items, so that a test can compare the device and inode handed over and not
    // just the path.
    QList<Item> deletedItems;
    TrashOutcome trash(const QList<Item>& items) override
    {
        // Comes before anything is recorded, so a cancelled request leaves trashed as it was.
        if (cancel)
            throw ElevationFailure::cancel();
        TrashOutcome out;
        for (const Item& item : items) {
            const QString p = QString::fromUtf8(item.path);
            trashed << p;
            // An item ends up either in failed or in destinations, under the same path it came in
            // with.
            if (failMoves)
                out.failed << item.path;
            else
                out.destinations.insert(item.path, QStringLiteral("/root/.Trash/") + QFileInfo(p).fileName());
        }
        return out;
    }
    QStringList deleteFromTrash(const QList<Item>& items) override
    {
        if (cancel)
            throw ElevationFailure::cancel();
        // Throws before recording, so deleted lists just the requests that succeeded.
        if (!failure.isEmpty())
            throw ElevationFailure::failed(failure);
        for (const Item& item : items)
            deleted << QString::fromUtf8(item.path);
        deletedItems += items;
        return {};
    }
    // One entry for each call, so the size of logs counts reports and not lines.
    void log(const QStringList& lines) override { logs << lines; }
};

class CleanerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tools = test::makeTempDir(QStringLiteral("tools"));
        // A stand-in login shell: takes "-ilc" and a command, and runs the
        // command with only the stand-in tools on its PATH.
        shell = tools + QStringLiteral("/fakeshell");
        // Any first argument but -ilc ends with status 99, which shows a wrong way of calling the
        // shell. PATH is replaced and not extended, so a real npm or yarn on the machine cannot be
        // picked up.
        writeScript(shell, QStringLiteral("[ \"$1\" = -ilc ] || exit 99\nPATH='%1/bin'\nexport PATH\neval \"$2\"\n").arg(tools));
        qputenv("SHELL", shell.toUtf8());
        // CI machines export CI themselves; the checks below must see only
        // what the cleaner sets.
        savedCI = qgetenv("CI");
        qunsetenv("CI");
        qunsetenv("COREPACK_ENABLE_DOWNLOAD_PROMPT");
        // Kept in the fixture as well as installed, so a test can change the flags between calls
        // and read the records afterwards.
        elevation = std::make_shared<FakeElevation>();
        Elevation::install(elevation);
        // Read before a test can replace the places, as TearDown puts this value back.
        savedPlaces = Cleaner::toolPlaces();
        trashFiles = platform::homeTrashDir() + QStringLiteral("/files");
    }
    void TearDown() override
    {
        Elevation::install(nullptr);
        Cleaner::setToolPlaces(savedPlaces);
        qunsetenv("SHELL");
        // A null value means CI was not set before the test, and then it has to stay unset.
        if (!savedCI.isNull())
            qputenv("CI", savedCI);
    }
    // A stand-in tool that records its arguments and environment, writes
    // `err` to standard error and exits with `status`.
    void tool(const QString& name, int status, const QString& err = {})
    {
        // Appends one line per run, with the fields parted by bars. The two Homebrew variables are
        // written side by side, so BREW=11 means both are 1. The error text sits inside single
        // quotes and must not contain one. Calling this again for the same name replaces the
        // script but keeps the earlier lines in the calls file.
        writeScript(tools + QStringLiteral("/bin/") + name,
                    QStringLiteral("echo \"$*|CI=$CI|PROMPT=$COREPACK_ENABLE_DOWNLOAD_PROMPT|BREW=$HOMEBREW_NO_AUTO_UPDATE$HOMEBREW_NO_ENV_HINTS|PATH=$PATH\" >> '%1/calls'\n"
                                   "printf '%s' '%2' >&2\nexit %3\n")
                        .arg(tools, err, QString::number(status)));
    }
    QString calls() const { return readAll(tools + QStringLiteral("/calls")); }
    // Gives the folder one file, so that a test can tell whether the contents were moved, and
    // returns its full path. Calling it again fills an emptied folder.
    QString folderAtHome(const QString& rel)
    {
        const QString p = test::home() + QLatin1Char('/') + rel;
        test::writeFile(p + QStringLiteral("/content.bin"), "data");
        return p;
    }

    QString tools, shell, trashFiles;
    std::shared_ptr<FakeElevation> elevation;
    Cleaner::ToolPlaces savedPlaces;
    QByteArray savedCI;
};
}  // namespace

TEST_F(CleanerTest, ShellToolsAndTheirFallbacks)
{
    const QString npm = folderAtHome(QStringLiteral(".npm/_cacache"));
    tool(QStringLiteral("npm"), 0);
    // An empty result means that nothing went to the Trash.
    EXPECT_TRUE(Cleaner::perform(CleanAction::NpmCache, npm).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(npm + QStringLiteral("/content.bin")));  // the tool decides what goes
    // SetUp removed both variables, so CI=1 and PROMPT=0 must come from the cleaner. Just the
    // start is compared, because PATH follows.
    EXPECT_TRUE(calls().startsWith(QStringLiteral("cache clean --force|CI=1|PROMPT=0|")));

    // A failing npx clean-up falls back to the Trash; a failing cache clean does not.
    const QString npx = folderAtHome(QStringLiteral(".npm/_npx"));
    // Replaces the working npm, so both clean-ups below meet the same failure and differ only in
    // what they do about it.
    tool(QStringLiteral("npm"), 1, QStringLiteral("boom"));
    const QStringList moved = Cleaner::perform(CleanAction::NpxCache, npx);
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved[0], trashFiles + QStringLiteral("/_npx"));
    EXPECT_FALSE(QFileInfo::exists(npx));
    try {
        Cleaner::perform(CleanAction::NpmCache, npm);
        // Reached when nothing was thrown. FAIL() records a failure and returns, so the handler
        // below does not swallow it.
        FAIL() << "expected the tool's error";
    } catch (const CleanError& e) {
        EXPECT_EQ(e.kind(), CleanError::Kind::Tool);
        EXPECT_EQ(e.description(), QStringLiteral("boom"));
    }
    EXPECT_TRUE(QFileInfo::exists(npm));

    // No pnpm at all: the folder goes to the Trash.
    const QString pnpm = folderAtHome(QStringLiteral(".pnpm-store"));
    EXPECT_EQ(Cleaner::perform(CleanAction::PnpmPrune, pnpm), QStringList{trashFiles + QStringLiteral("/.pnpm-store")});
}

TEST_F(CleanerTest, ToolErrorsAreCutAndNamed)
{
    const QString yarn = folderAtHome(QStringLiteral(".cache/yarn"));
    QString noise;
    // QString::arg reads "%11" as a two-digit marker, so a round adds nine characters: the digit,
    // then 23456789. A hundred rounds make 900, well past the 400 that are kept.
    for (int i = 0; i < 100; ++i)
        noise += QStringLiteral("%1123456789").arg(i % 10);
    tool(QStringLiteral("yarn"), 1, QStringLiteral("   ") + noise + QStringLiteral("\n"));
    try {
        Cleaner::perform(CleanAction::YarnCache, yarn);
        FAIL();
    } catch (const CleanError& e) {
        // Blanks at the ends go first and the cut comes after: counting the three leading spaces
        // would leave 397 characters of the noise.
        EXPECT_EQ(e.description(), noise.left(400));
    }
    tool(QStringLiteral("yarn"), 127);
    try {
        Cleaner::perform(CleanAction::YarnCache, yarn);
        FAIL();
    } catch (const CleanError& e) {
        // With nothing on standard error the message is built from the shell's file name and the
        // exit status.
        EXPECT_EQ(e.description(), QStringLiteral("fakeshell failed (exit 127)."));
    }
    // Neither failure may fall back to the Trash, unlike a missing pnpm.
    EXPECT_TRUE(QFileInfo::exists(yarn));
}

TEST_F(CleanerTest, HomebrewRunsOrEmptiesTheFolder)
{
    const QString cache = folderAtHome(QStringLiteral("Library/Caches/Homebrew"));
    tool(QStringLiteral("brew"), 0);
    // The first brew place does not exist, so the cleaner has to go on to the second one.
    Cleaner::setToolPlaces({QStringLiteral("/nonexistent/xcrun"),
                            {tools + QStringLiteral("/missing/brew"), tools + QStringLiteral("/bin/brew")}});
    EXPECT_TRUE(Cleaner::perform(CleanAction::Homebrew, cache).isEmpty());
    const QString call = calls();
    // CI and PROMPT stay empty, unlike in the npm call. The colon at the end shows that more of
    // PATH follows the fixed folders.
    EXPECT_TRUE(call.startsWith(QStringLiteral("cleanup --prune=all|CI=|PROMPT=|BREW=11|PATH=/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:")))
        << call.toStdString();

    // Without brew the folder is emptied through the Trash, and stays.
    Cleaner::setToolPlaces({QStringLiteral("/nonexistent/xcrun"), {tools + QStringLiteral("/missing/brew")}});
    const QStringList moved = Cleaner::perform(CleanAction::Homebrew, cache);
    ASSERT_EQ(moved.size(), 1);
    // The contents arrive inside one folder in the Trash, so the returned path names that folder
    // and not the file.
    EXPECT_TRUE(QFileInfo::exists(moved[0] + QStringLiteral("/content.bin")));
    EXPECT_TRUE(QDir(cache).isEmpty());

    // That fallback is refused on a protected place.
    try {
        // The missing brew must not become a way round the check on important folders: emptying
        // this one would take the caches of every app.
        Cleaner::perform(CleanAction::Homebrew, test::home() + QStringLiteral("/Library/Caches"));
        FAIL();
    } catch (const CleanError& e) {
        EXPECT_EQ(e.kind(), CleanError::Kind::Blocked);
        EXPECT_EQ(e.description(), QStringLiteral("“~/Library/Caches” is an important system or personal folder."));
    }
}

TEST_F(CleanerTest, EmptyApplicationPathAddsNoEmptyEntry)
{
    const QByteArray saved = qgetenv("PATH");
    // Empty but set, which differs from unset. brew is still found, since its place is a full
    // path.
    qputenv("PATH", "");
    tool(QStringLiteral("brew"), 0);
    Cleaner::setToolPlaces({QStringLiteral("/nonexistent/xcrun"), {tools + QStringLiteral("/bin/brew")}});
    Cleaner::perform(CleanAction::Homebrew, folderAtHome(QStringLiteral("Library/Caches/Homebrew")));
    qputenv("PATH", saved);
    // A colon at the end would add an empty entry, which a shell takes as the current folder, so
    // programs there could be run by name. The line break written by echo is trimmed first.
    EXPECT_TRUE(calls().trimmed().endsWith(QStringLiteral("|PATH=/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin")))
        << calls().toStdString();
}

TEST_F(CleanerTest, MissingSimulatorToolIsReported)
{
    // No script is written at this place, so the tool is missing. Its file name is what the
    // message shows.
    Cleaner::setToolPlaces({tools + QStringLiteral("/xcrun"), {}});
    try {
        Cleaner::perform(CleanAction::Simulators, QStringLiteral("/ignored"));
        FAIL();
    } catch (const CleanError& e) {
        EXPECT_EQ(e.description(), QStringLiteral("xcrun isn't installed on this computer."));
    }
    // The action None does nothing and raises no error, even for the home folder itself.
    EXPECT_TRUE(Cleaner::perform(CleanAction::None, test::home()).isEmpty());
}

TEST_F(CleanerTest, TrashMovesIntoTheTestTrash)
{
    // The space and the percent sign must be escaped in the Trash record but kept as they are in
    // the file name.
    const QString file = test::home() + QStringLiteral("/Documents/report 100%.pdf");
    test::writeFile(file, "v1");
    const QStringList first = Cleaner::perform(CleanAction::Trash, file);
    ASSERT_EQ(first, QStringList{trashFiles + QStringLiteral("/report 100%.pdf")});
    const QString info = readAll(platform::homeTrashDir() + QStringLiteral("/info/report 100%.pdf.trashinfo"));
    // The name is recorded as report%20100%25.pdf, while the slashes stay plain. The date depends
    // on the moment of the run, so the comparison stops before its value.
    EXPECT_TRUE(info.startsWith(QStringLiteral("[Trash Info]\nPath=") + QString::fromLatin1(QUrl::toPercentEncoding(file, "/"))
                                + QStringLiteral("\nDeletionDate=")))
        << info.toStdString();
    test::writeFile(file, "v2");
    const QStringList second = Cleaner::perform(CleanAction::Trash, file);
    // The first name is taken, so a number goes in before the extension: "report 100%.pdf" becomes
    // "report 100% 2.pdf".
    ASSERT_EQ(second, QStringList{trashFiles + QStringLiteral("/report 100% 2.pdf")});
    EXPECT_EQ(readAll(first[0]), QStringLiteral("v1"));  // nothing replaced
    EXPECT_EQ(readAll(second[0]), QStringLiteral("v2"));

    try {
        Cleaner::perform(CleanAction::Trash, test::home() + QStringLiteral("/Documents"));
        FAIL();
    } catch (const CleanError& e) {
        EXPECT_EQ(e.kind(), CleanError::Kind::Blocked);
    }
    EXPECT_TRUE(QFileInfo::exists(test::home() + QStringLiteral("/Documents")));
    try {
        // A path that does not exist is a file system error, not a refusal.
        Cleaner::perform(CleanAction::Trash, test::home() + QStringLiteral("/gone"));
        FAIL();
    } catch (const CleanError& e) {
        EXPECT_EQ(e.kind(), CleanError::Kind::FileSystem);
    }
}

TEST_F(CleanerTest, TrashContentsKeepsAnEmptyFolderWithItsMode)
{
    const QString folder = folderAtHome(QStringLiteral("Library/Developer/Xcode/DerivedData"));
    // Tighter than the usual mode for a new folder, so a folder made again without copying the
    // mode would be noticed.
    ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0700), 0);
    const QStringList moved = Cleaner::perform(CleanAction::TrashContents, folder);
    ASSERT_EQ(moved.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(moved[0] + QStringLiteral("/content.bin")));
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask drops the file type bits, which st_mode holds beside the permissions.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_TRUE(QDir(folder).isEmpty());
}

// Emptying something that is not a folder moves it to the Trash as itself:
// nothing is made in its place (a file directly in the caches, a link there).
TEST_F(CleanerTest, TrashContentsOfAFileOrLinkLeavesNothingBehind)
{
    struct Case {
        const char* name;
        bool link;
    };
    for (const Case& c : {Case{"cache.db", false}, Case{"cache-link", true}}) {
        SCOPED_TRACE(c.name);
        const QString place = test::home() + QStringLiteral("/Library/Caches/") + QLatin1String(c.name);
        const QString target = test::home() + QStringLiteral("/Documents/kept.txt");
        test::writeFile(target, "kept");
        if (c.link)
            ASSERT_EQ(symlink(QFile::encodeName(target).constData(), QFile::encodeName(place).constData()), 0);
        else
            test::writeFile(place, "cached");
        const QStringList moved = Cleaner::perform(CleanAction::TrashContents, place);
        ASSERT_EQ(moved.size(), 1);
        struct stat st {};
        // lstat looks at the entry itself and does not follow links, so any leftover, even a link,
        // would make it succeed.
        EXPECT_NE(lstat(QFile::encodeName(place).constData(), &st), 0) << "something was made in its place";
        ASSERT_EQ(lstat(QFile::encodeName(moved[0]).constData(), &st), 0);
        // The link itself must be moved. Following it would put a regular file in the Trash and
        // take the document from its place.
        EXPECT_EQ(c.link ? S_ISLNK(st.st_mode) : S_ISREG(st.st_mode), true);
        EXPECT_EQ(readAll(target), QStringLiteral("kept"));  // a link's target is untouched
    }
}

TEST_F(CleanerTest, AdministratorPathGoesThroughTheRunner)
{
    const QString place = QStringLiteral("/Library/Caches/com.example");
    // The destination is made up by the fake from the last part of the path.
    EXPECT_EQ(Cleaner::perform(CleanAction::AdminTrash, place), QStringList{QStringLiteral("/root/.Trash/com.example")});
    EXPECT_EQ(elevation->trashed, QStringList{place});

    elevation->failMoves = true;
    try {
        Cleaner::perform(CleanAction::AdminTrash, place);
        FAIL();
    } catch (const CleanError& e) {
        // The runner returns normally here and merely lists the item as failed; the cleaner has to
        // turn that into an error.
        EXPECT_EQ(e.description(), QStringLiteral("The system couldn't move it."));
    }
    // failMoves is still set, but the fake looks at cancel first.
    elevation->cancel = true;
    try {
        Cleaner::perform(CleanAction::AdminTrash, place);
        FAIL();
    } catch (const CleanError& e) {
        EXPECT_EQ(e.kind(), CleanError::Kind::AdminCancelled);
        EXPECT_EQ(e.description(), QStringLiteral("You cancelled the password prompt."));
    }
    try {
        // cancel is still set, so a request that reached the runner would give the message about
        // the password prompt instead of this one.
        Cleaner::perform(CleanAction::AdminTrash, test::home() + QStringLiteral("/x"));
        FAIL();
    } catch (const CleanError& e) {
        EXPECT_EQ(e.description(), QStringLiteral("This is in your home folder, so no password is needed."));
    }
    // Two are the successful move and the failed one. The cancelled request threw before it was
    // recorded.
    EXPECT_EQ(elevation->trashed.size(), 2);  // refused places never reach the runner

    Elevation::install(nullptr);  // the stand-in: no administrator rights in this build
    try {
        Cleaner::perform(CleanAction::AdminTrash, place);
        FAIL();
    } catch (const CleanError& e) {
        // The kind sets this apart from a cancelled prompt. The wording is left open, but there
        // must be some.
        EXPECT_EQ(e.kind(), CleanError::Kind::AdminFailed);
        EXPECT_FALSE(e.description().isEmpty());
    }
}

TEST_F(CleanerTest, DeleteFromTrashCountsEntriesAcrossItems)
{
    test::writeFile(trashFiles + QStringLiteral("/a.txt"), "a");
    for (int i = 0; i < 600; ++i)
        test::writeFile(trashFiles + QStringLiteral("/folder/f%1").arg(i), "x");
    test::writeFile(trashFiles + QStringLiteral("/.hidden"), "h");
    test::writeFile(platform::homeTrashDir() + QStringLiteral("/info/a.txt.trashinfo"), "[Trash Info]\n");
    std::vector<int64_t> reports;
    Cleaner::deleteFromTrash({trashFiles + QStringLiteral("/a.txt"), trashFiles + QStringLiteral("/folder"),
                              trashFiles + QStringLiteral("/.hidden")},
                             [&reports](int64_t n) { reports.push_back(n); });
    // One count runs through the three items, reported at multiples of 250 and at the end of an
    // item. a.txt makes 1; the folder passes 250 and 500 and ends at 602, being 1 + 600 files +
    // the folder itself; .hidden makes 603.
    EXPECT_EQ(reports, (std::vector<int64_t>{1, 250, 500, 602, 603}));
    EXPECT_TRUE(QDir(trashFiles).isEmpty());
    // The record must go with its item, or the Trash would keep an entry for a file that is gone.
    EXPECT_FALSE(QFileInfo::exists(platform::homeTrashDir() + QStringLiteral("/info/a.txt.trashinfo")));
    // The person's own deletion managed everything, so neither the runner nor the log may be used.
    EXPECT_TRUE(elevation->deleted.isEmpty());
    EXPECT_TRUE(elevation->logs.isEmpty());
}

namespace {
// A folder whose contents no one may remove (the immutable attribute, which
// only the administrator sets or clears); false where the file system or
// the account can't. undo() clears it again.
struct UndeletableFolder {
    QString folder;
    bool made = false;
    explicit UndeletableFolder(const QString& f) : folder(f)
    {
        // Has to come before the attribute is set, since an immutable folder takes no new entries.
        test::writeFile(folder + QStringLiteral("/kept"), "k");
        // execute() gives a negative number when the program cannot be started, so a machine
        // without chattr also ends up with false.
        made = QProcess::execute(QStringLiteral("/usr/bin/chattr"), {QStringLiteral("+i"), folder}) == 0;
    }
    // Runs on a failed assertion too, as that returns from the test; otherwise the folder would
    // stay undeletable for later clean-up.
    ~UndeletableFolder() { undo(); }
    void undo()
    {
        if (made)
            QProcess::execute(QStringLiteral("/usr/bin/chattr"), {QStringLiteral("-i"), folder});
        // Makes a second call do nothing, such as the destructor's after an explicit undo().
        made = false;
    }
};
}  // namespace

TEST_F(CleanerTest, ResistingItemsGoToTheRunnerAndTheLog)
{
    // Neither the person nor (while the attribute holds) root can delete it.
    const QString stuck = trashFiles + QStringLiteral("/stuck");
    UndeletableFolder locked(stuck + QStringLiteral("/locked"));
    if (!locked.made)
        GTEST_SKIP() << "setting the immutable attribute needs the administrator and a file system that keeps it";
    test::writeFile(trashFiles + QStringLiteral("/fine"), "f");

    elevation->cancel = true;
    try {
        Cleaner::deleteFromTrash({trashFiles + QStringLiteral("/fine"), stuck});
        FAIL();
    } catch (const CleanError& e) {
        EXPECT_EQ(e.kind(), CleanError::Kind::AdminCancelled);
    }
    // The person's own deletion goes first, so what it could remove is gone even though the prompt
    // was then cancelled.
    EXPECT_FALSE(QFileInfo::exists(trashFiles + QStringLiteral("/fine")));
    // Cancelling is the person's choice and reaches them as an error, so it is not logged.
    EXPECT_TRUE(elevation->logs.isEmpty());

    elevation->cancel = false;
    elevation->failure = QStringLiteral("It didn't work.");
    // A runner that fails, unlike one that is cancelled, does not throw out of deleteFromTrash;
    // the log is where it shows.
    Cleaner::deleteFromTrash({stuck});
    ASSERT_EQ(elevation->logs.size(), 1);
    const QStringList log = elevation->logs[0];
    // A heading, the reason the person's own deletion failed, and the reason the administrator's
    // failed.
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log[0], QStringLiteral("Deleting from the Trash"));
    // The rest of the line is the system's own wording and is not compared.
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("stuck: ")));
    EXPECT_EQ(log[2], QStringLiteral("as administrator: It didn't work."));

    elevation->failure.clear();
    Cleaner::deleteFromTrash({stuck});
    EXPECT_EQ(elevation->deleted, QStringList{stuck});
    // Handed over with the identity the item has, not just its name.
    struct stat st {};
    // Still there to be examined, because the fake records the deletion without doing it.
    ASSERT_EQ(lstat(QFile::encodeName(stuck).constData(), &st), 0);
    ASSERT_EQ(elevation->deletedItems.size(), 1);
    EXPECT_EQ(elevation->deletedItems[0].identity.inode, uint64_t(st.st_ino));
    EXPECT_EQ(elevation->deletedItems[0].identity.device, uint64_t(st.st_dev));
    // The second report comes although the runner succeeded: the first, ordinary attempt had
    // failed and is still noted.
    EXPECT_EQ(elevation->logs.size(), 2);
}

// An item that is no longer the one listed (same name, another entry) is
// left alone by the person's own deletion and never reaches the runner.
TEST_F(CleanerTest, DeleteFromTrashLeavesAnItemThatChangedSinceItWasListed)
{
    const QString item = trashFiles + QStringLiteral("/photo");
    test::writeFile(item, "listed");
    struct stat listed {};
    ASSERT_EQ(lstat(QFile::encodeName(item).constData(), &listed), 0);
    const QString aside = trashFiles + QStringLiteral("/aside");
    // If the old file were deleted, its inode number could be given to the new one, and the two
    // would look like the same item.
    ASSERT_TRUE(QFile::rename(item, aside));  // keeps the listed inode in use
    test::writeFile(item, "new one");

    // The identity is the device and then the inode, taken from the old file, while the path now
    // leads to the new one. The empty last argument means no progress reports.
    Cleaner::deleteFromTrash({Cleaner::CleanTarget{QFile::encodeName(item), {uint64_t(listed.st_dev), uint64_t(listed.st_ino)}}}, {});
    EXPECT_EQ(readAll(item), QStringLiteral("new one"));
    EXPECT_TRUE(elevation->deletedItems.isEmpty());
    ASSERT_EQ(elevation->logs.size(), 1);
    EXPECT_TRUE(elevation->logs[0].join(QLatin1Char('\n')).contains(QLatin1String("changed after it was listed")));
}

TEST_F(CleanerTest, EmptyTrashDeletesEverythingInTheHomeTrash)
{
    const QString file = test::home() + QStringLiteral("/old.bin");
    test::writeFile(file, "x");
    // Goes through the cleaner so that a record is written in the info folder; the next two items
    // are placed without one.
    Cleaner::perform(CleanAction::Trash, file);
    test::writeFile(trashFiles + QStringLiteral("/.dotfile"), "d");
    test::writeFile(trashFiles + QStringLiteral("/dir/inner"), "i");
    // This action works on the home Trash whatever path it is given.
    EXPECT_TRUE(Cleaner::perform(CleanAction::EmptyTrash, QStringLiteral("/ignored")).isEmpty());
    EXPECT_TRUE(QDir(trashFiles).isEmpty());
    EXPECT_TRUE(QDir(platform::homeTrashDir() + QStringLiteral("/info")).isEmpty());
}

namespace {
// Deletes a tree with read-only folders through the cleaner. Returns 0 when
// it is gone and the counter saw every entry.
int deleteReadOnlyTree(const QString& base)
{
    const QString item = base + QStringLiteral("/item");
    for (int i = 0; i < 5; ++i)
        test::writeFile(item + QStringLiteral("/ro/f%1").arg(i), "x");
    // The files have to be written first. Without write permission on the folder an ordinary user
    // cannot remove what is in it, so the cleaner must change the mode. The distinct return values
    // tell the failing step apart when they come back as an exit status.
    if (chmod(QFile::encodeName(item + QStringLiteral("/ro")).constData(), 0555) != 0)
        return 1;
    Cleaner::RemoveCounter counter;
    // Starts at a value no count can have, so a report that never came is not mistaken for zero.
    int64_t last = -1;
    counter.report = [&last](int64_t n) { last = n; };
    try {
        Cleaner::deletePermanently(item, &counter);
    } catch (const CleanError&) {
        return 2;
    }
    if (QFileInfo::exists(item))
        return 3;
    return last == 7 ? 0 : 4;  // item, ro and five files, reported at the end of the first attempt
}
}  // namespace

TEST_F(CleanerTest, DeletePermanentlyEmptiesReadOnlyFolders)
{
    const QString base = test::makeTempDir(QStringLiteral("perm"));
    if (!test::runningAsRoot()) {
        EXPECT_EQ(deleteReadOnlyTree(base), 0);
        return;
    }
    // Root ignores read-only folders: run the deletion as an ordinary user.
    const QByteArray b = QFile::encodeName(base);
    // Lets the other user pass through the folders below /tmp. For /tmp/a/b it opens b, then a,
    // and stops at /tmp, which lacks the trailing slash. A mode of 0700 becomes 0711: others may
    // enter but not list.
    for (QByteArray p = b; p.size() > 4 && p.startsWith("/tmp/"); p = p.left(p.lastIndexOf('/'))) {
        struct stat st {};
        if (stat(p.constData(), &st) == 0)
            chmod(p.constData(), (st.st_mode & 07777) | 0711);
    }
    // The child has to create and delete entries in here, so the folder must belong to it.
    ASSERT_EQ(chown(b.constData(), 65534, 65534), 0);
    // Root rights given up with setuid cannot be taken back, so this happens in a child and the
    // test process keeps its own.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, because after setuid the process no longer has the right to change
        // it.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(100);
        // Ends the child at once, without going on to the remaining tests or running the parent's
        // exit handlers. The exit status is what carries the result back.
        _exit(deleteReadOnlyTree(base));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit status has a meaning only after a normal exit, so a child killed by a signal fails
    // here.
    ASSERT_TRUE(WIFEXITED(status));
    // 100 means the user could not be switched; 1 to 4 come from deleteReadOnlyTree.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
