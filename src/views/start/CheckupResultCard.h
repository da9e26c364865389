#pragma once
// What the last background check-up found, with "Review" (scan the start-up
// disk now) and "Not now". Both delete the summary file, so the card does
// not come back until a later check-up writes a new one; "Not now" then
// calls `onDismiss`. The card keeps no state. Main thread only.
#include "model/guards/CheckupSummary.h"
#include "views/style/Card.h"

#include <functional>

class QPushButton;

namespace korvane {

class AppState;
class Label;

class CheckupResultCard : public Card {
    Q_OBJECT
public:
    CheckupResultCard(AppState& app, const Checkup::Summary& summary, std::function<void()> onDismiss,
                      QWidget* parent = nullptr);

    QString headlineText() const;
    // Empty when the summary names no findings (the line is hidden then).
    QString likeText() const;
    QPushButton* dismissButton() const { return m_dismiss; }
    QPushButton* reviewButton() const { return m_review; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void elideLike();

    AppState& m_app;
    std::function<void()> m_onDismiss;
    QString m_like;
    Label* m_headline = nullptr;
    Label* m_likeLabel = nullptr;
    QPushButton* m_dismiss = nullptr;
    QPushButton* m_review = nullptr;
};

}  // namespace korvane
