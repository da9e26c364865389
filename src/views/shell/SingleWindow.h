#pragma once
// The application's two windows besides the main window, each open at most
// once: "Add-ons" and "Google Photos". Asking for one that is open brings it
// to the front. Their size and place are never stored, so they never come
// back at the next launch. The content comes from the feature area when it
// has installed one (FeatureViews); until then the window says plainly
// that the feature is not available yet. Main thread only.
#include "model/state/InAppNotifications.h"

#include <QSize>
#include <QString>
#include <QWidget>

namespace korvane {

// What one of these windows is: identifier, title, default size and the
// words shown while its feature is missing.
struct SingleWindowKind {
    AppWindow id;
    QString title;
    QSize size;
    QString symbol;
    QString missingTitle;
    QString missingText;

    static SingleWindowKind addons();
    static SingleWindowKind googlePhotos();
};

// Shows a top-level window, restores it from the dock or taskbar, raises it
// and gives it the keyboard focus.
void bringWindowForward(QWidget* window);

class SingleWindow : public QWidget {
    Q_OBJECT
public:
    // `content` null: the not-available-yet empty state.
    SingleWindow(const SingleWindowKind& kind, QWidget* content);

    const SingleWindowKind& kind() const { return m_kind; }
    // Shows the window, restores it from the dock or taskbar, raises it and
    // gives it the keyboard focus.
    void bringForward();

private:
    SingleWindowKind m_kind;
};

}  // namespace korvane
