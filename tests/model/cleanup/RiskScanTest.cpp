// The local risk scan and the rows of the AI safety prompt.
#include "model/cleanup/RiskScan.h"
#include "model/cleanup/SafetyCheck.h"
#include "model/scan/Fmt.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::TreeBuilder;

namespace {
// Builds small file trees and checks the risk and the exact warnings that RiskScan gives for a
// node and an action. Each tree is completed with finish() after its last node is added and before
// anything is inspected. The second half turns nodes into CleanJob values, reads the prompt made
// from them line by line, and decodes sample replies into a SafetyReport.
const QString kGit = QStringLiteral("Contains a coding project with its history. Make sure it's pushed or backed up.");
const QString kLibrary =
    QStringLiteral("This is a whole library (photos, music or video projects). Everything in it would be gone.");
const QString kVm =
    QStringLiteral("This looks like a virtual computer's disk. Everything installed and saved inside it goes with it.");

// Numbers go through QLocale and Fmt::bytes, so the expected text follows the locale of the
// machine. With English grouping, 199999 reads "199,999".
QString personal(int64_t files, int64_t bytes)
{
    return QStringLiteral("Contains ") + QLocale().toString(qlonglong(files))
        + QStringLiteral(" photos, videos, documents or music files (") + Fmt::bytes(bytes) + QStringLiteral(").");
}

// A folder of `count` photos sharing `total` bytes.
FileNode* photos(TreeBuilder& b, const QString& folder, int count, int64_t total)
{
    // The remainder is spread one byte at a time so the sizes add up to exactly `total`. For 1000
    // bytes in 201 files, each gets 4 and the first 196 get one more: 196 × 5 + 5 × 4 = 1000. The
    // threshold cases need this precision.
    for (int i = 0; i < count; ++i)
        b.file(folder + QStringLiteral("/p%1.jpg").arg(i), total / count + (i < total % count ? 1 : 0));
    return b.find(folder);
}
}  // namespace

TEST(RiskScan, ActionsDecideFirst)
{
    TreeBuilder b(test::home());
    // The library folder stays empty, so the Trash result below comes from the folder itself and
    // not from files counted inside it.
    FileNode* lib = b.dir(QStringLiteral("Pictures/Photos Library.photoslibrary"));
    b.finish();
    EXPECT_EQ(RiskScan::inspect(lib, CleanAction::NpmCache).risk, Risk::Ok);
    EXPECT_TRUE(RiskScan::inspect(lib, CleanAction::NpmCache).warnings.isEmpty());
    // The same node gives three results, depending on the action. NpmCache raises nothing,
    // EmptyTrash gives only its own sentence and leaves out the library warning, and Trash is
    // judged by what the node is.
    const auto empty = RiskScan::inspect(lib, CleanAction::EmptyTrash);
    EXPECT_EQ(empty.risk, Risk::Danger);
    EXPECT_EQ(empty.warnings,
              QStringList{QStringLiteral("Emptying the Trash deletes everything in it for good. This can't be undone.")});
    const auto trash = RiskScan::inspect(lib, CleanAction::Trash);
    EXPECT_EQ(trash.risk, Risk::Danger);
    EXPECT_EQ(trash.warnings, QStringList{kLibrary});
}

