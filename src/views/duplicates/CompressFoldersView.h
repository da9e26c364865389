#pragma once
// The Shrink panel's Folders tab: old folders that would get smaller with
// the file system's transparent, lossless compression, ticked by the person
// (the ticks live in the state) and compressed as one job after a
// confirmation. The folders are an item view painted by a delegate: the
// list shows its whole length at once and draws only the rows in view,
// however many folders there are. Off btrfs the tab says plainly that
// compression isn't available. Main thread.
#include "model/duplicates/DuplicateTypes.h"
#include "views/style/RowParts.h"

#include <QAbstractListModel>
#include <QList>
#include <QListView>
#include <QStyledItemDelegate>
#include <QUuid>
#include <QWidget>

class QMessageBox;
class QPushButton;
class QVBoxLayout;

namespace korvane {

class AppState;
class FileNode;
class EmptyState;
class Label;
class SelectAllToggle;

// The folders, in the state's order. A change of the list removes the rows
// of folders that left and repaints those whose folder changed; only a list
// in another order is reset.
class CompressListModel : public QAbstractListModel {
    Q_OBJECT
public:
    CompressListModel(AppState& state, QObject* parent = nullptr);
    void setItems(const QList<CompressFolder>& items);
    const QList<CompressFolder>& items() const { return m_items; }
    int rowOf(const QUuid& id) const;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_items.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    // The ticks changed: repaints the rows (nothing is made).
    void ticksChanged();
    // Rows repainted for a changed folder, and whole resets (tests count them).
    int updates() const { return m_updates; }
    int resets() const { return m_resets; }

private:
    AppState& m_state;
    QList<CompressFolder> m_items;
    int m_updates = 0;
    int m_resets = 0;
};

// Paints a folder's row: tick, icon, name and size, when it last changed
// and what compressing saves, its folder, "Show" and "Leave as it is".
// The same layout answers clicks and tooltips.
class CompressRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Hit { None, Row, Tick, Show, Keep };
    struct Layout {
        QRect row, tick, icon, name, size, changed, parent, show, keep;
    };
    CompressRowDelegate(AppState& state, CompressListModel& model, QObject* parent = nullptr);
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    Layout layout(const QRect& rowRect, const CompressFolder& item) const;
    Hit hit(const QRect& rowRect, const QModelIndex& index, const QPoint& pos) const;
    QString toolTipAt(const QRect& rowRect, const QModelIndex& index, const QPoint& pos) const;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    static int rowHeight();

private:
    AppState& m_state;
    CompressListModel& m_model;
};

class CompressList : public QListView {
    Q_OBJECT
public:
    CompressList(AppState& state, QWidget* parent = nullptr);
    CompressListModel* listModel() const { return m_model; }
    CompressRowDelegate* rowDelegate() const { return m_delegate; }
    // What a click at `pos` in the viewport does.
    void clickAt(const QPoint& pos);
    // Where a part of a folder's row is, in viewport coordinates (scrolled
    // into view first); empty when the folder isn't listed.
    QRect partRect(const QUuid& id, CompressRowDelegate::Hit part);

protected:
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void toggle(const CompressFolder& item);
    AppState& m_state;
    CompressListModel* m_model = nullptr;
    CompressRowDelegate* m_delegate = nullptr;
    const FileNode* m_hover = nullptr;
    RowClick m_click;
};

class CompressFoldersView : public QWidget {
    Q_OBJECT
public:
    explicit CompressFoldersView(AppState& state, QWidget* parent = nullptr);
    ~CompressFoldersView() override;

    QString summary() const;
    QString listText() const;  // the sentence in an empty list, else ""
    bool searchingLineShown() const;
    bool summaryShown() const;  // the count and saving above the list
    QPushButton* button() const { return m_button; }
    QWidget* footer() const { return m_footer; }
    CompressList* list() const { return m_list; }
    int rowCount() const;  // folders listed
    // A click on a part of a folder's row, as the person makes it (a mouse
    // press and release in the list); false when the folder isn't listed.
    bool clickPart(const QUuid& id, CompressRowDelegate::Hit part);
    bool isTicked(const QUuid& id) const;
    // The lines of a folder's row as drawn.
    QString changedLine(const QUuid& id) const;
    QString parentLine(const QUuid& id) const;
    QMessageBox* openAlert();

private:
    void rebuild();
    void rebuildList();
    void rebuildFooter();

    AppState& m_state;
    QWidget* m_searching = nullptr;
    Label* m_summary = nullptr;
    QWidget* m_footerLine = nullptr;
    SelectAllToggle* m_selectAll = nullptr;
    QWidget* m_listHost = nullptr;
    EmptyState* m_listText = nullptr;
    CompressList* m_list = nullptr;
    QWidget* m_footer = nullptr;
    QVBoxLayout* m_footerColumn = nullptr;
    QPushButton* m_button = nullptr;
    bool m_canCompress = true;
    const FileNode* m_checkedRoot = nullptr;
};

}  // namespace korvane
