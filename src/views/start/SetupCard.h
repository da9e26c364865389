#pragma once
// The first-run card that tells the person how Korvane gets into the folders
// it can't read (the system's and other people's): three numbered steps
// leading to the administrator scan, the application's icon beside the
// password note, "Not now" and "Got it" (the start screen remembers either).
// The card keeps no state; both buttons call `onSkip`.
// Main thread only.
#include "views/style/Card.h"

#include <QWidget>
#include <functional>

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
    // The small application icon.
    QWidget* appIcon() const { return m_appIcon; }

private:
    std::function<void()> m_onSkip;
    QList<Step*> m_steps;
    QWidget* m_appIcon = nullptr;
    QPushButton* m_skip = nullptr;
    QPushButton* m_open = nullptr;
};

}  // namespace korvane
