/*
 * Tests the administrator scan: the executable's --admin-scan mode, the code that starts it
 * through a prompt, and the JSON that carries trees between the two processes. Scanned nodes go
 * through NodeDTO::encode into a result file, and Admin::decodeScanOutput or NodeDTO::node
 * rebuilds them inside a ScanTree. The mode tests run the real binary and check exit status, file
 * owner and permissions, while the encoding tests stay in memory. Tests that need root skip
 * themselves otherwise. The scan executable set for testing is shared by later tests, so each test
 * that sets it also resets it.
 */
#include "FakeAdminPrompt.h"
#include "model/scan/Admin.h"
#include "model/scan/NodeDTO.h"
#include "platform/AppPaths.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <cmath>
#include <limits>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace korvane;
using korvane::test::FakeAdminPrompt;
using korvane::test::TreeBuilder;

namespace {

struct RunResult {
    int status = -1;
    QByteArray err;
};

// Waits for the executable and folds its outcome into one number. A crash becomes -1, so it can't
// be mistaken for a clean exit with status 0.
RunResult runKorvane(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(KORVANE_BINARY), args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardError()};
}

// Gives empty bytes when the file can't be opened, so a missing file shows up as a failed
// comparison in the calling test.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// NodeDTO::encode counts its budget down in the variable it is given. Taking the budget by value
// here leaves the caller's number intact, so a test can still print it after encoding.
QByteArray encodeTree(const FileNode* root, int64_t budget)
{
    QByteArray out;
    EXPECT_TRUE(NodeDTO::encode(root, budget, out));
    return out;
}

// Counts the node itself plus everything below it, which is the same unit the encoding budget is
// measured in.
int countNodes(const FileNode* n)
{
    int total = 1;
    for (const FileNode* c : n->children())
        total += countNodes(c);
    return total;
}

// Parses the JSON and builds the node in the caller's tree, so callers keep that tree for as long
// as they use the result. The decoder's own explanation is printed if it returns null.
FileNode* decodeOne(const QByteArray& json, ScanTree& tree)
{
    QString why;
    FileNode* n = NodeDTO::node(QJsonDocument::fromJson(json).object(), tree, &why);
    EXPECT_NE(n, nullptr) << why.toStdString();
    return n;
}

}  // namespace

