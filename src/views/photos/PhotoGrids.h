#pragma once
// The picture tiles of the "Google Photos" window: a flat grid of a list of
// pictures and rows of copy or look-alike groups.
//
// PhotoTiles paints its tiles itself (no widget per picture), and only
// those in the exposed area, so a grid of tens of thousands of pictures
// stays light; its size follows the width (adaptive columns at least 150
// wide). The group list builds a group's row only while it is near the
// visible part of its scroll area and lets it go when scrolled far away.
// Ticks live only in the model's `selected`: a tile inserts or removes its
// own id and repaints whenever the set changes, wherever it changed.
// Threads: main thread only.
#include "views/photos/PhotoParts.h"

#include "model/photos/PhotoGroup.h"

#include <QHash>
#include <QWidget>

class QScrollArea;

namespace korvane {

namespace PhotoTileText {
QString name(const PhotoItem& item);             // the name, or "Untitled"
QString line(const PhotoItem& item);             // "size · date" (the date "unknown" when none)
QString help(bool ticked);                       // the tile's tooltip
QString groupTitle(const PhotoGroup& group);     // "N pictures · kept date"
QString groupFrees(const PhotoGroup& group);     // "frees up to size"
QString tickAll(bool everyTicked);               // "Untick All" / "Tick All"
}  // namespace PhotoTileText

class PhotoTiles : public QWidget {
    Q_OBJECT
public:
    // Grid: rows of adaptive columns filling the width. Row: one row, as wide as its tiles.
    enum class Flow { Grid, Row };
    PhotoTiles(GooglePhotos& photos, QList<PhotoItem> items, Flow flow, QWidget* parent = nullptr);

    // A badge on one tile ("Keeps" on a group's kept picture).
    void setBadge(int index, const QString& text);
    QString badge(int index) const { return m_badges.value(index); }

    int count() const { return int(m_items.size()); }
    const PhotoItem& item(int index) const { return m_items[index]; }
    int columns() const;
    // In this widget's coordinates: the whole tile, its picture, its tick box.
    QRect tileRect(int index) const;
    QRect pictureRect(int index) const;
    QRect tickRect(int index) const;
    // The tile under `pos`, or -1.
    int tileAt(const QPoint& pos) const;
    bool ticked(int index) const;
    // Tiles drawn by the last paint (the lazy drawing's check).
    int paintedLastTime() const { return m_painted; }

    static constexpr int kTile = 150;
    static constexpr int kGap = 10;
    // 150 of picture, the name and the size line, 4 apart.
    static int tileHeight();

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The picture of a tile was clicked (or Return pressed on it).
    void opened(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    enum class Part { None, Tick, Picture };
    Part partAt(int index, const QPoint& pos) const;
    int columnsFor(int width) const;
    void paintTile(QPainter& p, int index, bool focused);
    void toggle(int index);
    void setCurrent(int index);

    GooglePhotos& m_photos;
    QList<PhotoItem> m_items;
    Flow m_flow;
    QHash<int, QString> m_badges;
    int m_current = -1;
    int m_pressIndex = -1;
    Part m_pressPart = Part::None;
    int m_painted = 0;
};

// The list of groups: the note, then per group its header and row of tiles
// with a line below, built while near the visible part of `scroll`.
class PhotoGroupList : public QWidget {
    Q_OBJECT
public:
    PhotoGroupList(GooglePhotos& photos, QList<PhotoGroup> groups, const QString& note, GooglePhotosHooks hooks,
                   QScrollArea* scroll);

    int count() const { return int(m_groups.size()); }
    // The built row of group `index`, or null while it is far from view.
    QWidget* entry(int index) const { return m_entries.value(index); }
    int builtCount() const { return int(m_entries.size()); }
    // Where the group's row sits (built or not), in this widget's coordinates.
    QRect entryRect(int index) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Metrics {
        int width = -1;
        int noteHeight = 0;
        int header = 0;      // a group's header row
        QList<int> tops;     // each group's top, then the end of the last line
        QList<int> heights;  // each group's row height
    };
    Metrics measure(int width) const;
    void relayout();
    void place();
    QWidget* build(int index);
    void open(int index) const;

    GooglePhotos& m_photos;
    QList<PhotoGroup> m_groups;
    GooglePhotosHooks m_hooks;
    QScrollArea* m_scroll;
    QWidget* m_note;
    Metrics m_metrics;
    QHash<int, QWidget*> m_entries;
    bool m_placeQueued = false;
};

}  // namespace korvane
