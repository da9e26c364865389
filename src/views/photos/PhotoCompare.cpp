// The comparison sheet and the previews of the "Google Photos" window.
// Placeholder until they land.
#include "views/photos/PhotoParts.h"

#include <QDialog>
#include <QLabel>

namespace korvane {

QDialog* makeComparePhotosSheet(GooglePhotos&, const ComparedPhotos&, QWidget* parent)
{
    return new QDialog(parent);
}

QWidget* makePreviewImage(const QString&, QWidget* parent)
{
    return new QLabel(parent);
}

}  // namespace korvane
