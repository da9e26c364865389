// A window-modal dialog over a dimmed parent: fixed design width, height from
// its content up to the parent's height minus 80 (then the body scrolls),
// fitted again whenever the content changes while it shows,
// 24 px margins, 14 px spacing, and a last row of secondary actions, a
// stretch and the one default (primary) action. Esc rejects.
#pragma once

#include "views/style/Style.h"

#include <QDialog>
#include <QPointer>

class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace korvane {

class Scrim;

class Sheet : public QDialog {
    Q_OBJECT
public:
    Sheet(QWidget* parent, int designWidth);
    ~Sheet() override;

    // Where the content goes.
    QVBoxLayout* body() const { return m_body; }

    // A secondary action on the left of the last row.
    QPushButton* addSecondary(const QString& text);
    // The primary action at the right; it becomes the default button.
    // `destructive` paints it red (confirmations only).
    QPushButton* setPrimary(const QString& text, bool destructive = false);
    // A secondary "Cancel"-style action that rejects, placed before the primary.
    QPushButton* addCancel(const QString& text);

    // For content rebuilt whole: drops the previous content (once the click
    // that asked for the rebuild has returned) and gives a fresh column in
    // the body with `spacing` between its rows.
    QVBoxLayout* renewContent(int spacing);
    QWidget* content() const { return m_content; }

    QSize sizeHint() const override;

    // The outermost window above `w` (a sheet may be opened over a sheet);
    // none without `w`.
    static QWidget* outermostWindow(QWidget* w);

protected:
    // The window the sheet is placed over and whose height caps its own:
    // the parent's window, unless a sheet says otherwise.
    virtual QWidget* hostWindow() const;
    // A width worked out from the host window once it is known (at show).
    void setDesignWidth(int width);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void fitHeight();

    int m_width;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_bodyHost = nullptr;
    QVBoxLayout* m_body = nullptr;
    QHBoxLayout* m_actions = nullptr;
    int m_secondaryCount = 0;
    QPushButton* m_primary = nullptr;
    QPointer<Scrim> m_scrim;
    QWidget* m_content = nullptr;
    bool m_refitQueued = false;
};

}  // namespace korvane
