#include "views/style/Label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QStyle>
#include <QTextDocument>
#include <QTextLayout>

namespace korvane {

Label::Label(const QString& text, TextStyle style, Token token, QWidget* parent) : QLabel(text, parent), m_token(token)
{
    setFont(Theme::font(style));
    recolor();
    connect(Theme::instance(), &Theme::schemeChanged, this, [this] { recolor(); });
}

Label::HeightInputs Label::heightInputs() const
{
    return {text(), font(), textFormat(), alignment(), wordWrap(), margin(), indent(), logicalDpiY(), contentsMargins(), minimumSize(), buddy() != nullptr};
}

int Label::heightForWidth(int width) const
{
    // A picture, or nothing: nothing is laid out.
    if (text().isEmpty() || width < 0)
        return QLabel::heightForWidth(width);
    HeightInputs inputs = heightInputs();
    if (!(inputs == m_heightInputs)) {
        m_heightInputs = std::move(inputs);
        m_heights.fill({-1, 0});
        m_nextHeight = 0;
    }
    for (const auto& [w, h] : m_heights)
        if (w == width)
            return h;
    const int height = QLabel::heightForWidth(width);
    m_heights[m_nextHeight] = {width, height};
    m_nextHeight = (m_nextHeight + 1) % m_heights.size();
    return height;
}

std::optional<QSize> Label::plainSize() const
{
    ensurePolished();
    // Only text QLabel draws itself, on lines it doesn't wrap: not rich
    // text, not text one can select or focus (once focused, QLabel measures
    // through a text document, which lays tabs out otherwise), not an "&"
    // (a buddy's shortcut, which QLabel keeps hiding after its buddy has
    // gone; without one, a buddy changes nothing QLabel measures).
    if (text().isEmpty() || wordWrap() || focusPolicy() != Qt::NoFocus
        || text().contains(QLatin1Char('&'))
        || (textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard))
        || textFormat() == Qt::RichText || textFormat() == Qt::MarkdownText
        || (textFormat() == Qt::AutoText && Qt::mightBeRichText(text())))
        return std::nullopt;
    HeightInputs inputs = heightInputs();
    if (m_size.isValid() && inputs == m_sizeInputs)
        return m_size;

    // As QLabel measures it: the margins, an indent on the sides the text
    // is aligned to (a framed label without one indents by an "x"), and the
    // text's bounding box with tabs expanded.
    const QFontMetrics fm = fontMetrics();
    const int align = int(QStyle::visualAlignment(text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight,
                                                  alignment()));
    int hextra = 2 * margin();
    int vextra = hextra;
    int indentBy = indent();
    if (indentBy < 0 && frameWidth())
        indentBy = fm.horizontalAdvance(QLatin1Char('x')) - margin() * 2;
    if (indentBy > 0) {
        if (align & (Qt::AlignLeft | Qt::AlignRight))
            hextra += indentBy;
        if (align & (Qt::AlignTop | Qt::AlignBottom))
            vextra += indentBy;
    }
    const QMargins cm = contentsMargins();
    const int flags = (align & ~(Qt::AlignVCenter | Qt::AlignHCenter)) | Qt::TextExpandTabs;
    const QRect box = fm.boundingRect(0, 0, 2000 - hextra - cm.left() - cm.right(), 2000, flags, text());
    m_size = QSize(box.width() + hextra + cm.left() + cm.right(), box.height() + vextra + cm.top() + cm.bottom())
                 .expandedTo(minimumSize());
    m_sizeInputs = std::move(inputs);
    return m_size;
}

QSize Label::sizeHint() const
{
    if (const auto size = plainSize())
        return *size;
    return QLabel::sizeHint();
}

QSize Label::minimumSizeHint() const
{
    if (const auto size = plainSize())
        return *size;
    return QLabel::minimumSizeHint();
}

void Label::setTextStyle(TextStyle style, int weight)
{
    setFont(Theme::font(style, weight));
}

void Label::setToken(Token token)
{
    m_token = token;
    recolor();
}

void Label::recolor()
{
    QPalette pal = palette();
    // A label inside a button takes the button's foreground role, ButtonText,
    // so that role carries the token too (white on a filled button).
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(role, Theme::color(m_token));
    setPalette(pal);
}

FittedLabel::FittedLabel(TextStyle style, Token token, QWidget* parent) : Label(QString(), style, token, parent) {}

void FittedLabel::setFit(Fit fit)
{
    m_fit = std::move(fit);
    refit();
}

void FittedLabel::refit()
{
    if (!m_fit)
        return;
    const QString shown = m_fit(fontMetrics(), contentsRect().width());
    if (QLabel::text() != shown)
        QLabel::setText(shown);
}

void FittedLabel::resizeEvent(QResizeEvent* event)
{
    Label::resizeEvent(event);
    refit();
}

void FittedLabel::changeEvent(QEvent* event)
{
    Label::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        refit();
}

ClampedLabel::ClampedLabel(const QString& text, int maxLines, TextStyle style, Token token, QWidget* parent)
    : FittedLabel(style, token, parent), m_maxLines(maxLines)
{
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setText(text);
}

void ClampedLabel::setText(const QString& text)
{
    m_full = text;
    setFit([this](const QFontMetrics&, int width) {
        const QString shown = clamp(m_full, font(), width - 2 * margin(), m_maxLines);
        setToolTip(shown == m_full ? QString() : m_full);
        return shown;
    });
}

QString ClampedLabel::clamp(const QString& text, const QFont& font, int width, int maxLines)
{
    if (width <= 0 || maxLines <= 0 || text.isEmpty())
        return text;
    // Laid out as the label wraps it: at word boundaries, line breaks kept.
    QString laid = text;
    laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    int lastStart = 0;
    bool more = false;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines == maxLines) {
            more = true;
            break;
        }
        lastStart = line.textStart();
        ++lines;
    }
    layout.endLayout();
    if (!more)
        return text;
    QString rest = text.mid(lastStart);
    rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // What the last line can't hold ends in "…"; when the rest fits on it
    // (its own line breaks joined), it shows whole.
    const QString last = QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
    return text.left(lastStart) + last;
}

}  // namespace korvane
