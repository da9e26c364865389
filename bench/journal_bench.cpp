// Times reading a Nextcloud client's sync journal of 2 million rows (by
// default) into placeholder sizes, and then looking up every placeholder the
// way a cloud scan does (through the scan's size hook), as one whole.
// The journal is laid out as the client writes it (table `metadata` with its
// usual columns, write-ahead-log mode), three quarters of its rows online-only
// placeholders ("….nextcloud"), in a scratch folder of the private runtime
// folder, removed at the end.
// Goal on 8 cores: the whole under 2 s.
// Usage: journal_bench [--runs N] [ROWS]
#include "Goal.h"
#include "ScratchFolder.h"
#include "BenchArgs.h"
#include "model/cloud/PlaceholderSizes.h"
#include "platform/CloudClients.h"
#include "platform/NextcloudJournal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>
#include <string>
#include <vector>

using namespace korvane;

namespace {

// Folder and name stay apart because the size hook is asked with the two separately, while the
// journal stores them joined by a slash. The same rows serve both the writing and the later
// look-ups.
struct JournalRow {
    std::string folder;  // relative, "" at the top
    std::string name;
    int64_t size = 0;
};

std::vector<JournalRow> journalRows(int rows)
{
    std::vector<JournalRow> out;
    out.reserve(size_t(rows));
    for (int i = 0; i < rows; ++i) {
        JournalRow r;
        // Each album holds 500 rows and each year 200 albums. Row 123456 lands in
        // "Photos/2001/Album 246".
        r.folder = "Photos/" + std::to_string(2000 + i / 100000) + "/Album " + std::to_string(i / 500);
        // Rows whose index divides by 4 keep the plain name; the three after each of them get the
        // suffix.
        r.name = "IMG_" + std::to_string(i) + ".jpg" + (i % 4 ? ".nextcloud" : "");
        // The remainder is taken before the addition, so sizes run from 1,000,000 to 9,999,999:
        // row 250,000 gives 9,250,000 % 9,000,000 + 1,000,000 = 1,250,000. The cast keeps the
        // product in 64 bits for very large row counts.
        r.size = 1'000'000 + int64_t(i) * 37 % 9'000'000;
        out.push_back(std::move(r));
    }
    return out;
}

// Returns false if any step fails. The first failure sticks in `ok`, so later statements are
// skipped, COMMIT included, and closing the database then rolls the open transaction back.
bool writeJournal(const QString& file, const std::vector<JournalRow>& rows)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        // SQLite can hand out a handle even when opening fails, and it still has to be released.
        sqlite3_close(db);
        return false;
    }
    bool ok = true;
    const auto exec = [&](const char* sql) { ok = ok && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; };
    exec("PRAGMA journal_mode=WAL");
    exec("CREATE TABLE metadata(phash INTEGER(8), pathlen INTEGER, path VARCHAR(4096), inode INTEGER, "
         "modtime INTEGER(8), type INTEGER, md5 VARCHAR(32), fileid VARCHAR(128), filesize BIGINT, "
         "PRIMARY KEY(phash))");
    // One transaction around all the inserts; otherwise SQLite would commit every row by itself.
    exec("BEGIN");
    sqlite3_stmt* insert = nullptr;
    ok = ok
         && sqlite3_prepare_v2(db,
                               "INSERT INTO metadata(phash, pathlen, path, inode, modtime, type, md5, fileid, filesize) "
                               "VALUES(?1, ?2, ?3, ?4, 1700000000, 4, 'd41d8cd98f00b204e9800998ecf8427e', ?5, ?6)",
                               -1, &insert, nullptr)
                == SQLITE_OK;
    // A plain counter from 1 stands in for the path hash, which keeps the primary key unique
    // without computing anything.
    int64_t hash = 1;
    for (const JournalRow& r : rows) {
        if (!ok)
            break;
        const std::string path = r.folder + "/" + r.name;
        const std::string id = std::to_string(hash) + "oc1234abcd";
        sqlite3_bind_int64(insert, 1, hash);
        sqlite3_bind_int64(insert, 2, int64_t(path.size()));
        // SQLITE_TRANSIENT makes SQLite copy the text. `path` and `id` die at the end of each
        // pass, while the bindings outlive the reset.
        sqlite3_bind_text(insert, 3, path.data(), int(path.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 4, 1000000 + hash);
        sqlite3_bind_text(insert, 5, id.data(), int(id.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 6, r.size);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
        ++hash;
    }
    // Must come before the close, which refuses while a statement is still alive. After a failed
    // prepare the pointer is null and this does nothing.
    sqlite3_finalize(insert);
    exec("COMMIT");
    sqlite3_close(db);
    return ok;
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bench::BenchArgs args = bench::parseBenchArgs(argc, argv, 3);
    // The positional argument is a row count here. Text that is no number reads as 0 and is raised
    // to 1.
    const int rowCount = args.path ? std::max(1, std::atoi(args.path)) : 2'000'000;

    // Removed by its destructor, so the early returns below clean up too.
    QTemporaryDir scratch(bench::privateScratchBase() + QStringLiteral("/journal-bench-XXXXXX"));
    if (!scratch.isValid()) {
        std::fprintf(stderr, "journal_bench: no scratch folder\n");
        return 1;
    }
    const QString root = scratch.path();
    const std::vector<JournalRow> rows = journalRows(rowCount);
    if (!writeJournal(root + QStringLiteral("/.sync_0123456789ab.db"), rows)) {
        std::fprintf(stderr, "journal_bench: SQLite could not write the journal\n");
        return 1;
    }
    std::printf("journal: %d rows, %lld MB\n", rowCount,
                static_cast<long long>(QFile(root + QStringLiteral("/.sync_0123456789ab.db")).size() >> 20));

    platform::CloudRoot cloudRoot;
    cloudRoot.path = root;
    cloudRoot.placeholders = true;
    const std::string rootBytes = QFile::encodeName(root).toStdString();
    std::vector<double> readMs, wholeMs;
    for (int run = 0; run < args.runs; ++run) {
        auto start = std::chrono::steady_clock::now();
        // The read alone, timed first. Its result is only counted; the hook below does not reuse
        // it.
        const auto sizes = qsizetype(platform::NextcloudJournal::placeholderSizes(root).size());
        readMs.push_back(msSince(start));

        start = std::chrono::steady_clock::now();
        // The journal is loaded through this callback inside the timed span, so the second figure
        // already contains a read of its own and must not be added to the first.
        const DiskScanner::SizeOverride hook = PlaceholderSizes::forScan(root, {cloudRoot},
            [](const QString& r) { return platform::NextcloudJournal::placeholderSizes(r); });
        int64_t found = 0;
        std::string folder;
        for (const JournalRow& r : rows) {
            // Reuses one string's storage across the rows, so building the folder path adds little
            // to the measured look-ups.
            folder.assign(rootBytes).append("/").append(r.folder);
            if (hook && hook(folder, r.name, 1))
                ++found;
        }
        wholeMs.push_back(msSince(start));
        std::printf("run %d: %lld sizes, %lld found by the scan's hook; journal read %.0f ms, read and every "
                    "look-up %.0f ms\n",
                    run + 1, static_cast<long long>(sizes), static_cast<long long>(found), readMs.back(),
                    wholeMs.back());
    }
    std::sort(wholeMs.begin(), wholeMs.end());
    std::sort(readMs.begin(), readMs.end());
    // With an even number of runs this is the upper of the two middle values: index 2 of 4.
    const double median = wholeMs[wholeMs.size() / 2];
    std::printf("median: journal read %.0f ms; read and every look-up of %d rows %s\n",
                readMs[readMs.size() / 2], rowCount, bench::goalText(median / 1000, bench::Goal::Under, 2, " s").c_str());
    return 0;
}