TEST(AdminScanMode, ExitStatusesForMissingOutput)
{
    // Three ways of not naming a result file: no --out at all, --out as the last argument with no
    // value, and the same with a path ahead of the mode switch. Each must give status 2.
    const struct {
        QStringList args;
        int status;
    } cases[] = {
        {{QStringLiteral("--admin-scan")}, 2},
        {{QStringLiteral("--admin-scan"), QStringLiteral("--out")}, 2},
        {{QStringLiteral("/some/path"), QStringLiteral("--admin-scan"), QStringLiteral("--out")}, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(runKorvane(c.args).status, c.status) << c.args.join(' ').toStdString();
}

TEST(AdminScanMode, NoPathsGivesAnEmptyResultOwnedByItsWriter)
{
    const QString dir = test::makeTempDir();
    // Mode 0700. The scan refuses to write into a folder others can reach, so this has to happen
    // before the run.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString out = dir + QStringLiteral("/r.json");
    EXPECT_EQ(runKorvane({QStringLiteral("--admin-scan"), QStringLiteral("--out"), out}).status, 0);
    const QJsonObject o = QJsonDocument::fromJson(readAll(out)).object();
    EXPECT_TRUE(o.value(QLatin1String("trees")).toObject().isEmpty());
    EXPECT_TRUE(o.value(QLatin1String("errors")).toObject().isEmpty());
    // The child process inherits the test's uid, so the number it reports must be the test's own.
    EXPECT_EQ(o.value(QLatin1String("whoami")).toString(), QStringLiteral("uid %1").arg(getuid()));
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(out).constData(), &st), 0);
    // The mask drops the file type bits: a regular file's 0100600 becomes 0600, readable and
    // writable by its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The result file is never written through an existing entry or into a
// folder others can reach.
TEST(AdminScanMode, RefusesExistingFilesLinksAndOpenFolders)
{
    const QString dir = test::makeTempDir();
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString target = dir + QStringLiteral("/target");
    test::writeFile(target, "keep");
    QFile::link(target, dir + QStringLiteral("/link.json"));
    test::writeFile(dir + QStringLiteral("/exists.json"), "old");
    const QString open = test::makeTempDir(QStringLiteral("open"));
    // Qt's permission flags use one hex digit each for owner, user, group and other, so 0x7777
    // opens the folder to everyone.
    QFile::setPermissions(open, QFileDevice::Permissions(0x7777));

    // Refused, and said so by the exit status: the reader must not take an
    // old or planted file for this run's result.
    for (const QString& out : {dir + QStringLiteral("/link.json"), dir + QStringLiteral("/exists.json"),
                               open + QStringLiteral("/r.json")})
        EXPECT_EQ(runKorvane({QStringLiteral("--admin-scan"), QStringLiteral("--out"), out}).status,
                  Admin::kResultFileRefused)
            << out.toStdString();
    // The link's target is unchanged, so the run neither followed the link nor truncated the file
    // behind it.
    EXPECT_EQ(readAll(target), "keep");
    EXPECT_EQ(readAll(dir + QStringLiteral("/exists.json")), "old");
    EXPECT_FALSE(QFileInfo::exists(open + QStringLiteral("/r.json")));
}

// What the prompt would start, run directly as the administrator (CI runs as root).
TEST(AdminScanMode, RealRunAsAdministratorWritesTreesTheReaderTakes)
{
    if (!test::runningAsRoot())
        GTEST_SKIP() << "needs to run as root";
    const QString dir = test::makeTempDir();
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString scanned = test::makeTempDir(QStringLiteral("scanned"));
    test::writeFileOfSize(scanned + QStringLiteral("/a/one.bin"), 10000);
    test::writeFileOfSize(scanned + QStringLiteral("/two.bin"), 20000);
    const QString out = dir + QStringLiteral("/result.json");
    // The same path is passed twice on purpose, to show that duplicates collapse into one entry.
    ASSERT_EQ(runKorvane({QStringLiteral("--admin-scan"), QStringLiteral("--out"), out, scanned, scanned}).status, 0);

    auto tree = ScanTree::create();
    const auto decoded = Admin::decodeScanOutput(readAll(out), *tree);
    EXPECT_EQ(decoded.whoami, QStringLiteral("uid 0"));
    EXPECT_TRUE(decoded.errors.isEmpty());
    ASSERT_EQ(decoded.trees.size(), 1);  // a path given twice keeps one tree
    const FileNode* root = decoded.trees.value(scanned);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name(), scanned);
    // fileCount covers files at every depth, here a/one.bin and two.bin. childCount below covers
    // direct children only, the folder a and two.bin.
    EXPECT_EQ(root->fileCount, 2);
    EXPECT_FALSE(root->accessDenied());
    ASSERT_EQ(root->childCount(), 2u);
    // Children arrive ordered from largest to smallest.
    EXPECT_GE(root->child(0)->size, root->child(1)->size);
}

TEST(AdminScanMode, UnencodableResultExitsThreeWithoutAFile)
{
    const QString dir = test::makeTempDir();
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString out = dir + QStringLiteral("/r.json");
    TreeBuilder b(QStringLiteral("/weird"));
    // JSON has no way to write infinity, so this one timestamp makes the whole tree impossible to
    // encode.
    b.file(QStringLiteral("a"), 1)->mtime = std::numeric_limits<double>::infinity();
    FileNode* root = b.finish();
    // Stands in for the real scanner and hands back the prepared tree whatever path is asked for.
    const auto scanPath = [root](const QString&) { return root; };
    EXPECT_EQ(Admin::runScanAndExit({QStringLiteral("--admin-scan"), QStringLiteral("--out"), out, QStringLiteral("/weird")}, scanPath), 3);
    // The next call reuses this path and expects success. Had the failed run left even an empty
    // file behind, that call would be refused, because existing files are never overwritten.
    EXPECT_FALSE(QFileInfo::exists(out));
    // Without paths nothing needs encoding.
    EXPECT_EQ(Admin::runScanAndExit({QStringLiteral("--out"), out}, scanPath), 0);
    EXPECT_TRUE(QFileInfo::exists(out));
}

