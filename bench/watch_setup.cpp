// Lays out the work of one hourly watch pass for bench/watch-pass.sh, in the
// home folder named by HOME and XDG_* (a throw-away one), afresh each time:
//   - 25 logs of 40,000,000 bytes, each guarded at 10,000,000 bytes;
//   - 25 folders of 200 entries, each guarded at 30 days; half of the
//     entries carry a modification time 90 days ahead, so with the clock
//     moved 100 days on (birth times can't be backdated) the other half is
//     old and goes to the Trash, these stay;
//   - a snapshot of "/" with 20,000 entries, each naming a file that exists
//     and has not grown (made once, kept between runs);
//   - an empty Trash.
// Usage: watch_setup WORKDIR
#include "model/guards/FolderGuards.h"
#include "model/guards/SizeGuards.h"
#include "model/guards/SizeSnapshot.h"
#include "model/scan/Fmt.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

using namespace korvane;

namespace {
constexpr int kLogs = 25;
constexpr int64_t kLogBytes = 40'000'000;
constexpr int64_t kLogLimit = 10'000'000;
constexpr int kFolders = 25;
constexpr int kEntries = 200;
constexpr int kFolderDays = 30;
constexpr int kSnapshotEntries = 20'000;
constexpr int kSnapshotPerFolder = 500;

bool writeLog(const QString& path)
{
    QByteArray block;
    for (int line = 0; block.size() < (1 << 20); ++line)
        block += "2026-12-16T10:00:00Z worker-" + QByteArray::number(line % 16)
                 + " handled request " + QByteArray::number(line) + " in 3 ms\n";
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (int64_t written = 0; written < kLogBytes;) {
        const int64_t n = std::min<int64_t>(block.size(), kLogBytes - written);
        if (f.write(block.constData(), n) != n)
            return false;
        written += n;
    }
    return f.flush();
}

bool setFutureMtime(const QString& path, int64_t secondsAhead)
{
    const struct timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) + secondsAhead, 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

int fail(const char* what, const QString& path)
{
    std::fprintf(stderr, "watch_setup: %s: %s\n", what, qPrintable(path));
    return 1;
}
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Korvane"));
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s WORKDIR\n", argv[0]);
        return 2;
    }
    const QString work = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const QString home = Fmt::home();

    // Logs, rewritten whole: the last pass cut them.
    QDir().mkpath(work + QStringLiteral("/logs"));
    QList<SizeGuard> sizeGuards;
    for (int i = 0; i < kLogs; ++i) {
        const QString log = work + QStringLiteral("/logs/service-%1.log").arg(i, 2, 10, QLatin1Char('0'));
        if (!writeLog(log))
            return fail("cannot write", log);
        sizeGuards.append({log, kLogLimit});
    }
    SizeGuards::setAll(sizeGuards);

    // Folders in Downloads, filled again; the Trash the last pass filled is emptied.
    QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash"))
        .removeRecursively();
    QList<FolderGuard> folderGuards;
    for (int i = 0; i < kFolders; ++i) {
        const QString folder = home + QStringLiteral("/Downloads/batch-%1").arg(i, 2, 10, QLatin1Char('0'));
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        for (int e = 0; e < kEntries; ++e) {
            const QString entry = folder + QStringLiteral("/download-%1.bin").arg(e, 3, 10, QLatin1Char('0'));
            QFile f(entry);
            if (!f.open(QIODevice::WriteOnly) || f.write("payload\n") != 8)
                return fail("cannot write", entry);
            f.close();
            if (e % 2 == 1 && !setFutureMtime(entry, int64_t(90) * 86'400))
                return fail("cannot date", entry);
        }
        if (!FolderGuards::allowed(folder))
            return fail("folder guards refuse", folder);
        folderGuards.append({folder, kFolderDays});
    }
    FolderGuards::setAll(folderGuards);

    // The snapshot's files exist once; the snapshot itself is written anew.
    SizeSnapshot snapshot;
    snapshot.date = QDateTime::currentDateTimeUtc().addDays(-1);
    snapshot.complete = true;
    for (int i = 0; i < kSnapshotEntries; ++i) {
        const QString folder = work + QStringLiteral("/snapshot/d%1").arg(i / kSnapshotPerFolder);
        const QString file = folder + QStringLiteral("/item-%1").arg(i);
        if (!QFile::exists(file)) {
            QDir().mkpath(folder);
            QFile f(file);
            if (!f.open(QIODevice::WriteOnly))
                return fail("cannot write", file);
        }
        snapshot.sizes.insert(file, 0);
    }
    snapshot.total = 0;
    snapshot.save(QStringLiteral("/"));
    if (!SizeSnapshot::load(QStringLiteral("/")))
        return fail("snapshot not readable", QStringLiteral("/"));
    return 0;
}
