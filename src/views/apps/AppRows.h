#pragma once
// The two rows of the Apps panel's lists. AppRow: one installed app with its
// icon, name, total size, last use, what it keeps, "Remove…" and "Show in
// Folder", marked when it is the app another screen asked to show.
// LeftoverRow: what one removed app left, with its tick (kept in the state's
// appLeftoverSelected), size, id line and a file list that opens and closes.
#include "model/apps/InstalledApp.h"
#include "views/style/Theme.h"

#include <QLabel>
#include <QWidget>
#include <functional>

class QCheckBox;
class QPushButton;
class QVBoxLayout;

namespace korvane {

class AppState;

// A one-line label that elides its text to fit (in the middle for paths),
// so a long name or line never widens the list.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent = nullptr, Qt::TextElideMode mode = Qt::ElideMiddle)
        : QLabel(parent), m_mode(mode)
    {
    }
    // A label in a type style and colour token.
    ElidedLabel(const QString& text, TextStyle style, Token token, QWidget* parent,
                Qt::TextElideMode mode = Qt::ElideRight);
    void setFullText(const QString& text);
    QString fullText() const { return m_full; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refit();
    Qt::TextElideMode m_mode = Qt::ElideMiddle;
    QString m_full;
};

class AppRow : public QWidget {
public:
    AppRow(AppState& state, const InstalledApp& item, bool marked, std::function<void()> onRemove,
           QWidget* parent = nullptr);
    const InstalledApp& item() const { return m_item; }
    bool marked() const { return m_marked; }
    QString openedText() const;
    QPushButton* removeButton() const { return m_remove; }

    // The app's own icon: its entry's Icon= (theme name or file), else its node's.
    static QPixmap iconFor(const InstalledApp& app, int px);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppState& m_state;
    InstalledApp m_item;
    bool m_marked = false;
    QPushButton* m_remove = nullptr;
};

class LeftoverRow : public QWidget {
public:
    LeftoverRow(AppState& state, const AppLeftover& item, QWidget* parent = nullptr);
    QCheckBox* tick() const { return m_tick; }
    QPushButton* filesButton() const { return m_filesButton; }
    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    // Follows the state's ticked set.
    void syncTick();

private:
    AppState& m_state;
    AppLeftover m_item;
    bool m_open = false;
    QCheckBox* m_tick = nullptr;
    QPushButton* m_filesButton = nullptr;
    QWidget* m_fileList = nullptr;
};

}  // namespace korvane
