// Picture grids and group rows of the "Google Photos" window.
// Placeholder until the grids land: a plain label with the list's note.
#include "views/photos/PhotoParts.h"

#include <QLabel>

namespace korvane {

QWidget* makePhotoGrid(GooglePhotos&, const QList<PhotoItem>&, const QString&, const QString& note, QWidget* extra,
                       const GooglePhotosHooks&, QWidget* parent)
{
    delete extra;
    return new QLabel(note, parent);
}

QWidget* makePhotoGroups(GooglePhotos&, const QList<PhotoGroup>&, const QString&, const QString& note,
                         const GooglePhotosHooks&, QWidget* parent)
{
    return new QLabel(note, parent);
}

}  // namespace korvane
