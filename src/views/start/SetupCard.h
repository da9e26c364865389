#pragma once
// The first-run card that walks the person through granting the
// application access to the folders the system hides from it: three
// numbered steps, a small application icon to drag into the system's list,
// "Not now" (the start screen remembers it) and the button that opens the
// system's settings. The card keeps no state; "Not now" calls `onSkip`.
// Main thread only.
#include "views/style/Card.h"

#include <QWidget>
#include <functional>

class QMimeData;
class QPushButton;

namespace korvane {

class Label;

class SetupCard : public Card {
    Q_OBJECT
public:
    // One numbered step: the number in a small orange disc, then the sentence.
    class Step : public QWidget {
    public:
        Step(int n, const QString& text, QWidget* parent = nullptr);
        int n() const { return m_n; }
        QString text() const;

    private:
        int m_n;
        Label* m_text = nullptr;
    };

    explicit SetupCard(std::function<void()> onSkip, QWidget* parent = nullptr);

    QPushButton* skipButton() const { return m_skip; }
    QPushButton* openButton() const { return m_open; }
    QList<Step*> steps() const { return m_steps; }
    // The small draggable application icon.
    QWidget* appIcon() const { return m_appIcon; }

private:
    std::function<void()> m_onSkip;
    QList<Step*> m_steps;
    QWidget* m_appIcon = nullptr;
    QPushButton* m_skip = nullptr;
    QPushButton* m_open = nullptr;
};

// What dragging the application icon offers: the running application's own
// file as a file URL. The caller owns it.
QMimeData* appDragData();

}  // namespace korvane