// Run for another account, the administrator writes only into that
// account's own closed folder and hands the file over.
TEST(AdminScanMode, ResultFileBelongsToThePersonWhoAsked)
{
    if (!test::runningAsRoot())
        GTEST_SKIP() << "needs to run as root";
    const uid_t person = 65534;
    const QString mine = test::makeTempDir(QStringLiteral("person"));
    // Passing -1 as the group leaves the group unchanged. Only the owner matters to this test.
    ASSERT_EQ(chown(QFile::encodeName(mine).constData(), person, gid_t(-1)), 0);
    QFile::setPermissions(mine, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString rootsOwn = test::makeTempDir(QStringLiteral("roots"));
    QFile::setPermissions(rootsOwn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // pkexec sets this variable to the uid of the user who called it. Setting it by hand lets a
    // root process act as if that person had asked, without a prompt.
    env.insert(QStringLiteral("PKEXEC_UID"), QString::number(person));
    p.setProcessEnvironment(env);
    const struct {
        QString out;
        // Both folders are closed to others and differ only in their owner. The person's own
        // folder is accepted, and the one belonging to root is refused even though root could
        // write there.
        int status;
    } runs[] = {{mine + QStringLiteral("/r.json"), 0}, {rootsOwn + QStringLiteral("/r.json"), Admin::kResultFileRefused}};
    for (const auto& run : runs) {
        p.start(QStringLiteral(KORVANE_BINARY), {QStringLiteral("--admin-scan"), QStringLiteral("--out"), run.out});
        // One QProcess serves both runs, so the first must have finished before the loop starts
        // the second.
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), run.status) << run.out.toStdString();
    }
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(mine + QStringLiteral("/r.json")).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, person);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A folder the person does not own is refused.
    EXPECT_FALSE(QFileInfo::exists(rootsOwn + QStringLiteral("/r.json")));
}

TEST(AdminScanMode, OtherModesRefuseToRunAsAdministrator)
{
    if (!test::runningAsRoot())
        GTEST_SKIP() << "needs to run as root";
    // With no arguments the program isn't in scan mode, and as root it must stop with an error
    // that mentions the administrator.
    const RunResult r = runKorvane({});
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(r.err.contains("administrator"));
}

// The whole round trip through the real executable, with the prompt stood in for.
TEST(AdminScan, ScansThroughTheElevatedRunAndReadsTheResultBack)
{
    FakeAdminPrompt elevator;
    Admin::setScanExecutableForTesting(QStringLiteral(KORVANE_BINARY));
    // The space and the apostrophe test the quoting of the command handed to the prompt. Paths in
    // it sit between single quotes, so an unescaped apostrophe would end the path early.
    const QString dir = test::makeTempDir(QStringLiteral("locked folder's"));
    test::writeFileOfSize(dir + QStringLiteral("/big.bin"), 300000);
    test::writeFileOfSize(dir + QStringLiteral("/sub/small.bin"), 5000);
    const QString missing = test::makeTempDir() + QStringLiteral("/gone");

    const Admin::ScanResult result = Admin::scan({dir, missing});
    // Reset before the first ASSERT, since a failing ASSERT leaves the test at once and the
    // setting would carry over into later tests.
    Admin::setScanExecutableForTesting({});

    // The missing path has a tree as well as an error, so a caller can't take the presence of a
    // tree as proof that the path was read.
    ASSERT_EQ(result.trees.size(), 2);
    const FileNode* root = result.trees.value(dir);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->fileCount, 2);
    EXPECT_GE(root->size, 300000);
    ASSERT_EQ(root->childCount(), 2u);
    // Children carry their bare name, while the root of a scanned tree is named by its full path.
    EXPECT_EQ(root->child(0)->name(), QStringLiteral("big.bin"));
    EXPECT_EQ(root->child(0)->parent, root);
    EXPECT_EQ(root->child(1)->child(0)->name(), QStringLiteral("small.bin"));
    EXPECT_TRUE(result.errors.contains(missing));
    EXPECT_FALSE(result.errors.contains(dir));

    // The result file is gone; the log has the summary.
    EXPECT_TRUE(QDir(AppPaths::privateTempDir()).entryList(QDir::Files).isEmpty());
    const QString log = QString::fromUtf8(readAll(Admin::logPath()));
    EXPECT_TRUE(log.contains(QStringLiteral("asked: 2, ran as: uid %1, opened: 1\n  still locked: %2 (")
                                 .arg(getuid())
                                 .arg(missing)))
        << log.toStdString();
}

