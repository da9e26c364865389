// Runs one of our conversions once, for bench/shrink-compare.sh:
//   shrink_bench video SOURCE.mov OUT.mov QUALITY
//   shrink_bench heic SOURCE.jpg OUT.heic QUALITY
// The output must not exist. Prints nothing on success; a failure's
// sentence and exit code 1 otherwise.
#include "model/shrink/ShrinkPhoto.h"
#include "model/shrink/ShrinkVideo.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

using namespace korvane;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: shrink_bench video|heic SOURCE OUT QUALITY\n");
        return 2;
    }
    const QByteArray mode = argv[1];
    const QByteArray source = QFile::encodeName(QString::fromLocal8Bit(argv[2]));
    const QByteArray out = QFile::encodeName(QString::fromLocal8Bit(argv[3]));
    const double quality = QByteArray(argv[4]).toDouble();
    try {
        if (mode == "video") {
            VideoShrinkSettings s;
            s.quality = quality;
            Shrinker::transcodeVideo(source, out, Shrinker::VideoFileType::QuickTime, s);
        } else {
            PhotoShrinkSettings s;
            s.quality = quality;
            s.asHEIC = true;
            Shrinker::savePhoto(source, out, s);
        }
    } catch (const Shrinker::Failure& f) {
        std::fprintf(stderr, "%s\n", f.message().toLocal8Bit().constData());
        return 1;
    } catch (const std::exception& e) {  // e.g. the media part could not be loaded
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
