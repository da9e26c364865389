// The memory a video shrink job leaves behind, for bench/shrink-memory.sh:
//   shrink_memory SOURCE.mov [--files N] [--keep]
// Converts SOURCE N times (3 unless told) at quality 0.75, one after the
// other, each on a pool thread as the shrink job runs them, into a private
// scratch folder it removes. As the window does, the malloc arenas are
// bounded at start and each conversion's freed memory is handed back on its
// thread; --keep does neither, to show what the window kept before. Prints
// the resident size before the job, at its peak and once it has ended, the
// time the hand-back took, and the goal: back within 100 MB of the size
// before the job.
#include "Goal.h"
#include "ScratchFolder.h"
#include "model/shrink/ShrinkVideo.h"
#include "platform/MemoryRelease.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <cstdio>
#include <cstring>

using namespace korvane;

namespace {
double mb(int64_t bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}
}  // namespace

int main(int argc, char** argv)
{
    bool keep = false;
    for (int i = 1; i < argc; ++i)
        keep = keep || !std::strcmp(argv[i], "--keep");
    if (!keep)
        platform::boundMallocArenas();
    QCoreApplication app(argc, argv);
    const char* source = nullptr;
    int files = 3;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--files") && i + 1 < argc)
            files = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--keep"))
            source = argv[i];
    }
    if (!source) {
        std::fprintf(stderr, "usage: shrink_memory SOURCE.mov [--files N] [--keep]\n");
        return 2;
    }
    QTemporaryDir dir(bench::privateScratchBase() + QStringLiteral("/shrink-memory-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QByteArray in = QFile::encodeName(QString::fromLocal8Bit(source));
    const int64_t before = platform::residentBytes();
    std::atomic<int64_t> releaseNs{0};
    for (int i = 0; i < files; ++i) {
        const QByteArray out = QFile::encodeName(dir.filePath(QStringLiteral("out%1.mov").arg(i)));
        auto done = QtConcurrent::run([in, out, keep, &releaseNs]() -> QString {
            QString failure;
            try {
                VideoShrinkSettings s;
                s.quality = 0.75;
                Shrinker::transcodeVideo(in, out, Shrinker::VideoFileType::QuickTime, s);
            } catch (const Shrinker::Failure& f) {
                failure = f.message();
            }
            if (!keep) {
                QElapsedTimer t;
                t.start();
                platform::releaseFreedMemory();
                releaseNs += t.nsecsElapsed();
            }
            return failure;
        });
        done.waitForFinished();
        if (!done.result().isEmpty()) {
            std::fprintf(stderr, "%s\n", done.result().toLocal8Bit().constData());
            return 1;
        }
    }
    const int64_t peak = platform::peakResidentBytes();
    const int64_t after = platform::residentBytes();
    const double over = mb(after - before);
    std::printf("%d files%s; resident MB: before %.0f, peak %.0f, after the job %.0f\n", files,
                keep ? " (--keep: nothing handed back)" : "", mb(before), mb(peak), mb(after));
    if (!keep)
        std::printf("handing back took %.1f ms in all\n", double(releaseNs.load()) / 1e6);
    std::printf("kept after the job, over the size before: %s\n",
                bench::goalText(over, bench::Goal::AtMost, 100, " MB").c_str());
    return 0;
}
