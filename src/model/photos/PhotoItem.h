#pragma once
// One picture or video of a photo cleanup, as the analyser sees it: what the
// library says of it (name, date, size, pixels, favourite, video) and what
// the analyser measured (sharpness, brightness, score). A value; equal over
// all fields.
#include <QString>
#include <cstdint>

namespace korvane {

struct PhotoItem {
    QString id;        // the picture's id in its library
    QString name{};    // file name; empty when the library gives none
    double date = 0;   // when taken, seconds since 1970
    int64_t size = 0;  // bytes it takes
    int width = 0;
    int height = 0;
    bool isScreenshot = false;
    bool isFavorite = false;
    bool isVideo = false;
    double duration = 0;  // seconds; 0 for stills
    double sharp = 0;     // variance of the Laplacian of a grey copy; 0 until measured
    double light = 0.5;   // mean brightness 0…1; 0.5 until measured
    float score = 0;      // overall quality score; there is no scorer here, so always 0

    friend bool operator==(const PhotoItem&, const PhotoItem&) = default;
};

}  // namespace korvane
