#pragma once
// The rows of a long list in a scroll area, made as they come into view and
// kept across changes of the list. The list is given as keys in order; the
// rows are made for a prefix of it (the entries in view and one more view's
// height below), lower rows only once the list is scrolled toward them. When
// the list changes, a row whose key stays keeps its widget (moved into
// place), a row whose content changed is brought up to date, a row whose key
// left is dropped, and nothing else is touched: a change costs what it
// changes, not what the list holds.
// The rows sit in a box layout given by the caller, from one item on (items
// before it and after the rows stay where they are). Main thread only.
#include <QHash>
#include <QList>
#include <QString>
#include <functional>

class QMargins;
class QObject;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace korvane {

class LazyRows {
public:
    struct Hooks {
        // Makes the row of entry `index` (the caller's data follows the keys).
        std::function<QWidget*(int index)> make;
        // A value that differs whenever entry `index`'s row must show
        // something else; asked only for rows already made.
        std::function<size_t(int index)> stamp;
        // Brings a made row up to date in place; without it the row is made anew.
        std::function<void(QWidget* row, int index)> update;
    };

    // `firstItem`: the layout index of the first row.
    LazyRows(QVBoxLayout* column, int firstItem, Hooks hooks);
    ~LazyRows();
    LazyRows(const LazyRows&) = delete;
    LazyRows& operator=(const LazyRows&) = delete;

    // The entries now, in order: the first `want` entries have rows (kept
    // where their key was made before, made where new); rows below them go.
    void setKeys(QList<QString> keys, int want);
    // Makes the rows of the first `want` entries (never drops any).
    void grow(int want);
    // Drops every row (a folded group).
    void clear();

    int count() const { return int(m_keys.size()); }
    int made() const { return int(m_rows.size()); }
    QWidget* rowAt(int index) const { return index >= 0 && index < m_rows.size() ? m_rows.at(index) : nullptr; }
    int indexOf(const QString& key) const;
    QList<QWidget*> rows() const { return m_rows; }

    // Rows made and rows brought up to date since the start (tests count them).
    int constructions() const { return m_constructions; }
    int updates() const { return m_updates; }

    // How many entries a list in `scroll` needs made: rows at least
    // `minRowHeight` high filling what shows and one more view's height.
    static int wanted(const QScrollArea* scroll, int minRowHeight);
    // Calls `need` whenever more of the list may have come into view
    // (scrolled, the content or the view resized). `context` ends it.
    static void follow(QScrollArea* scroll, QObject* context, std::function<void()> need);
    // Gives `scroll` a see-through column for rows (no frame, no sideways
    // bar, a closing stretch below the rows) and returns its layout; the
    // rows go from item 0 on.
    static QVBoxLayout* scrollColumn(QScrollArea* scroll, const QMargins& margins, int spacing);

private:
    QWidget* makeRow(int index);
    void place(int index, QWidget* row);
    static void drop(QWidget* row);

    QVBoxLayout* m_column;
    int m_first;
    Hooks m_hooks;
    QList<QString> m_keys;
    QList<QWidget*> m_rows;   // the made prefix of the entries
    QList<size_t> m_stamps;   // beside m_rows
    int m_constructions = 0;
    int m_updates = 0;
};

}  // namespace korvane
