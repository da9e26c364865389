#pragma once
// The duplicates panel's list of groups: an item view whose rows (one per
// group, opened to choose the copy to keep) are painted by a delegate, so
// the list shows its whole length at once and draws only the rows in view,
// however many groups the search kept. Painting, clicks and tooltips come
// from one layout of a row. A change of the groups repaints the rows of the
// groups that changed and removes those of groups that left; the list is
// reset only when groups come in another order. Main thread.
#include "model/duplicates/DuplicateGroup.h"
#include "views/style/RowParts.h"

#include <QAbstractListModel>
#include <QListView>
#include <QSet>
#include <QStyledItemDelegate>
#include <QUuid>

namespace korvane {

class AppState;

class DupGroupModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { GroupRole = Qt::UserRole + 1 };
    DupGroupModel(AppState& state, QObject* parent = nullptr);

    // The groups now; `cloud`: the scan is of a cloud drive, `comparing`: a
    // cloud comparison runs (their rows show it).
    void setGroups(const QList<DuplicateGroup>& groups, bool cloud, bool comparing);
    const QList<DuplicateGroup>& groups() const { return m_groups; }
    const DuplicateGroup* group(int row) const;
    int rowOf(const QUuid& id) const;
    bool cloud() const { return m_cloud; }
    bool comparing() const { return m_comparing; }
    bool isOpen(const QUuid& id) const { return m_open.contains(id); }
    void setOpen(const QUuid& id, bool open);

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_groups.size()); }
    QVariant data(const QModelIndex& index, int role) const override;

    // Rows repainted for a changed group and whole resets (tests count them).
    int updates() const { return m_updates; }
    int resets() const { return m_resets; }

Q_SIGNALS:
    // A row opened or closed: its height changed.
    void heightsChanged();

private:
    AppState& m_state;
    QList<DuplicateGroup> m_groups;
    QList<size_t> m_stamps;  // beside m_groups
    QSet<QUuid> m_open;      // by group, not by position
    bool m_cloud = false;
    bool m_comparing = false;
    int m_updates = 0;
    int m_resets = 0;
};

class DupGroupDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Part { None, Header, Star, Reveal, Merge, Trash, Compare, Note };
    struct Hit {
        Part part = Part::None;
        int copy = -1;  // Star and Reveal: the index into the group's files
    };
    // Where each thing of a row is drawn, and the texts as drawn.
    struct Layout {
        QRect card, chevron, icon, name, gain, detail, keeper, choose;
        QString nameText, detailText, keeperText, gainText;
        qsizetype keeperWords = 0;  // the keeper line's words before its folder
        struct Copy {
            QRect line, star, folder, role, reveal;
            QString folderText;
        };
        QList<Copy> copies;
        struct Action {
            Part part = Part::None;
            QRect rect;
            QString text;
        };
        QList<Action> actions;
        QRect note;
        QString noteText;
        int height = 0;
    };

    DupGroupDelegate(AppState& state, DupGroupModel& model, QListView& view);
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    Layout layout(const QRect& rowRect, const DuplicateGroup& group, bool open) const;
    Hit hit(const QRect& rowRect, const QModelIndex& index, const QPoint& pos) const;
    QString toolTipAt(const QRect& rowRect, const QModelIndex& index, const QPoint& pos) const;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    // The part under the mouse, tinted as a button is.
    void setHover(const QModelIndex& index, Hit hit);

    static QString starTip(bool kept);
    static QString starName(bool kept);
    static QString roleText(bool kept);
    // The keeper line as drawn: its folder shortened in the middle to the row's width.
    static QString shownKeeper(const Layout& l);

private:
    int closedHeight() const;
    AppState& m_state;
    DupGroupModel& m_model;
    QListView& m_view;
    QPersistentModelIndex m_hoverIndex;
    Hit m_hover;
};

class DupGroupList : public QListView {
    Q_OBJECT
public:
    explicit DupGroupList(AppState& state, QWidget* parent = nullptr);
    DupGroupModel* groupModel() const { return m_model; }
    DupGroupDelegate* groupDelegate() const { return m_delegate; }
    // What a click at `pos` in the viewport does.
    void clickAt(const QPoint& pos);
    // A row's layout where it is drawn now (scrolled into view first when
    // `reveal`); an empty layout when the group isn't listed.
    DupGroupDelegate::Layout rowLayout(const QUuid& id, bool reveal = false);
    void setOpen(const QUuid& id, bool open);

protected:
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void act(const DuplicateGroup& group, DupGroupDelegate::Hit hit);
    AppState& m_state;
    DupGroupModel* m_model = nullptr;
    DupGroupDelegate* m_delegate = nullptr;
    RowClick m_click;
};

}  // namespace korvane