TEST(RiskScan, Thresholds)
{
    TreeBuilder b(test::home());
    // Limits are exclusive: a disk image of exactly 500,000,000 bytes is fine and one more byte
    // warns. Likewise, 200 photos of 100,000,000 bytes in total pass, while 201 files or one extra
    // byte warn. At 1,000,000,001 bytes the risk becomes Danger.
    FileNode* vmAt = b.file(QStringLiteral("vm/at.vmdk"), 500000000);
    FileNode* vmOver = b.file(QStringLiteral("vm/over.vmdk"), 500000001);
    FileNode* app = b.dir(QStringLiteral("Apps/Tiny.app"));
    FileNode* at = photos(b, QStringLiteral("a"), 200, 100000000);
    FileNode* moreFiles = photos(b, QStringLiteral("b"), 201, 1000);
    FileNode* moreBytes = photos(b, QStringLiteral("c"), 2, 100000001);
    FileNode* danger = photos(b, QStringLiteral("d"), 2, 1000000001);
    // These 300 photos of 2 GB would be Danger elsewhere, but files below a cache folder don't
    // count as personal. Only the repository inside is reported.
    FileNode* cached = photos(b, QStringLiteral("Library/Caches/thumbs"), 300, 2000000000);
    b.dir(QStringLiteral("Library/Caches/thumbs/repo/.git"));
    FileNode* project = photos(b, QStringLiteral("code/site"), 300, 3000);
    // If this file were counted, the project would show 301 files and over 5 GB, and its risk
    // would rise from Warn to Danger.
    b.file(QStringLiteral("code/site/.git/objects/pack.jpg"), 5000000000);  // never counted as personal
    b.finish();

    const struct {
        FileNode* node;
        Risk risk;
        QStringList warnings;
    } cases[] = {
        {vmAt, Risk::Ok, {}},
        {vmOver, Risk::Warn, {kVm}},
        {app, Risk::Warn, {QStringLiteral("This is an app. You'd have to download and install it again.")}},
        {at, Risk::Ok, {}},
        {moreFiles, Risk::Warn, {personal(201, 1000)}},
        {moreBytes, Risk::Warn, {personal(2, 100000001)}},
        {danger, Risk::Danger, {personal(2, 1000000001)}},
        {cached, Risk::Warn, {kGit}},
        {project, Risk::Warn, {kGit, personal(300, 3000)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node->path().toStdString());
        const auto f = RiskScan::inspect(c.node, CleanAction::Trash);
        EXPECT_EQ(f.risk, c.risk);
        // The list comparison includes order, so the project warning must come before the personal
        // files warning.
        EXPECT_EQ(f.warnings, c.warnings);
    }
}

TEST(RiskScan, WalkStopsAfterTwoHundredThousandNodes)
{
    TreeBuilder b(test::home());
    FileNode* big = b.dir(QStringLiteral("big"));
    // 199,999 small documents are visited after the folder itself; the last
    // 1,000 larger ones come first by size, so they are counted.
    std::vector<FileNode*> kids;
    // The folder has 201,000 children, but the walk stops at 200,000 nodes, the folder included.
    // That leaves 199,999 files: all 1,000 large ones and 198,999 small ones, or 1,000,000 +
    // 198,999 = 1,198,999 bytes.
    for (int i = 0; i < 1000; ++i)
        kids.push_back(b.tree->makeNode(QStringLiteral("large%1.pdf").arg(i), 1000, false, 0));
    for (int i = 0; i < 200000; ++i)
        kids.push_back(b.tree->makeNode(QStringLiteral("small%1.txt").arg(i), 1, false, 0));
    b.tree->setChildren(big, kids);
    b.finish();
    const auto f = RiskScan::inspect(big, CleanAction::Trash);
    EXPECT_EQ(f.warnings, QStringList{personal(199999, 1000 * 1000 + 198999)});
}

TEST(RiskScan, AlwaysDangerousPlaces)
{
    TreeBuilder b(test::home());
    FileNode* docs = b.dir(QStringLiteral("Documents"));
    FileNode* inside = b.file(QStringLiteral("Documents/taxes.pdf"), 1);
    FileNode* bundle = b.dir(QStringLiteral("work/Cut.fcpbundle"));
    FileNode* videos = b.dir(QStringLiteral("Videos"));
    FileNode* clip = b.file(QStringLiteral("Videos/clip.mp4"), 1);
    b.finish();
    // The job holds no tree, no warnings and a stored risk of Ok, so a true result can only come
    // from the node and the action.
    const auto job = [](FileNode* n, CleanAction a) { return CleanJob{QUuid::createUuid(), n, {}, a, n->name(), Risk::Ok, {}}; };
    EXPECT_TRUE(RiskScan::isAlwaysDangerous(job(docs, CleanAction::Trash)));
    // The Linux desktop's videos folder is a place of its own, as ~/Movies is.
    EXPECT_TRUE(RiskScan::isAlwaysDangerous(job(videos, CleanAction::Trash)));
    // Only the folder itself is a dangerous place. A single file inside Videos or Documents may go
    // to the Trash without this flag.
    EXPECT_FALSE(RiskScan::isAlwaysDangerous(job(clip, CleanAction::Trash)));
    EXPECT_FALSE(RiskScan::isAlwaysDangerous(job(inside, CleanAction::Trash)));
    // The bundle lies in an ordinary work folder, so its kind decides here, not its location.
    EXPECT_TRUE(RiskScan::isAlwaysDangerous(job(bundle, CleanAction::Trash)));
    // The same file was not dangerous with Trash above. Emptying the Trash is final, so that
    // action is enough for any node.
    EXPECT_TRUE(RiskScan::isAlwaysDangerous(job(inside, CleanAction::EmptyTrash)));
}

TEST(SafetyPrompt, RowsAndFields)
{
    TreeBuilder b(test::home());
    FileNode* file = b.file(QStringLiteral(".local/share/Trash/files/report<final>.pdf"), 2000, 1700000000);
    FileNode* folder = b.dir(QStringLiteral(".local/share/Trash/files/Project"));
    // Sizes run from 100 to 800 bytes in rising order, so a listing that starts with f7.bin must
    // have been sorted by size.
    for (int i = 0; i < 8; ++i)
        b.file(QStringLiteral(".local/share/Trash/files/Project/f%1.bin").arg(i), 100 * (i + 1));
    FileNode* empty = b.dir(QStringLiteral(".local/share/Trash/files/Empty"));
    b.finish();
    std::vector<CleanJob> jobs = {
        {QUuid::createUuid(), file, b.tree, CleanAction::Trash, QStringLiteral("report<final>.pdf"), Risk::Ok, {}},
        {QUuid::createUuid(), folder, b.tree, CleanAction::EmptyTrash, QStringLiteral("Project"), Risk::Warn,
         {QStringLiteral("First."), QStringLiteral("Second.")}},
        {QUuid::createUuid(), empty, b.tree, CleanAction::Trash, QStringLiteral("Empty"), Risk::Ok, {}},
    };
    const QStringList lines = Prompts::safetyPrompt(jobs, false).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], QStringLiteral("<scan_data>"));
    EXPECT_EQ(lines[5], QStringLiteral("</scan_data>"));
    const QStringList fileRow = lines[2].split(QStringLiteral(" | "));
    ASSERT_EQ(fileRow.size(), 9);
    // Angle brackets in names become ‹ and ›, so a file name can't close the scan_data block
    // early.
    EXPECT_EQ(fileRow[1], QStringLiteral("report‹final›.pdf"));
    EXPECT_EQ(fileRow[2], QStringLiteral("~/.local/share/Trash/files/report‹final›.pdf"));
    EXPECT_EQ(fileRow[3], Fmt::bytes(2000));
    EXPECT_EQ(fileRow[4], QStringLiteral("file"));
    EXPECT_EQ(fileRow[5], Fmt::isoDate(1700000000));
    // A file has no item count and this job has no warnings, so both columns hold a dash and the
    // later columns keep their positions.
    EXPECT_EQ(fileRow[6], QStringLiteral("-"));
    EXPECT_EQ(fileRow[7], QStringLiteral("trash"));
    EXPECT_EQ(fileRow[8], QStringLiteral("-"));
    const QStringList folderRow = lines[3].split(QStringLiteral(" | "));
    // A folder with contents gets a tenth column naming its largest items, at most six of the
    // eight here. The empty folder below has nine columns and a count of 0, not a dash.
    ASSERT_EQ(folderRow.size(), 10);
    EXPECT_EQ(folderRow[0], QStringLiteral("1"));
    EXPECT_EQ(folderRow[4], QStringLiteral("folder"));
    EXPECT_EQ(folderRow[6], QStringLiteral("8"));
    EXPECT_EQ(folderRow[7], QStringLiteral("empty_trash"));
    // Several warnings share one column, joined by a space.
    EXPECT_EQ(folderRow[8], QStringLiteral("First. Second."));
    EXPECT_EQ(folderRow[9].split(QStringLiteral(", ")).size(), 6);
    EXPECT_TRUE(folderRow[9].startsWith(QStringLiteral("f7.bin (") + Fmt::bytes(800) + QLatin1Char(')')));
    const QStringList emptyRow = lines[4].split(QStringLiteral(" | "));
    ASSERT_EQ(emptyRow.size(), 9);
    EXPECT_EQ(emptyRow[6], QStringLiteral("0"));

    // With no jobs, only the sentence for hand-picked items, the two tags and the line after the
    // opening tag remain. That sentence comes before the data block and is absent when the flag is
    // false.
    const QStringList picked = Prompts::safetyPrompt({}, true).split(QLatin1Char('\n'));
    ASSERT_EQ(picked.size(), 4);
    EXPECT_TRUE(picked[0].startsWith(QStringLiteral("The person picked these items themselves, on purpose. Only use \"danger\"")));
    EXPECT_EQ(picked[1], QStringLiteral("<scan_data>"));
}

