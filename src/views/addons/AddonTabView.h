#pragma once
// The body of one add-on tab in the results side panel: the node tree the
// add-on rendered (texts, buttons, file items, rows, columns, sections,
// progress bars, dividers), a spinner until it has rendered, or its error;
// and under it which add-on it comes from. Each time it comes on screen it
// asks the add-on to render again; clicks go back to the add-on. Item rows
// show the file of the current scan at their path, reveal it on a click and
// make it the hovered item while the pointer is over them. Main thread only.
#include "model/addons/AddonTypes.h"

#include <QFrame>
#include <QString>

class QVBoxLayout;

namespace korvane {

class AppState;
class FileNode;

class AddonTabView : public QFrame {
    Q_OBJECT
public:
    AddonTabView(AppState& app, const QString& key, QWidget* parent = nullptr);

    const QString& key() const { return m_key; }
    // The content on screen: the node tree's top widget, the error text, or the spinner.
    QWidget* body() const { return m_body; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    AppState& m_app;
    QString m_key;
    std::optional<AddonTab> m_shown;
    bool m_built = false;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_body = nullptr;
    QWidget* m_footer = nullptr;
};

// One item row of an add-on tab: the file at its path in the current scan
// (looked up when made and on each use, never kept), its icon, title,
// subtitle, link buttons and size.
class AddonItemRow : public QFrame {
    Q_OBJECT
public:
    AddonItemRow(AppState& app, const AddonNode& node, const QString& tabKey, QWidget* parent = nullptr);
    // The scanned file the row shows, or null.
    FileNode* file() const;
    const QString& title() const { return m_title; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    AppState& m_app;
    QString m_path;  // absolute; empty without a path
    QString m_title;
};

}  // namespace korvane