TEST(AdminScan, FailuresOfTheRunAndOfTheFile)
{
    Admin::setScanExecutableForTesting(QStringLiteral(KORVANE_BINARY));
    {
        // Exit status 126 is how pkexec reports a dismissed dialog. It must surface as a
        // cancellation, not as a failed scan.
        FakeAdminPrompt dismissed(QStringLiteral("exit 126"));
        try {
            Admin::scan({QStringLiteral("/")});
            FAIL();
        } catch (const Admin::Failure& f) {
            EXPECT_TRUE(f.isCancelled());
        }
    }
    {
        // The run "succeeds" but writes something that is not a result.
        FakeAdminPrompt liar(QStringLiteral("for a; do last=$a; done\n"
                                         "out=$(printf '%s' \"$last\" | sed -n \"s/.*--out '\\([^']*\\)'.*/\\1/p\")\n"
                                         "printf 'not json' > \"$out\"; exit 0"));
        try {
            Admin::scan({QStringLiteral("/nowhere")});
            FAIL();
        } catch (const Admin::Failure& f) {
            EXPECT_FALSE(f.isCancelled());
            EXPECT_TRUE(f.description().contains(QLatin1String("could not be read"))) << f.description().toStdString();
        }
        // The result file is removed even when reading it fails.
        EXPECT_TRUE(QDir(AppPaths::privateTempDir()).entryList(QDir::Files).isEmpty());
    }
    {
        // Exit status 0 with no file written is a failure too, and must not be read as an empty
        // result.
        FakeAdminPrompt nothing(QStringLiteral("exit 0"));
        EXPECT_THROW(Admin::scan({QStringLiteral("/nowhere")}), Admin::Failure);
    }
    Admin::setScanExecutableForTesting({});
}

TEST(NodeDTOEncode, BudgetKeepsTheLargestPartsAndAllTotals)
{
    // root: a (3 files), b (2 files), c → 1 + 3 + 1 + 2 + 1 + 1 = 9 nodes... c is a file.
    TreeBuilder b(QStringLiteral("/r"));
    b.file(QStringLiteral("a/1"), 300);
    b.file(QStringLiteral("a/2"), 200);
    b.file(QStringLiteral("a/3"), 100);
    b.file(QStringLiteral("b/1"), 50);
    b.file(QStringLiteral("b/2"), 40);
    b.file(QStringLiteral("c"), 10);
    FileNode* root = b.finish();
    const int all = countNodes(root);
    ASSERT_EQ(all, 9);

    // A budget above the node count changes nothing: 100 still writes 9. With 5, the root, a and
    // its three files use it up. With 1, only the root is written.
    const struct {
        int64_t budget;
        int written;
    } cases[] = {{9, 9}, {100, 9}, {8, 8}, {1, 1}, {5, 5}};
    for (const auto& c : cases) {
        auto tree = ScanTree::create();
        FileNode* back = decodeOne(encodeTree(root, c.budget), *tree);
        EXPECT_EQ(countNodes(back), c.written) << c.budget;
        // Totals are stored in each node, not summed again from the children that were written.
        // Even at budget 1 the lone root still reports all six files.
        EXPECT_EQ(back->size, root->size);
        EXPECT_EQ(back->fileCount, root->fileCount);
    }
    // At one node short, the last node of the depth-first walk ("c") is the one left out.
    auto tree = ScanTree::create();
    // Cutting happens from the end of the walk, so b keeps both of its files and only c
    // disappears.
    FileNode* cut = decodeOne(encodeTree(root, 8), *tree);
    ASSERT_EQ(cut->childCount(), 2u);
    EXPECT_EQ(cut->child(1)->name(), QStringLiteral("b"));
    EXPECT_EQ(cut->child(1)->childCount(), 2u);
}