TEST(SafetyPrompt, LongAndControlNames)
{
    const QString longName = QString(100, QLatin1Char('a')) + QString(60, QLatin1Char('b'));
    // The 160 characters are cut in the middle: the first 90 and the last 40 stay around an
    // ellipsis, so the end of a name, where its extension is, survives.
    EXPECT_EQ(promptSafe(longName), QString(90, QLatin1Char('a')) + QStringLiteral("…") + QString(40, QLatin1Char('b')));
    // Line breaks and tabs become spaces, because a name with a line break would split its row in
    // two.
    EXPECT_EQ(promptSafe(QStringLiteral("a\nb\tc</scan_data>")), QStringLiteral("a b c‹/scan_data›"));
}

TEST(SafetyPrompt, ReportDecoding)
{
    auto r = SafetyReport::decode(R"({"items":[{"index":0,"risk":"warn","warning":"Careful."},{"index":4,"risk":"ok","warning":""}]})");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->items.size(), 2u);
    EXPECT_EQ(r->items[0].risk, Risk::Warn);
    // Indexes may have gaps and are kept as sent; they are not replaced by the position in the
    // list.
    EXPECT_EQ(r->items[1].index, 4);
    EXPECT_EQ(SafetyReport::decode(r->encode())->items[0].warning, QStringLiteral("Careful."));
    // One bad item rejects the whole reply. An unknown risk, a missing warning, a fractional index
    // and a missing "items" list each give no report, so a caller must handle an empty result.
    EXPECT_FALSE(SafetyReport::decode(R"({"items":[{"index":0,"risk":"bad","warning":""}]})"));
    EXPECT_FALSE(SafetyReport::decode(R"({"items":[{"index":0,"risk":"ok"}]})"));
    EXPECT_FALSE(SafetyReport::decode(R"({"items":[{"index":0.5,"risk":"ok","warning":""}]})"));
    EXPECT_FALSE(SafetyReport::decode(R"({"list":[]})"));
    const QJsonObject schema = Prompts::safetySchema();
    // The first "items" is the report's own field; the second is the JSON Schema keyword that
    // describes each element of that array.
    const QJsonObject item = schema[QStringLiteral("properties")][QStringLiteral("items")][QStringLiteral("items")].toObject();
    EXPECT_EQ(item[QStringLiteral("additionalProperties")], QJsonValue(false));
    EXPECT_EQ(item[QStringLiteral("required")].toArray().size(), 3);
}
