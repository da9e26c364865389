/*
 * Runs small scripts against the korv functions and compares their log lines, the consent requests
 * and the files in the home folder with what is expected. A call that needs consent puts a request
 * in the host's line; the test answers the head request, and the script's promise then resolves or
 * rejects. Scripts make their calls in a fixed order and the answers must follow it. File tests
 * look at the disk after each outcome, because a refused or failed call must leave it as it was.
 */
#include "AddonTestSupport.h"
#include "model/cleanup/Cleaner.h"
#include "model/trash/TrashState.h"
#include "support/QtPrinters.h"
#include "model/advisor/AdvisorState.h"
#include "model/guards/SizeGuards.h"
#include "model/scan/Fmt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::test {
namespace {

// The marker text keeps a file that can't be opened apart from one that is empty.
QByteArray korvRead(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Waits for the head request and answers it.
bool korvAnswer(AddonFixture& f, bool allow, QString* title = nullptr, QString* detail = nullptr)
{
    // False means no request came in time; callers assert on it, so a missing request ends the
    // test there.
    if (!waitUntil([&] { return f.host().approval().has_value(); }))
        return false;
    // Title and detail are copied before the answer, because deciding takes the request out of the
    // line and the next one may become its head.
    if (title)
        *title = f.host().approval()->title;
    if (detail)
        *detail = f.host().approval()->detail;
    f.host().decide(f.host().approval()->id, allow);
    return true;
}

TEST(KorvFind, WalksBiggestFirstWithItsFiltersAndLimits)
{
    AddonFixture f;
    TreeBuilder b(QStringLiteral("/r"));
    b.file("big/x/deep.LOG", 500, 1000);
    b.file("big/y.txt", 400, 1000);
    // The time 2e9 lies in 2033, so this file fails even olderThanDays: 0, while those with time
    // 1000 pass.
    b.file("mid/a.log", 300, 2e9);
    b.file("mid/sub/b.log", 50, 1000);
    b.file("small.log", 100, 1000);
    // A package is listed among all items but is not of kind "folder", though the Contents folder
    // inside it is.
    b.dir("App.app")->setIsPackage(true);
    b.file("App.app/Contents/bin", 10, 1000);
    b.finish();
    f.state->setTree(b.tree, b.root);
    // Each call logs one line, 14 in all. slice(3) takes "/r/" off every path.
    f.install(QStringLiteral("finder"), {AddonPermission::Read}, QStringLiteral(R"JS(
const show = (label, opts) => korv.log(label, korv.find(opts).map((i) => i.path.slice(3)).join(","));
show("all", undefined);
show("name", { name: "*.log" });
show("path", { path: "/r/mid/*.log" });
show("path case", { path: "/r/*.LOG" });
show("minSize", { minSize: 300 });
show("limit0", { limit: 0 });
show("limit2", { limit: 2 });
show("limit6", { limit: 6 });
show("folders", { kind: "folder" });
show("files", { kind: "file", under: "/r/mid" });
show("under missing", { under: "/r/nope", name: "y.txt" });
show("old", { olderThanDays: 0, name: "*.log" });
show("nan", { minSize: NaN, limit: Infinity, name: "b.log" });
show("wrong types", { name: 5, minSize: "1000" , kind: "folder"});
)JS"));
    ASSERT_TRUE(f.waitLog(QStringLiteral("finder"), 14));
    const QStringList expected = {
        "all big,big/x,big/x/deep.LOG,big/y.txt,mid,mid/a.log,mid/sub,mid/sub/b.log,small.log,App.app,App.app/Contents,"
        "App.app/Contents/bin",
        "name big/x/deep.LOG,mid/a.log,mid/sub/b.log,small.log",
        "path mid/a.log,mid/sub/b.log",
        "path case big/x/deep.LOG",
        "minSize big,big/x,big/x/deep.LOG,big/y.txt,mid,mid/a.log",
        "limit0 ",
        "limit2 big,big/x",
        "limit6 big,big/x,big/x/deep.LOG,big/y.txt,mid,mid/a.log",
        "folders big,big/x,mid,mid/sub,App.app/Contents",
        "files mid/a.log,mid/sub/b.log",
        "under missing big/y.txt",
        "old big/x/deep.LOG,mid/sub/b.log,small.log",
        "nan mid/sub/b.log",
        "wrong types big,big/x,mid,mid/sub,App.app/Contents",
    };
    EXPECT_EQ(f.log(QStringLiteral("finder")), expected);
}

TEST(KorvFind, NothingWithoutAScan)
{
    AddonFixture f;
    // No tree was set, so the list calls must give empty arrays and the single item null, without
    // throwing.
    f.install(QStringLiteral("early"), {AddonPermission::Read},
              QStringLiteral("korv.log(korv.find({}).length, korv.item('/'), korv.children('/').length);"));
    ASSERT_TRUE(f.waitLog(QStringLiteral("early"), 1));
    EXPECT_EQ(f.log(QStringLiteral("early")).first(), QStringLiteral("0 null 0"));
}

TEST(KorvReadText, ReadsBoundedRegularFilesOnly)
{
    AddonFixture f;
    const QString dir = home() + QStringLiteral("/texts");
    // 2,000,000 bytes is the most that is read. One byte more gives null, not a shortened text.
    writeFileOfSize(dir + QStringLiteral("/exact"), 2000000);
    writeFileOfSize(dir + QStringLiteral("/over"), 2000001);
    writeFile(dir + QStringLiteral("/hi.txt"), "héllo");
    // These two bytes are not valid UTF-8, so there is no text to give.
    writeFile(dir + QStringLiteral("/bad.bin"), QByteArray("\xff\xfe", 2));
    writeFile(home() + QStringLiteral("/.ssh/id_ed25519"), "secret");
    writeFile(home() + QStringLiteral("/.gnupg/key"), "secret");
    writeFile(home() + QStringLiteral("/.thunderbird/abc.default/prefs.js"), "mail");
    // Opening a pipe for reading normally blocks until something writes to it, and nothing does
    // here. A read that doesn't rule out such files would hang the script.
    ASSERT_EQ(mkfifo(QFile::encodeName(dir + QStringLiteral("/fifo")).constData(), 0600), 0);
    // The path through this link doesn't mention .ssh, so checking the path's text alone would let
    // the key through.
    QFile::link(home() + QStringLiteral("/.ssh"), dir + QStringLiteral("/keys"));
    QFile::link(dir + QStringLiteral("/hi.txt"), dir + QStringLiteral("/link.txt"));
    // Only the first of the 14 paths gives text. Among the rest, a link to a readable file, a
    // relative path and a path with ".." are refused although hi.txt itself can be read.
    f.install(QStringLiteral("reader"), {AddonPermission::Files}, QStringLiteral(R"JS(
const len = (p) => { const t = korv.readText(p); return t === null ? "null" : String(t.length); };
korv.log(["~/texts/exact", "~/texts/over", "~/texts/fifo", "/dev/zero", "~/.ssh/id_ed25519", "~/.gnupg/key",
          "~/.thunderbird/abc.default/prefs.js", "~/texts/keys/id_ed25519", "~/texts/link.txt", "~/texts", "~/texts/bad.bin", "texts/hi.txt",
          "~/texts/../texts/hi.txt", "~/texts/missing"].map(len).join(" "));
korv.log(korv.readText("~/texts/hi.txt"));
)JS"));
    ASSERT_TRUE(f.waitLog(QStringLiteral("reader"), 2));
    EXPECT_EQ(f.log(QStringLiteral("reader")),
              (QStringList{"2000000 null null null null null null null null null null null null null", "héllo"}));
}

TEST(KorvWriteText, AsksKeepsOneBackupAndWritesNothingWhenRefused)
{
    AddonFixture f;
    const QString file = home() + QStringLiteral("/notes.txt");
    writeFile(file, "old");
    // An unusual mode, so that the check after the first write shows it was carried over and not
    // set to a default.
    chmod(QFile::encodeName(file).constData(), 0640);
    // The name has 249 bytes and fits the usual limit of 255. With the 15 bytes of
    // ".korvane-backup" it would have 264, so the backup can't be made.
    const QString longName = QString(245, QLatin1Char('n')) + QStringLiteral(".txt");
    writeFile(home() + QLatin1Char('/') + longName, "long");
    // Each attempt is awaited, so the next request appears only after the last one is settled. The
    // answers below are yes, yes, no, yes, yes.
    f.install(QStringLiteral("writer"), {AddonPermission::Files}, QStringLiteral(R"JS(
const lines = Array.from({ length: 40 }, (_, i) => "line " + (i + 1)).join("\n");
const attempt = async (path, text) => {
  try { korv.log("wrote", await korv.writeText(path, text)); } catch (e) { korv.log("failed", e); }
};
(async () => {
  await attempt("~/notes.txt", "first");
  await attempt("~/notes.txt", lines);
  await attempt("~/notes.txt", "declined");
  await attempt("~/new.txt", "fresh");
  await attempt("~/" + "n".repeat(245) + ".txt", "x");
  korv.log("done");
})();
)JS"));
    const QString id = QStringLiteral("writer");
    QString title, detail;
    ASSERT_TRUE(korvAnswer(f, true, &title));
    EXPECT_EQ(title, QStringLiteral("Change “notes.txt”?"));
    ASSERT_TRUE(f.waitLog(id, 1));
    // The backup has to hold the text from before the first write.
    EXPECT_EQ(korvRead(file + QStringLiteral(".korvane-backup")), QByteArray("old"));
    EXPECT_EQ(korvRead(file), QByteArray("first"));
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // All 40 lines must be in the detail, since the person decides by what is shown there.
    ASSERT_TRUE(korvAnswer(f, true, nullptr, &detail));
    // The person sees all that would be written.
    EXPECT_TRUE(detail.startsWith(QStringLiteral("~/notes.txt\n\nNew contents (first lines):\nline 1\n")));
    EXPECT_TRUE(detail.endsWith(QStringLiteral("\nline 40")));
    ASSERT_TRUE(f.waitLog(id, 2));
    EXPECT_EQ(korvRead(file + QStringLiteral(".korvane-backup")), QByteArray("old"));  // made once
    // Refuses the third write; the two after it are for the new file and the long name, and both
    // are allowed.
    ASSERT_TRUE(korvAnswer(f, false));
    ASSERT_TRUE(korvAnswer(f, true));
    ASSERT_TRUE(korvAnswer(f, true));
    ASSERT_TRUE(f.waitForLine(id, QStringLiteral("done")));
    const QStringList log = f.log(id);
    ASSERT_EQ(log.size(), 6);
    EXPECT_EQ(log[0], QStringLiteral("wrote true"));
    EXPECT_EQ(log[1], QStringLiteral("wrote true"));
    EXPECT_EQ(log[2], QStringLiteral("failed You said no."));
    EXPECT_EQ(log[3], QStringLiteral("wrote true"));
    // Allowed by the person, yet it fails: without a backup the existing file is not replaced.
    EXPECT_TRUE(log[4].startsWith(QStringLiteral("failed Korvane couldn't keep a backup of"))) << qPrintable(log[4]);
    EXPECT_TRUE(korvRead(file).startsWith("line 1\n"));
    EXPECT_EQ(korvRead(home() + QStringLiteral("/new.txt")), QByteArray("fresh"));
    // A file that didn't exist before has nothing to back up.
    EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/new.txt.korvane-backup")));
    EXPECT_EQ(korvRead(home() + QLatin1Char('/') + longName), QByteArray("long"));
}

TEST(KorvWriteText, NeverWritesThroughALink)
{
    AddonFixture f;
    writeFile(home() + QStringLiteral("/real/target.txt"), "target");
    // One link stands for a folder on the way to the file, the other for the file itself. Both
    // must be noticed, not just a link at the end of the path.
    QFile::link(home() + QStringLiteral("/real"), home() + QStringLiteral("/via"));
    QFile::link(home() + QStringLiteral("/real/target.txt"), home() + QStringLiteral("/alias.txt"));
    f.install(QStringLiteral("linker"), {AddonPermission::Files}, QStringLiteral(R"JS(
(async () => {
  for (const p of ["~/via/target.txt", "~/alias.txt"]) {
    try { await korv.writeText(p, "changed"); korv.log("wrote"); } catch (e) { korv.log("refused"); }
  }
})();
)JS"));
    // Both requests are shown and allowed, so the refusals come from the write and not from the
    // person.
    ASSERT_TRUE(korvAnswer(f, true));
    ASSERT_TRUE(korvAnswer(f, true));
    ASSERT_TRUE(f.waitLog(QStringLiteral("linker"), 2));
    EXPECT_EQ(f.log(QStringLiteral("linker")), (QStringList{"refused", "refused"}));
    EXPECT_EQ(korvRead(home() + QStringLiteral("/real/target.txt")), QByteArray("target"));
}

TEST(KorvRun, ResolvesWithOutputAndStatusAfterConsent)
{
    AddonFixture f;
    // A status other than 0 still resolves the promise; only a refusal rejects it here. The second
    // command writes 300,000 letters, of which 200,000 are kept. Taking out every x leaves length
    // 0, so nothing else is in the kept output.
    f.install(QStringLiteral("runner"), {AddonPermission::Commands}, QStringLiteral(R"JS(
(async () => {
  const a = await korv.run("exit 3");
  korv.log("a", a.code, JSON.stringify(a.output));
  const b = await korv.run("head -c 300000 /dev/zero | tr '\\0' x; echo done >&2");
  korv.log("b", b.code, b.output.length, b.output.replace(/x/g, "").length);
  try { await korv.run("touch ~/never"); } catch (e) { korv.log("c", e); }
})();
)JS"));
    QString title, detail;
    ASSERT_TRUE(korvAnswer(f, true, &title, &detail));
    EXPECT_EQ(title, QStringLiteral("Run this command?"));
    EXPECT_EQ(detail, QStringLiteral("exit 3"));
    // The script awaits its first command before it asks for the second, so no further request is
    // in line yet.
    EXPECT_TRUE(f.host().approvals().isEmpty());
    ASSERT_TRUE(korvAnswer(f, true));
    ASSERT_TRUE(korvAnswer(f, false));
    ASSERT_TRUE(f.waitLog(QStringLiteral("runner"), 3));
    EXPECT_EQ(f.log(QStringLiteral("runner")),
              (QStringList{"a 3 \"\"", "b 0 200000 0", "c You said no."}));
    // The refused command would have made this file, so its absence shows that the command never
    // ran.
    EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/never")));
}

TEST(KorvRun, StoppingTheAddonEndsEverythingItsCommandStarted)
{
    // %1 becomes the path of a file in which the shell notes the process id of its background
    // child. The commands hold no single quotes, because they are placed inside a single-quoted
    // script string.
    const struct {
        const char* label;
        const char* command;
    } cases[] = {
        {"in the command's group", "sleep 1000 & echo $! > \"%1\"; wait"},
        // A session of its own is out of reach of the group.
        {"in a session of its own", "setsid sleep 1000 >/dev/null 2>&1 & echo $! > \"%1\"; wait"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        AddonFixture f;
        const QString pidFile = home() + QStringLiteral("/pid");
        // A process id left by the case before would end the wait below too early and point to the
        // wrong process.
        QFile::remove(pidFile);
        f.install(QStringLiteral("sleeper"), {AddonPermission::Commands},
                  QStringLiteral("korv.run('%1');").arg(QString::fromUtf8(c.command).arg(pidFile)));
        ASSERT_TRUE(korvAnswer(f, true));
        // A missing or still empty file reads as 0, so this waits until the child's id is really
        // there.
        ASSERT_TRUE(waitUntil([&] { return korvRead(pidFile).trimmed().toInt() > 0; }));
        const pid_t child = korvRead(pidFile).trimmed().toInt();
        const QString proc = QStringLiteral("/proc/%1").arg(child);
        EXPECT_TRUE(QFileInfo::exists(proc));
        f.host().setEnabled(QStringLiteral("sleeper"), false);
        // Stopping the add-on begins the cleanup; this waits up to 20 seconds for it to end.
        EXPECT_TRUE(f.host().shutDown(20000));
        // Ended and reaped: no entry is left.
        EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(proc); }));
        // Only reached with the child still there after a failed check. The command line is
        // compared first, since the id may by now belong to another process. Its arguments end in
        // zero bytes, hence the explicit length: 5 + 1 + 4 + 1 = 11.
        if (QFileInfo::exists(proc) && korvRead(proc + QStringLiteral("/cmdline")) == QByteArray("sleep\0" "1000\0", 11))
            kill(child, SIGKILL);
    }
}

TEST(KorvConsent, RequestsOfTwoAddonsWaitInLineAndAStoppedAddonsAreRefused)
{
    AddonFixture f;
    const QString code = QStringLiteral(
        "(async () => { try { await korv.writeText('~/%1.txt', 'x'); korv.log('yes'); } catch (e) { korv.log(e); } })();");
    f.install(QStringLiteral("one"), {AddonPermission::Files}, code.arg(QStringLiteral("one")));
    // Waiting for the first request before the others are installed makes sure that "one" is at
    // the head of the line. The other two may come in either order.
    ASSERT_TRUE(waitUntil([&] { return f.host().approvals().size() == 1; }));
    f.install(QStringLiteral("two"), {AddonPermission::Files}, code.arg(QStringLiteral("two")));
    f.install(QStringLiteral("three"), {AddonPermission::Files}, code.arg(QStringLiteral("three")));
    ASSERT_TRUE(waitUntil([&] { return f.host().approvals().size() == 3; }));
    EXPECT_EQ(f.host().approval()->addonName, QStringLiteral("One"));
    EXPECT_EQ(f.host().approval()->addonID, QStringLiteral("one"));
    // The second add-on stops: its request leaves the line unanswered-by-anyone, refused.
    f.host().setEnabled(QStringLiteral("two"), false);
    ASSERT_EQ(f.host().approvals().size(), 2);
    // The id is kept so that the second answer below still names the settled request. Asking for
    // the head again would give the request of "three".
    const QUuid first = f.host().approval()->id;
    f.host().decide(first, true);
    f.host().decide(first, false);  // a second answer does nothing
    EXPECT_EQ(f.host().approval()->addonID, QStringLiteral("three"));
    // Refuses the request at the head, with the same outcome for the script as an answer of no.
    f.host().refuseApproval();
    EXPECT_FALSE(f.host().approval().has_value());
    ASSERT_TRUE(f.waitLog(QStringLiteral("one"), 1));
    ASSERT_TRUE(f.waitLog(QStringLiteral("three"), 1));
    EXPECT_EQ(f.log(QStringLiteral("one")), QStringList{"yes"});
    EXPECT_EQ(f.log(QStringLiteral("three")), QStringList{"You said no."});
    EXPECT_TRUE(QFileInfo::exists(home() + QStringLiteral("/one.txt")));
    EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/two.txt")));
    EXPECT_FALSE(QFileInfo::exists(home() + QStringLiteral("/three.txt")));
}

TEST(KorvKeepSmall, AsksFirstRaisesSmallLimitsAndRefusesProtectedPlaces)
{
    AddonFixture f;
    // The three calls give two requests: the one for the protected place is refused with a log
    // line and nobody is asked.
    f.install(QStringLiteral("keeper"), {AddonPermission::Files}, QStringLiteral(R"JS(
korv.keepSmall("~/Logs/app.log", 1000);
korv.keepSmall("~/.ssh/known_hosts", 5e7);
korv.keepSmall("~/Logs/other.log", 2.5e7 + 0.7);
)JS"));
    QString title, detail;
    ASSERT_TRUE(korvAnswer(f, true, &title, &detail));
    // The script asked for 1000 bytes, and the request already names the raised limit of
    // 10,000,000, so the person agrees to the value that will be used.
    EXPECT_EQ(title, QStringLiteral("Keep “app.log” under %1?").arg(Fmt::bytes(10000000)));
    EXPECT_EQ(detail, QStringLiteral("~/Logs/app.log\n\nKorvane will cut the oldest part of it every hour; what is "
                                     "cut can't be put back."));
    // This answers the request for other.log, so only the guard for app.log may be added.
    ASSERT_TRUE(korvAnswer(f, false));
    ASSERT_EQ(f.guardsAdded->size(), 1);
    EXPECT_EQ(f.guardsAdded->first(), (std::pair<QString, int64_t>{home() + QStringLiteral("/Logs/app.log"), 10000000}));
    ASSERT_TRUE(f.waitLog(QStringLiteral("keeper"), 1));
    EXPECT_TRUE(f.log(QStringLiteral("keeper")).first().startsWith(QStringLiteral("Korvane won't keep “known_hosts” small")));
}

TEST(KorvKeepSmall, AnAllowedGuardIsSavedWithTheGuardsWhenNoOneElseTakesIt)
{
    // The real application leaves the hook unset: the guard must still be
    // saved, or "Allow" would be a promise nothing keeps.
    AddonFixture f;
    StateServices s = fakeServices(f.fakes);
    // The new state takes the place of the fixture's own one, whose hook records added guards. It
    // must be in place before the install, so that the add-on runs in the new host.
    f.state = std::make_unique<AppState>(s);
    f.install(QStringLiteral("keeper"), {AddonPermission::Files}, QStringLiteral(R"JS(
korv.keepSmall("~/Logs/app.log", 2e7);
)JS"));
    ASSERT_TRUE(korvAnswer(f, true));
    // Read straight after the answer without waiting: the guard must be saved by the time the
    // decision returns.
    const QList<SizeGuard> saved = SizeGuards::all();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().path, home() + QStringLiteral("/Logs/app.log"));
    EXPECT_EQ(saved.first().limit, 20000000);
}

TEST(KorvTrash, AsksOnceForTheFoundItemsThenCleansThem)
{
    AddonFixture f;
    writeFile(home() + QStringLiteral("/Junk/a.tmp"), "a");
    writeFile(home() + QStringLiteral("/Junk/b.tmp"), "b");
    // The first call finds nothing and asks nothing. The second passes a plain string, which works
    // like a list of one. The third loses its missing path and asks for the two files left. The
    // calls wait for the scan, since items are looked up in its tree.
    f.install(QStringLiteral("trasher"), {AddonPermission::Read, AddonPermission::Clean}, QStringLiteral(R"JS(
korv.on("scan", () => {
  korv.trash(["~/nowhere"]);
  korv.trash("~/Junk/a.tmp");
  korv.trash(["~/Junk/a.tmp", "~/Junk/b.tmp", "~/nowhere"]);
  korv.log("asked");
});
)JS"));
    f.scan();
    ASSERT_TRUE(f.waitForLine(QStringLiteral("trasher"), QStringLiteral("asked")));
    ASSERT_TRUE(waitUntil([&] { return f.host().approvals().size() == 2; }));
    EXPECT_EQ(f.host().approvals()[0].title, QStringLiteral("Move “a.tmp” to the Trash?"));
    EXPECT_EQ(f.host().approvals()[1].title, QStringLiteral("Move 2 items to the Trash?"));
    EXPECT_EQ(f.host().approvals()[1].detail, QStringLiteral("~/Junk/a.tmp\n~/Junk/b.tmp"));
    // Refuses the request for a.tmp alone; the file must then still be there for the second
    // request.
    ASSERT_TRUE(korvAnswer(f, false));
    EXPECT_TRUE(QFileInfo::exists(home() + QStringLiteral("/Junk/a.tmp")));
    ASSERT_TRUE(korvAnswer(f, true));
    // Cleaning goes on after the answer, so this waits for the files to go and for the cleaner to
    // finish before the fixture is torn down.
    EXPECT_TRUE(waitUntil([&] {
        return !QFileInfo::exists(home() + QStringLiteral("/Junk/a.tmp"))
            && !QFileInfo::exists(home() + QStringLiteral("/Junk/b.tmp")) && !f.state->trash().cleaning();
    }));
}

// Exact bytes of a path beside the home folder's, and a file written there.
QByteArray korvHomeBytes(const QByteArray& relative)
{
    // The relative part stays as bytes, because a QString can't carry a name that is not UTF-8
    // through to the disk unchanged.
    return QFile::encodeName(home()) + '/' + relative;
}

// The return type has to be void for the ASSERT macros. A failure in here is recorded but only
// leaves this helper, not the test that called it.
void korvWriteBytes(const QByteArray& path, const QByteArray& data)
{
    // Only the folder part is decoded, so it must be plain text; the odd byte may be in the file
    // name alone.
    QDir().mkpath(QFile::decodeName(path.left(path.lastIndexOf('/'))));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    ASSERT_EQ(::write(fd, data.constData(), size_t(data.size())), data.size());
    ::close(fd);
}

// Reads at most 256 bytes in one call, enough for the short contents used here. A failed read
// gives an empty array, a failed open the marker text.
QByteArray korvReadBytes(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "<missing>";
    char buf[256];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    return QByteArray(buf, int(std::max<ssize_t>(0, n)));
}

// A file alone in its folder whose name is not UTF-8 ("lone"), and one such
// name beside its look-alike, a name holding U+FFFD itself ("odd", "alike").
struct KorvLookAlikes {
    QByteArray lone = korvHomeBytes("Lone/a\xe9.txt");
    QByteArray pairOdd = korvHomeBytes("Pair/a\xe9.txt");
    QByteArray pairAlike = korvHomeBytes("Pair/a\xef\xbf\xbd.txt");
    KorvLookAlikes()
    {
        // Each file gets its own content, so a test can tell which of them was read or changed.
        korvWriteBytes(lone, "lone");
        korvWriteBytes(pairOdd, "odd");
        korvWriteBytes(pairAlike, "alike");
    }
};

// A name that is not UTF-8 reads, in a script, like a neighbour whose name
// holds U+FFFD itself. A script's text then means the one file that reads
// so, and nothing is trashed, read or written when two do: the look-alike
// is never acted on in the other's place.
TEST(KorvTrash, ANameThatIsNotUtf8AndItsLookAlike)
{
    AddonFixture f;
    const KorvLookAlikes files;
    const QByteArray& lone = files.lone;
    const QByteArray& pairOdd = files.pairOdd;
    const QByteArray& pairAlike = files.pairAlike;
    // A neighbour with a plain name, so the folder holds more than the two names that read alike.
    korvWriteBytes(korvHomeBytes("Pair/b.txt"), "b");
    // The script takes the lone file's path from korv.find, so it passes back the text exactly as
    // it was given it.
    f.install(QStringLiteral("odd"), {AddonPermission::Read, AddonPermission::Clean, AddonPermission::Files},
              QStringLiteral(R"JS(
korv.on("scan", () => {
  const [item] = korv.find({ under: "~/Lone" }).filter((i) => i.path.endsWith(".txt"));
  korv.log("read", korv.readText(item.path));
  korv.log("read pair", korv.readText("~/Pair/a\uFFFD.txt"));
  korv.trash("~/Pair/a\uFFFD.txt");
  korv.trash(item.path);
  korv.keepSmall(item.path, 2e7);
  korv.log("asked");
});
)JS"));
    f.scan();
    ASSERT_TRUE(f.waitForLine(QStringLiteral("odd"), QStringLiteral("asked")));
    // Two trash calls but one request: the name shared by two files is dropped before anyone is
    // asked.
    ASSERT_TRUE(waitUntil([&] { return f.host().approvals().size() == 1; }));
    // Reading follows the same rule: one match gives its text, two give null.
    EXPECT_EQ(f.log(QStringLiteral("odd")).mid(0, 2), (QStringList{"read lone", "read pair null"}));
    EXPECT_EQ(f.host().approvals()[0].title, QStringLiteral("Move “a\uFFFD.txt” to the Trash?"));
    // A guard keeps its file by text, which can't spell this name.
    EXPECT_TRUE(f.waitForLine(QStringLiteral("odd"), QStringLiteral("Korvane won't keep “a\uFFFD.txt” small: its name "
                                                                     "can't be told apart from another file's.")));
    ASSERT_TRUE(korvAnswer(f, true));
    // Gone by its exact bytes, so the request's text did lead back to the right file.
    EXPECT_TRUE(waitUntil([&] { return korvReadBytes(lone) == "<missing>" && !f.state->trash().cleaning(); }));
    EXPECT_EQ(korvReadBytes(pairOdd), "odd");
    EXPECT_EQ(korvReadBytes(pairAlike), "alike");
    EXPECT_TRUE(f.host().approvals().isEmpty());
}

TEST(KorvWriteText, ANameThatIsNotUtf8AndItsLookAlike)
{
    AddonFixture f;
    const KorvLookAlikes files;
    const QByteArray& lone = files.lone;
    const QByteArray& pairOdd = files.pairOdd;
    const QByteArray& pairAlike = files.pairAlike;
    // Here the scripts spell the replacement character themselves and no scan has run, so the real
    // name has to be found on disk.
    f.install(QStringLiteral("odd"), {AddonPermission::Files}, QStringLiteral(R"JS(
const attempt = async (path) => {
  try { korv.log("wrote", await korv.writeText(path, "new")); } catch (e) { korv.log("failed", e); }
};
(async () => {
  await attempt("~/Lone/a\uFFFD.txt");
  await attempt("~/Pair/a\uFFFD.txt");
  korv.log("done");
})();
)JS"));
    ASSERT_TRUE(korvAnswer(f, true));
    // The request for the pair is shown and allowed too; the clash only comes up when the write is
    // carried out.
    ASSERT_TRUE(korvAnswer(f, true));
    ASSERT_TRUE(f.waitForLine(QStringLiteral("odd"), QStringLiteral("done")));
    const QStringList log = f.log(QStringLiteral("odd"));
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log[0], QStringLiteral("wrote true"));
    EXPECT_TRUE(log[1].contains(QStringLiteral("more than one file has a name that reads like this"))) << qPrintable(log[1]);
    EXPECT_EQ(korvReadBytes(lone), "new");
    // The backup's name is built on the file's real bytes, not on the text the script used.
    EXPECT_EQ(korvReadBytes(lone + ".korvane-backup"), "lone");
    // Writing to the script's text as it stands would have made this second file and left the real
    // one unchanged.
    EXPECT_EQ(korvReadBytes(korvHomeBytes("Lone/a\xef\xbf\xbd.txt")), "<missing>");
    EXPECT_EQ(korvReadBytes(pairOdd), "odd");
    EXPECT_EQ(korvReadBytes(pairAlike), "alike");
}

TEST(KorvSuggest, AddsMarkedSuggestionsThatLeaveWithTheAddon)
{
    AddonFixture f;
    TreeBuilder b(QStringLiteral("/r"));
    b.file("cache/x", 100);
    b.file("logs/y", 50);
    b.file("other/z", 10);
    b.finish();
    f.state->setTree(b.tree, b.root);
    // Of the four calls the first two count: a path that isn't in the tree and an argument that
    // isn't an object are passed over without stopping the script. "keep" is not accepted as a
    // verdict and becomes Caution.
    const QString code = QStringLiteral(R"JS(
korv.suggest({ path: "/r/cache", title: "Old cache", reason: "Rebuilt.", verdict: "safe" });
korv.suggest({ path: "/r/logs", verdict: "keep", action: "homebrew" });
korv.suggest({ path: "/r/nowhere" });
korv.suggest("not an object");
korv.log("done");
)JS");
    f.install(QStringLiteral("helper"), {AddonPermission::Clean}, code);
    ASSERT_TRUE(f.waitForLine(QStringLiteral("helper"), QStringLiteral("done")));
    // Suggests a path that already has a suggestion. The size of 2 and the title "Old cache" below
    // show that the first one stays.
    f.install(QStringLiteral("copycat"), {AddonPermission::Clean},
              QStringLiteral("korv.suggest({ path: '/r/cache', title: 'Mine' }); korv.log('done');"));
    ASSERT_TRUE(f.waitForLine(QStringLiteral("copycat"), QStringLiteral("done")));
    const QList<Suggestion>& base = f.state->advisor().baseSuggestions;
    ASSERT_EQ(base.size(), 2);
    EXPECT_EQ(base[0].title, QStringLiteral("Old cache"));
    EXPECT_EQ(base[0].verdict, Verdict::Safe);
    EXPECT_EQ(base[0].reason, QStringLiteral("From “Helper”: Rebuilt."));
    EXPECT_EQ(base[0].source, Suggestion::Source::Addon);
    EXPECT_EQ(base[0].addonID, QStringLiteral("helper"));
    // No title was given, so the item's own name is used.
    EXPECT_EQ(base[1].title, QStringLiteral("logs"));
    EXPECT_EQ(base[1].verdict, Verdict::Caution);
    // Only the Trash actions are an add-on's; then the cleaner's rules decide.
    EXPECT_EQ(base[1].action, Cleaner::validated(CleanAction::Trash, QStringLiteral("/r/logs")));
    // The list becomes empty although "copycat" still runs: its suggestion for the same path was
    // dropped, not held back until this one left.
    f.host().setEnabled(QStringLiteral("helper"), false);
    EXPECT_TRUE(f.state->advisor().baseSuggestions.isEmpty());
}

TEST(KorvNotify, PostsUnderTheAddonsIdentifier)
{
    AddonFixture f;
    // One call with a title only, one with a title and a body. The markup characters must arrive
    // unchanged.
    f.install(QStringLiteral("bell"), {AddonPermission::Notify},
              QStringLiteral("korv.notify('Done <b>'); korv.notify('Two', 'Body'); korv.log('sent');"));
    ASSERT_TRUE(f.waitForLine(QStringLiteral("bell"), QStringLiteral("sent")));
    ASSERT_TRUE(waitUntil([&] { return f.fakes.notifications->posted.size() == 2; }));
    const auto& p = f.fakes.notifications->posted;
    // Both notifications are posted under the add-on's id with a prefix, which keeps them apart
    // from those of other add-ons.
    EXPECT_EQ(p[0].id, QStringLiteral("addon-bell"));
    EXPECT_EQ(p[0].title, QStringLiteral("Done <b>"));
    EXPECT_EQ(p[0].body, QString());
    EXPECT_EQ(p[0].action, QStringLiteral("open-results"));
    EXPECT_EQ(p[1].body, QStringLiteral("Body"));
}

}  // namespace
}  // namespace korvane::test
