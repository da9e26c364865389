#pragma once
// The one multi-line text field: a framed editor with a placeholder that
// grows with its text from a minimum height up to 220 px and then scrolls.
// Ctrl+Return (the desktop's Command-Return) calls the submit action when one
// is set; Return alone inserts a line break. Takes the focus when shown.
#include <QFrame>
#include <functional>

class QPlainTextEdit;

namespace korvane {

class MultilineInput : public QFrame {
    Q_OBJECT
public:
    static constexpr int kMaxHeight = 220;

    // Framed: the text background with a faint outline that turns into the
    // focus ring. Tinted: a faint ink fill, for a sheet's main message box.
    enum class Look { Framed, Tinted };

    // `minHeight` above 220 is taken as 220.
    MultilineInput(const QString& placeholder, int minHeight, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void setLook(Look look);
    // Absent: Ctrl+Return is left to the editor.
    void setOnSubmit(std::function<void()> onSubmit) { m_onSubmit = std::move(onSubmit); }
    QPlainTextEdit* editor() const { return m_edit; }
    // Whether the placeholder is showing (the text is empty).
    bool placeholderShown() const;

    // The height the field wants for its text: between its minimum and 220.
    static int fittedHeight(int contentHeight, int minHeight);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void textChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int contentHeight() const;

    QPlainTextEdit* m_edit = nullptr;
    int m_minHeight;
    Look m_look = Look::Framed;
    std::function<void()> m_onSubmit;
};

}  // namespace korvane
