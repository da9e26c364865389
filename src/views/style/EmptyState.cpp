#include "views/style/EmptyState.h"

#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace {
constexpr int kSymbolPx = 40;
constexpr int kEmptyStateMaxWidth = 360;

}  // namespace

EmptyState::EmptyState(const QString& symbol, const QString& title, const QString& text, QWidget* parent)
    : QWidget(parent)
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(Space::s24, Space::s24, Space::s24, Space::s24);
    auto* column = new QWidget(this);
    column->setMaximumWidth(kEmptyStateMaxWidth);
    m_column = new QVBoxLayout(column);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(Space::s8);

    m_symbol = new QLabel(column);
    m_symbol->setAlignment(Qt::AlignHCenter);
    m_title = new Label(QString(), TextStyle::title3, Token::text, column);
    m_title->setFont(Theme::font(TextStyle::title3, QFont::DemiBold));
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setWordWrap(true);
    m_text = new Label(QString(), TextStyle::callout, Token::text2, column);
    m_text->setAlignment(Qt::AlignHCenter);
    m_text->setWordWrap(true);

    m_column->addStretch(1);
    m_column->addWidget(m_symbol);
    m_column->addSpacing(Space::s4);
    m_column->addWidget(m_title);
    m_column->addWidget(m_text);
    m_column->addStretch(1);
    // The column takes the width there is, up to its maximum, and the
    // stretches share what is left: at its size hint a wrapping text would
    // stand in a narrow column of a few words a line.
    outer->addStretch(1);
    outer->addWidget(column, 1000);
    outer->addStretch(1);

    setSymbol(symbol);
    setTitle(title);
    setText(text);
}

void EmptyState::setSymbol(const QString& symbol)
{
    m_symbol->setVisible(!symbol.isEmpty());
    if (!symbol.isEmpty())
        Icons::bind(m_symbol, symbol, kSymbolPx, Token::text3);
}

void EmptyState::setTitle(const QString& title)
{
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
}

void EmptyState::setText(const QString& text)
{
    m_text->setText(text);
    m_text->setVisible(!text.isEmpty());
}

void EmptyState::setAction(QPushButton* button)
{
    const int at = m_column->count() - 1;  // before the closing stretch
    m_column->insertSpacing(at, Space::s6);
    m_column->insertWidget(at + 1, button, 0, Qt::AlignHCenter);
}

}  // namespace korvane
