#pragma once
// Where the analyser gets its small images: a picture's id and a side in,
// an upright image whose longer side is at most `side` out (null when there
// is no readable picture). Implementations are called from many threads at
// once and must keep no unguarded shared state.
#include <QImage>
#include <QString>

namespace korvane {

class PhotoSource {
public:
    virtual ~PhotoSource() = default;
    virtual QImage thumbnail(const QString& id, int side) const = 0;
};

}  // namespace korvane
