// The screenshot gallery: named screens that scripts/screenshots.sh renders
// to PNG files, light and dark, at the sizes it lists.
//
// To add a screen, put a .cpp file in tools/gallery/ with
//
//     static QWidget* makeStart(korvane::gallery::Shot& shot) { … return window; }
//     KORVANE_GALLERY_SCREEN("start", makeStart);
//
// and add a line for it to the SHOTS table in scripts/screenshots.sh. The
// factory builds the widget with fake data; the gallery resizes it to the
// requested size, shows it, lets layouts and animations settle and grabs it.
// Windows that float above it (popovers, sheets, dialogs) are drawn onto the
// picture by the `overlay` hook.
#pragma once

#include <QImage>
#include <QMargins>
#include <QSize>
#include <QWidget>

#include <functional>

class QDialog;
class QVBoxLayout;

namespace korvane {
struct StateServices;
struct VolumeInfo;
}  // namespace korvane

namespace korvane::gallery {

struct Shot {
    // The size asked for; height 0 means "the widget's own height".
    QSize size;
    // Runs after the grab; paints floating windows onto the image at their
    // place relative to the root widget.
    std::function<void(QImage& image, QWidget* root)> overlay;
};

using Factory = QWidget* (*)(Shot& shot);

bool registerScreen(const char* name, Factory factory);
QStringList screenNames();
Factory findScreen(const QString& name);

// Paints `window` (a separate top-level) onto `image` where it sits relative
// to `root` on screen.
void paintWindowOnto(QImage& image, QWidget* root, QWidget* window);
// Replaces `image` with `root` grabbed afresh and draws `sheet` over it,
// centred across and a third of the way down, framed by a thin line.
void paintSheetOnto(QImage& image, QWidget* root, QWidget* sheet);

// Shows `alert` (a window-modal message box) as the app does: the screen
// under the scrim, the box at its own width, centred across and a third of
// the way down, framed by a thin line.
void overlayAlert(Shot& shot, QWidget* alert);

// Draws `sheet` over the dimmed screen once it is grabbed: centred
// horizontally, a third of the way down, with the sheet's outline.
void overlaySheet(Shot& shot, QDialog* sheet);

// A screen's root on the window background with a column inside it, with
// the pages' usual margins (Space::s24) and spacing (Space::s16), or the
// margins given.
QWidget* page(QVBoxLayout*& column);
QWidget* page(QVBoxLayout*& column, QMargins margins);

// The real services with everything a made-up scan must not reach quieted:
// only `volumes` are listed, no cloud drive, access granted, no AI, no saved
// rules, no eviction loop, no arguments.
StateServices quietServices(const QList<VolumeInfo>& volumes);

// A home of the gallery's own (HOME and the XDG folders inside it), made on
// first use and kept for the whole run, so screens never touch the real one.
QString throwawayHome();

}  // namespace korvane::gallery

#define KORVANE_GALLERY_CONCAT2(a, b) a##b
#define KORVANE_GALLERY_CONCAT(a, b) KORVANE_GALLERY_CONCAT2(a, b)
#define KORVANE_GALLERY_SCREEN(name, factory)                                                                      \
    static const bool KORVANE_GALLERY_CONCAT(galleryRegistered_, __LINE__) =                                      \
        ::korvane::gallery::registerScreen(name, factory)
