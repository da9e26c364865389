#pragma once
// The media list of a Shrink tab: a virtualised list (it can hold thousands
// of files) whose rows are painted from the live state: tick box, icon,
// name and size, what the file is and what shrinking saves, its folder and
// "Show" / "Open" / "Leave as it is". A click on a video or photo row opens the compare pane on
// it; ticking one makes it the one the pane shows without opening it.
#include "model/shrink/ShrinkEntry.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

namespace korvane {

class AppState;

class ShrinkListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ShrinkListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}
    void setEntries(const QList<ShrinkEntry>& entries);
    const QList<ShrinkEntry>& entries() const { return m_entries; }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_entries.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    // Repaints every row (state that rows show changed, not the list).
    void touch();

private:
    QList<ShrinkEntry> m_entries;
};

class ShrinkRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Hit { None, Row, Tick, Show, Open, Keep };
    ShrinkRowDelegate(AppState& app, ShrinkListModel& model, QObject* parent = nullptr);
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    Hit hit(const QRect& row, const QModelIndex& index, const QPoint& pos) const;
    QString toolTipAt(const QRect& row, const QModelIndex& index, const QPoint& pos) const;

private:
    struct Layout;
    Layout layout(const QRect& row, const ShrinkEntry& entry) const;
    AppState& m_app;
    ShrinkListModel& m_model;
};

class ShrinkListView : public QListView {
    Q_OBJECT
public:
    ShrinkListView(AppState& app, QWidget* parent = nullptr);
    ShrinkListModel* listModel() const { return m_model; }
    ShrinkRowDelegate* rowDelegate() const { return m_delegate; }
    // What a click at `pos` in the viewport does (tests drive it directly).
    void clickAt(const QPoint& pos);
    // Opens a file with its default application (tests replace it).
    std::function<void(const QString& path)> openFile;

protected:
    bool viewportEvent(QEvent* event) override;

private:
    AppState& m_app;
    ShrinkListModel* m_model = nullptr;
    ShrinkRowDelegate* m_delegate = nullptr;
};

}  // namespace korvane
