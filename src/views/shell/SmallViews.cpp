/*
 * Draws and wires small widgets that take their colours from the theme at paint time. File icons
 * and hover tints hold plain node pointers and own nothing; an icon reads its node at each paint,
 * so the node must still exist then. The command box passes its command both to a label and to a
 * copy button, which works from its own copy of the text.
 */
#include "views/shell/SmallViews.h"

#include "model/scan/FileNode.h"
#include "model/state/AppState.h"
#include "views/shell/IconCache.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Style.h"
#include "views/style/Theme.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>

namespace korvane {

FileIcon::FileIcon(const FileNode* node, QWidget* parent) : QWidget(parent), m_node(node) {}

QString FileIcon::symbolFor(const FileNode* node)
{
    return node->isSynthetic() ? QStringLiteral("eye.slash.circle.fill") : QString();
}

QPixmap FileIcon::pixmap(const FileNode* node, int px, qreal dpr)
{
    if (!node)
        return {};
    // A ratio of zero, the default, means the application's own; without an application object it
    // is 1.
    if (dpr <= 0)
        dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    const QString symbol = symbolFor(node);
    if (!symbol.isEmpty())
        return Icons::pixmap(symbol, px, Theme::color(Token::text2), dpr);
    return IconCache::icon(node).pixmap(QSize(px, px), dpr);
}

void FileIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The icon fills the largest centred square: a 30 by 20 widget gives side 20, starting at x 5.
    const int side = std::min(width(), height());
    const QRect box((width() - side) / 2, (height() - side) / 2, side, side);
    const QString symbol = symbolFor(m_node);
    if (!symbol.isEmpty()) {
        p.drawPixmap(box, Icons::pixmap(symbol, side, Theme::color(Token::text2)));
        return;
    }
    IconCache::icon(m_node).paint(&p, box);
}

bool hoverTintShown(const FileNode* hovered, const FileNode* node)
{
    // The first test keeps two null pointers from counting as a match.
    return hovered && hovered == node;
}

HoverTint::HoverTint(AppState& state, const FileNode* node, double opacity, double radius, QWidget* parent)
    : QWidget(parent), m_state(state), m_node(node), m_opacity(opacity), m_radius(radius)
{
    // The tint lies in the row's area, so mouse events must pass through to what is beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&state, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        // The signal names the value that changed; comparing addresses skips repaints for other
        // state.
        if (which == &m_state.hovered)
            update();
    });
}

bool HoverTint::isShown() const
{
    return hoverTintShown(m_state.hovered(), m_node);
}

void HoverTint::paintEvent(QPaintEvent*)
{
    if (!isShown())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor c = Theme::color(Token::accent);
    // QColor accepts alpha from 0 to 1, so the opacity is brought into that range first.
    c.setAlphaF(std::clamp(m_opacity, 0.0, 1.0));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}

CopyButton::CopyButton(const QString& text, QWidget* parent) : QPushButton(parent), m_text(text)
{
    Style::setRole(this, Style::Role::Borderless);
    setToolTip(QStringLiteral("Copy to clipboard"));
    setAccessibleName(QStringLiteral("Copy to clipboard"));
    setFixedSize(22, 20);
    connect(this, &QPushButton::clicked, this, &CopyButton::copy);
    setCopied(false);
}

void CopyButton::copy()
{
    QGuiApplication::clipboard()->clear();
    QGuiApplication::clipboard()->setText(m_text);
    setCopied(true);
    // Each press starts its own timer. After presses at 0 and 1000 ms the first timer removes the
    // check mark at 1200 ms, and the second finds it already gone. Passing the button as context
    // cancels the call if the button is destroyed.
    QTimer::singleShot(kConfirmMs, this, [this] { setCopied(false); });
}

void CopyButton::setCopied(bool copied)
{
    m_copied = copied;
    Icons::bind(this, copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"), 14,
                copied ? Token::green : Token::text2);
}

CommandBox::CommandBox(const QString& command, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Space::s8, Space::s6, Space::s8, Space::s6);
    row->setSpacing(Space::s6);
    auto* text = new Label(command, TextStyle::caption, Token::text, this);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system's fixed font brings its own size, so the caption size is copied over to match.
    mono.setPixelSize(Theme::font(TextStyle::caption).pixelSize());
    text->setFont(mono);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    row->addWidget(text, 1, Qt::AlignTop);
    m_copy = new CopyButton(command, this);
    row->addWidget(m_copy, 0, Qt::AlignTop);
}

void CommandBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::inkTrack());
    p.drawRoundedRect(QRectF(rect()), Radius::row, Radius::row);
}

QPushButton* captionLink(const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    Style::setRole(b, Style::Role::Link);
    Style::setSize(b, Style::Size::Small);
    b->setFont(Theme::font(TextStyle::caption));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

}  // namespace korvane