TEST(NodeDTOEncode, MillionNodeBudget)
{
    auto tree = ScanTree::create();
    FileNode* root = tree->makeNode(std::string_view("/big"), 0, true, 0);
    std::vector<FileNode*> kids;
    kids.reserve(1'000'000);
    for (int i = 0; i < 1'000'000; ++i)
        kids.push_back(tree->makeNode(std::string_view("f"), 1, false, 0));
    tree->setChildren(root, kids);
    // The totals are filled in by hand because this tree is assembled directly, without
    // TreeBuilder.
    root->size = 1'000'000;
    root->fileCount = 1'000'000;

    int64_t budget = NodeDTO::kBudget;
    QByteArray out;
    ASSERT_TRUE(NodeDTO::encode(root, budget, out));
    // The tree has 1,000,001 nodes, one more than fits. The root takes one unit and 999,999
    // children take the rest, so the budget ends at exactly zero and one child is dropped.
    EXPECT_EQ(budget, 0);
    auto back = ScanTree::create();
    FileNode* r = decodeOne(out, *back);
    EXPECT_EQ(r->childCount(), 999'999u);
    EXPECT_EQ(r->size, 1'000'000);
    EXPECT_EQ(r->fileCount, 1'000'000);
}

TEST(NodeDTOEncode, FlagsNamesAndNonFiniteTimes)
{
    TreeBuilder b(QStringLiteral("/r"));
    // A quote, a backslash and a line break each need escaping in JSON, and the name must come
    // back unchanged.
    FileNode* pkg = b.dir(QStringLiteral("App \"x\"\\\n.app"));
    pkg->setIsPackage(true);
    FileNode* locked = b.dir(QStringLiteral("locked"));
    locked->setAccessDenied(true);
    b.file(QStringLiteral("plain"), 7, 1700000000);
    FileNode* root = b.finish();

    auto tree = ScanTree::create();
    FileNode* back = decodeOne(encodeTree(root, 100), *tree);
    ASSERT_EQ(back->childCount(), 3u);
    for (const FileNode* c : back->children()) {
        // Compared in both directions, so a flag that leaks onto a sibling fails the test just as
        // a lost one does.
        EXPECT_EQ(c->isPackage(), c->name().endsWith(QLatin1String(".app")));
        EXPECT_EQ(c->accessDenied(), c->name() == QLatin1String("locked"));
        EXPECT_FALSE(c->isSynthetic());
        if (c->name() == QLatin1String("plain"))
            EXPECT_EQ(c->mtime, 1700000000.0);
    }
    EXPECT_EQ(back->name(), QStringLiteral("/r"));

    // Changes a node of the tree that was encoded successfully a moment ago, so the NaN time alone
    // accounts for the refusal.
    b.find(QStringLiteral("plain"))->mtime = std::nan("");
    int64_t budget = 100;
    QByteArray out;
    EXPECT_FALSE(NodeDTO::encode(root, budget, out));
}

TEST(ScanOutputDecode, MalformedFilesAreErrorsNotCrashes)
{
    // Opens 2000 nested nodes and closes none of them. The reader has to reject this by throwing,
    // without running out of stack.
    const QByteArray deep = QByteArray("{\"trees\":{\"/a\":") + QByteArray("{\"n\":\"x\",\"s\":1,\"d\":true,\"m\":0,\"f\":0,\"c\":[").repeated(2000);
    // The first three inputs aren't JSON objects. Each of the next seven breaks one rule: no
    // whoami, trees as an array, a number as an error text, a node without "s", "c" as an object,
    // a child that isn't an object, and "d" as a string.
    const QByteArray cases[] = {
        "",
        "not json",
        "[]",
        "{\"trees\":{},\"errors\":{}}",
        "{\"trees\":[],\"errors\":{},\"whoami\":\"uid 0\"}",
        "{\"trees\":{},\"errors\":{\"/a\":3},\"whoami\":\"uid 0\"}",
        "{\"trees\":{\"/a\":{\"n\":\"a\",\"d\":true,\"m\":0,\"f\":0}},\"errors\":{},\"whoami\":\"uid 0\"}",
        "{\"trees\":{\"/a\":{\"n\":\"a\",\"s\":1,\"d\":true,\"m\":0,\"f\":0,\"c\":{}}},\"errors\":{},\"whoami\":\"u\"}",
        "{\"trees\":{\"/a\":{\"n\":\"a\",\"s\":1,\"d\":true,\"m\":0,\"f\":0,\"c\":[7]}},\"errors\":{},\"whoami\":\"u\"}",
        "{\"trees\":{\"/a\":{\"n\":\"a\",\"s\":1,\"d\":\"yes\",\"m\":0,\"f\":0}},\"errors\":{},\"whoami\":\"u\"}",
        deep,
    };
    for (const QByteArray& bytes : cases) {
        // A fresh tree for each input keeps nodes left by a failed decode out of the next one.
        auto tree = ScanTree::create();
        EXPECT_THROW(Admin::decodeScanOutput(bytes, *tree), Admin::Failure) << bytes.left(80).toStdString();
    }
    auto tree = ScanTree::create();
    // The valid counterpart shows what may be left out: the parent has no "p" and the child has no
    // "c". One path may also appear under both trees and errors.
    const auto ok = Admin::decodeScanOutput(
        "{\"trees\":{\"/a\":{\"n\":\"a\",\"s\":5,\"d\":true,\"m\":1.5,\"f\":1,\"c\":[{\"n\":\"b\",\"s\":5,\"d\":false,\"p\":true,\"m\":0,\"f\":0}]}},"
        "\"errors\":{\"/a\":\"Permission denied\"},\"whoami\":\"uid 0\"}",
        *tree);
    ASSERT_TRUE(ok.trees.contains(QStringLiteral("/a")));
    EXPECT_EQ(ok.trees.value(QStringLiteral("/a"))->child(0)->isPackage(), true);
    EXPECT_EQ(ok.errors.value(QStringLiteral("/a")), QStringLiteral("Permission denied"));
}
