#pragma once
// Small pieces rows, sheets and panels share: a node's file icon, the hover
// highlight of a row, a copy-to-clipboard button and a command in a framed
// monospaced box.
#include <QPushButton>
#include <QWidget>

class QLabel;
class QTimer;

namespace korvane {

class AppState;
class FileNode;

// The node's file icon stretched to the widget; entries that are not files
// (hidden space and the like) show the "eye.slash.circle.fill" symbol
// without asking the icon cache.
class FileIcon : public QWidget {
public:
    explicit FileIcon(const FileNode* node, QWidget* parent = nullptr);
    // The symbol name shown, or empty for a file icon.
    static QString symbolFor(const FileNode* node);
    // What the widget draws, for rows that paint themselves: the symbol in
    // the secondary colour, or the cached desktop icon, `px` square.
    static QPixmap pixmap(const FileNode* node, int px, qreal devicePixelRatio = 0);
    QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const FileNode* m_node;
};

// Whether a row of `node` is highlighted: only for the very node pointed at.
bool hoverTintShown(const FileNode* hovered, const FileNode* node);

// A row's background: the accent at `opacity` while `node` is the hovered one.
class HoverTint : public QWidget {
public:
    HoverTint(AppState& state, const FileNode* node, double opacity, double radius, QWidget* parent = nullptr);
    bool isShown() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppState& m_state;
    const FileNode* m_node;
    double m_opacity;
    double m_radius;
};

// A small link-style button in the caption font with a pointing cursor, as
// rows put under their text ("Details", "Remove…").
QPushButton* captionLink(const QString& text, QWidget* parent);

// Puts a text on the clipboard and shows a check mark for 1.2 seconds after
// each press (a second press does not extend the first one's time).
class CopyButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr int kConfirmMs = 1200;
    explicit CopyButton(const QString& text, QWidget* parent = nullptr);
    void setCopyText(const QString& text) { m_text = text; }
    bool isShowingCopied() const { return m_copied; }

private:
    void copy();
    void setCopied(bool copied);

    QString m_text;
    bool m_copied = false;
};

// A shell command in a caption-size monospaced, selectable text on a faint
// ink box, with a copy button beside it.
class CommandBox : public QWidget {
public:
    explicit CommandBox(const QString& command, QWidget* parent = nullptr);
    CopyButton* copyButton() const { return m_copy; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CopyButton* m_copy = nullptr;
};

}  // namespace korvane
