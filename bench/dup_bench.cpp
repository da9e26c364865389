// Times one duplicate search of a folder: a disk scan with HOME set to the
// folder's parent (so the tree counts as the person's own), then
// DuplicateSearch::run. Usage: dup_bench PATH [GROUPS_OUT]
// Prints: scan and search seconds, sets, duplicates, hashed bytes, peak RSS.
// GROUPS_OUT gets one line per group: its member paths sorted, tab-separated,
// lines sorted, for comparing with other tools' groups.
#include "model/duplicates/DuplicateSearch.h"
#include "model/scan/DiskScanner.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>

using namespace korvane;

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PATH [GROUPS_OUT]\n", argv[0]);
        return 2;
    }
    const QString path = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    qputenv("HOME", QFile::encodeName(QDir(path + "/..").absolutePath()));
    const auto t0 = std::chrono::steady_clock::now();
    auto scanner = DiskScanner::forPath(path, false);
    FileNode* root = scanner->scan(path);
    const auto t1 = std::chrono::steady_clock::now();
    DuplicateSearch search;
    const QList<DuplicateGroup> groups = search.run(scanner->tree(), root, false);
    const auto t2 = std::chrono::steady_clock::now();
    int duplicates = 0;
    QStringList lines;
    for (const DuplicateGroup& g : groups) {
        duplicates += int(g.files.size()) - 1;
        QStringList members;
        for (FileNode* f : g.files)
            members.append(f->path());
        members.sort();
        lines.append(members.join('\t'));
    }
    lines.sort();
    if (argc > 2) {
        QFile out(QString::fromLocal8Bit(argv[2]));
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write((lines.join('\n') + '\n').toUtf8());
    }
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    const double searchSeconds = std::chrono::duration<double>(t2 - t1).count();
    std::printf("scan %.3f s, search %.3f s, %d duplicates in %lld sets, hashed %lld bytes, peak RSS %ld KiB\n",
                std::chrono::duration<double>(t1 - t0).count(), searchSeconds, duplicates,
                static_cast<long long>(groups.size()), static_cast<long long>(search.progress().first),
                ru.ru_maxrss);
    return 0;
}
