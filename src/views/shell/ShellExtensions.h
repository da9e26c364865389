#pragma once
// What feature areas that come later plug into the application's windows:
// the add-on approval sheet, the before/after comparison of shrunk files,
// and the content of the "Add-ons" and "Google Photos" windows. Each slot is
// empty until its area installs a factory at start-up (before the main
// window is made). With a slot empty the main window shows no stand-in
// sheet: the request that asked for one is cleared, and the two windows say
// plainly that their feature is not available yet. Main thread only.
#include <QList>
#include <functional>

class QDialog;
class QWidget;

namespace korvane {

class AppState;
struct AddonApproval;
struct HistoryEntry;

struct ShellExtensions {
    // A sheet asking to allow or refuse one add-on request; it calls the
    // request's `decide` once and closes itself.
    std::function<QDialog*(AppState&, const AddonApproval&, QWidget* parent)> addonApprovalSheet;
    // The before/after comparison over these shrunk files' history entries,
    // starting at the first one.
    std::function<QDialog*(AppState&, const QList<HistoryEntry>&, QWidget* parent)> shrunkCompareSheet;
    // The content of the "Add-ons" window.
    std::function<QWidget*(AppState&, QWidget* parent)> addonsView;
    // The content of the "Google Photos" window (works on the photo
    // library's own model, not on the application state).
    std::function<QWidget*(QWidget* parent)> googlePhotosView;

    // The one set the application uses.
    static ShellExtensions& installed();
};

}  // namespace korvane
