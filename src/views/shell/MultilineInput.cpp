/*
 * Draws a rounded text box around a plain text editor and lets it grow with its text up to
 * kMaxHeight. A text change or a resize of the editor calls updateGeometry(), the parent layout
 * then asks for sizeHint(), and that counts the laid-out lines and clamps the result. The editor's
 * own background is off, so the frame's painting shows through, and the event filter repaints the
 * frame when the editor's focus changes.
 */
#include "views/shell/MultilineInput.h"

#include "views/style/Paint.h"
#include "views/style/Theme.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

namespace korvane {

namespace {
constexpr int kPadding = 6;       // around the editor
constexpr int kTextInset = 5;     // the document's own margin: text starts 11 in from the sides
}  // namespace

MultilineInput::MultilineInput(const QString& placeholder, int minHeight, QWidget* parent)
    : QFrame(parent), m_minHeight(std::clamp(minHeight, 0, kMaxHeight))
{
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    // Top and bottom margins come to 6 - 5 + 1 = 2, so with the document margin the text starts 7
    // down.
    layout->setContentsMargins(kPadding, kPadding - kTextInset + 1, kPadding, kPadding - kTextInset + 1);
    m_edit = new QPlainTextEdit(this);
    m_edit->setFrameShape(QFrame::NoFrame);
    m_edit->setFont(Theme::font(TextStyle::body));
    m_edit->setPlaceholderText(placeholder);
    m_edit->document()->setDocumentMargin(kTextInset);
    m_edit->viewport()->setAutoFillBackground(false);
    m_edit->setAutoFillBackground(false);
    m_edit->setTabChangesFocus(true);
    m_edit->installEventFilter(this);
    m_edit->viewport()->installEventFilter(this);
    layout->addWidget(m_edit);
    // Fixed vertically, the box takes exactly the hinted height, so it grows only through
    // updateGeometry().
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_edit, &QPlainTextEdit::textChanged, this, [this] {
        updateGeometry();
        Q_EMIT textChanged(text());
    });
    connect(Theme::instance(), &Theme::schemeChanged, this, [this] { update(); });
}

QString MultilineInput::text() const
{
    return m_edit->toPlainText();
}

void MultilineInput::setText(const QString& text)
{
    // Setting equal text again would reset the cursor and undo history, for instance when an owner
    // writes back what textChanged just gave it.
    if (text != m_edit->toPlainText())
        m_edit->setPlainText(text);
}

void MultilineInput::setLook(Look look)
{
    m_look = look;
    update();
}

bool MultilineInput::placeholderShown() const
{
    return m_edit->document()->isEmpty();
}

int MultilineInput::fittedHeight(int contentHeight, int minHeight)
{
    // The lower bound is capped first because std::clamp needs it no higher than the upper one.
    return std::clamp(contentHeight, std::min(minHeight, int(kMaxHeight)), int(kMaxHeight));
}

int MultilineInput::contentHeight() const
{
    const QFontMetrics fm(m_edit->font());
    // Lines as laid out at the current width (wrapped lines count).
    int lines = 0;
    // A block without laid-out lines yet counts as one; three paragraphs with one wrapped in two
    // give 4.
    for (QTextBlock b = m_edit->document()->begin(); b.isValid(); b = b.next())
        lines += b.layout() && b.layout()->lineCount() > 0 ? b.layout()->lineCount() : 1;
    const QMargins m = contentsMargins() + layout()->contentsMargins();
    return std::max(1, lines) * fm.lineSpacing() + 2 * kTextInset + m.top() + m.bottom() + 2;
}

QSize MultilineInput::sizeHint() const
{
    return {240, fittedHeight(contentHeight(), m_minHeight)};
}

QSize MultilineInput::minimumSizeHint() const
{
    return {120, fittedHeight(contentHeight(), m_minHeight)};
}

void MultilineInput::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel border on whole pixels, keeping it sharp.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool focused = m_edit->hasFocus();
    if (m_look == Look::Tinted) {
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::ink(0.05));
        p.drawRoundedRect(QRectF(rect()), Radius::control, Radius::control);
        if (focused)
            Paint::focusRing(&p, rect(), Radius::control, false);
        return;
    }
    p.setBrush(Theme::color(Token::control));
    if (focused) {
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(rect()), Radius::control, Radius::control);
        Paint::focusRing(&p, rect(), Radius::control, false);
    } else {
        p.setPen(QPen(Theme::ink(0.15), 1));
        p.drawRoundedRect(r, Radius::control - 0.5, Radius::control - 0.5);
    }
}

void MultilineInput::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    // The frame itself takes no focus, so showing it hands focus to the editor.
    m_edit->setFocus(Qt::OtherFocusReason);
}

bool MultilineInput::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    // A new width can rewrap the lines and so change the height needed.
    if (watched == m_edit && event->type() == QEvent::Resize)
        updateGeometry();
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool isReturn = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (isReturn && (key->modifiers() & Qt::ControlModifier) && m_onSubmit) {
            m_onSubmit();
            // Consuming the key keeps the editor from handling it too; without a submit handler it
            // goes on to the editor.
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

}  // namespace korvane
