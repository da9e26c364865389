#pragma once
// What a chart view needs from the rest of the application, as plain values
// and callbacks, so the views can be wired to the application state later
// and driven by tests without it.
//
// Pushed into a view (by the wiring, on the main thread): the layout or the
// tree version, the hovered node, the cleanup marks and the look. Sent out
// by a view: the callbacks below. A callback that is not set does nothing.
#include "model/cleanup/CleanupVocabulary.h"
#include "model/scan/FileNode.h"

#include <QColor>
#include <QEvent>
#include <QFont>
#include <QWidget>
#include <QHash>
#include <QPalette>
#include <functional>

namespace korvane {

struct ChartHost {
    std::function<void(FileNode*)> setHovered;  // the node under the pointer; null clears it
    std::function<void(FileNode*)> zoom;        // make a folder the focus (the host animates)
    std::function<void()> goUp;                 // make the focus's parent the focus
    std::function<void(FileNode*)> collect;     // "Add … to delete list"
    std::function<void(FileNode*)> reveal;      // "Show … in Finder": select the item in the file manager
};

// The items selected for cleanup that carry a verdict, with that verdict:
// the charts outline them, green when safe, orange otherwise.
using ChartMarks = QHash<const FileNode*, Verdict>;

// Colours and font the charts take from their surroundings. The segment and
// rectangle colours themselves are the charts' own and never come from here.
struct ChartLook {
    QColor separator;          // between sunburst segments: the window background
    QColor primary;            // outlines and the empty disc: the primary text colour
    QColor secondary;          // secondary label text
    QColor controlBackground;  // the sunburst's centre disc
    QFont font;                // family for labels; sizes are set by the charts

    bool operator==(const ChartLook&) const = default;

    static ChartLook fromPalette(const QPalette& palette, const QFont& font)
    {
        return {palette.color(QPalette::Window), palette.color(QPalette::WindowText),
                palette.color(QPalette::PlaceholderText), palette.color(QPalette::Base), font};
    }

    // Takes the widget's new palette and font after a palette or font change
    // event; true when the look really changed (polishing sends these too).
    bool follow(const QWidget& widget, const QEvent& event)
    {
        if (event.type() != QEvent::PaletteChange && event.type() != QEvent::FontChange)
            return false;
        const ChartLook look = fromPalette(widget.palette(), widget.font());
        if (look == *this)
            return false;
        *this = look;
        return true;
    }
};

}  // namespace korvane
