// The storage tab and the list of pictures also on this computer.
// Placeholder until they land.
#include "views/photos/PhotoParts.h"

#include <QLabel>

namespace korvane {

QWidget* makeStorageList(GooglePhotos&, const GooglePhotosHooks&, QWidget* parent)
{
    return new QLabel(parent);
}

QWidget* makeBackupQualityCard(GooglePhotos&, const GooglePhotosHooks&, QWidget* parent)
{
    auto* card = new QLabel(parent);
    card->hide();
    return card;
}

QWidget* makeMacList(GooglePhotos&, const GooglePhotosHooks&, QWidget* parent)
{
    return new QLabel(parent);
}

QWidget* makeBackBar(GooglePhotos&, QWidget* parent)
{
    return new QLabel(parent);
}

}  // namespace korvane
