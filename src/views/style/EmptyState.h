// What a view shows when it has nothing to list: a large faint symbol, a
// short title and one or two lines of explanation, centred, at most 360 wide,
// with an optional action button below.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace korvane {

class EmptyState : public QWidget {
    Q_OBJECT
public:
    EmptyState(const QString& symbol, const QString& title, const QString& text, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    void setTitle(const QString& title);
    void setText(const QString& text);
    // Shows a button under the text (ownership passes to the empty state).
    void setAction(QPushButton* button);

    QLabel* titleLabel() const { return m_title; }
    QLabel* textLabel() const { return m_text; }

private:
    QLabel* m_symbol;
    QLabel* m_title;
    QLabel* m_text;
    QVBoxLayout* m_column;
};

}  // namespace korvane
