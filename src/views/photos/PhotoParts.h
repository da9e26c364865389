#pragma once
// The pieces the "Google Photos" window is made of, shared between the
// window (GooglePhotosView), the picture grids and group rows with the
// comparison sheet and previews (PhotoGrids, PhotoCompare), and the storage
// tab with the list of pictures also on this computer (PhotoStorage). Each
// piece reads the one GooglePhotos model it is given and follows its
// changes; the window's own choices (which tab, which confirmation, what is
// compared) reach it through GooglePhotosHooks.
// Threads: main thread only.
#include "model/photos/PhotoItem.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

class QDialog;
class QUrl;
class QWidget;

namespace korvane {

class GooglePhotos;
struct PhotoGroup;

// The window's tabs, in the order of its segments.
enum class GooglePhotosTab { Duplicates, Similar, Failed, Screenshots, Big, Mac, Storage, Page };

// What the comparison sheet shows: one group's pictures in order with the
// kept one's id, or a single picture without a kept one.
struct ComparedPhotos {
    QUuid id = QUuid::createUuid();
    QList<PhotoItem> items;
    std::optional<QString> keeper;
};

// The window's side of its pieces.
struct GooglePhotosHooks {
    std::function<void(GooglePhotosTab)> setTab;
    std::function<void(const ComparedPhotos&)> compare;  // opens the comparison sheet
    std::function<void()> confirmEmpty;                  // the empty-the-service's-trash alert
    std::function<void()> confirmSaver;                  // the storage saver alert
    // Opens a page of the service in the window's web view (unset: the web
    // session's show, which also switches the window to its page).
    std::function<void(const QUrl&)> showPage;
    // Shows a file of this computer selected in the file manager (unset:
    // FileManagerReveal::show).
    std::function<void(const QString& path)> reveal;
};

// ---- PhotoGrids.cpp ----
// A flat list of pictures as tiles with its note and "Tick All"; the
// empty-state panel with `empty` when there are none. `extra` (may be null)
// is drawn above the note and is re-parented into the grid.
QWidget* makePhotoGrid(GooglePhotos& photos, const QList<PhotoItem>& items, const QString& empty,
                       const QString& note, QWidget* extra, const GooglePhotosHooks& hooks, QWidget* parent);
// Copy or look-alike groups as rows of tiles with their headers and "Compare".
QWidget* makePhotoGroups(GooglePhotos& photos, const QList<PhotoGroup>& groups, const QString& empty,
                         const QString& note, const GooglePhotosHooks& hooks, QWidget* parent);

// ---- PhotoCompare.cpp ----
// The sheet that shows `compared` side by side with a tick per picture.
QDialog* makeComparePhotosSheet(GooglePhotos& photos, const ComparedPhotos& compared, QWidget* parent);
// The cached small preview of an online item ("photo" placeholder when none).
QWidget* makePreviewImage(const QString& id, QWidget* parent);

// ---- PhotoStorage.cpp ----
// The storage tab's content (the window puts it in a scroll area).
QWidget* makeStorageList(GooglePhotos& photos, const GooglePhotosHooks& hooks, QWidget* parent);
// The storage saver and compression card; hides itself when it has nothing to say.
QWidget* makeBackupQualityCard(GooglePhotos& photos, const GooglePhotosHooks& hooks, QWidget* parent);
// The "On this computer" tab's content.
QWidget* makeMacList(GooglePhotos& photos, const GooglePhotosHooks& hooks, QWidget* parent);
// The back bar's content under a page of another host.
QWidget* makeBackBar(GooglePhotos& photos, QWidget* parent);
// The same with the window's hooks (its showPage opens the photos page).
QWidget* makeBackBar(GooglePhotos& photos, const GooglePhotosHooks& hooks, QWidget* parent);

}  // namespace korvane
