#pragma once
// "Send feedback": a free-text message with an optional mail address for a
// reply, posted to the maker's feedback service from the "menu" place. The
// main window opens it while AppState::showFeedback is set; closing it clears
// the flag. A failure shows its sentence in orange and keeps the message for
// another try; success turns the form into a thank-you.
#include "views/feedback/FeedbackModel.h"
#include "views/style/Sheet.h"

class QLineEdit;
class QPushButton;

namespace korvane {

class AppState;
class Label;
class MultilineInput;

class FeedbackSheet : public Sheet {
    Q_OBJECT
public:
    static constexpr int kWidth = 460;

    explicit FeedbackSheet(AppState& state, QWidget* parent = nullptr);
    void setSender(feedback::Sender sender) { m_sender = std::move(sender); }

    bool isSending() const { return m_sending; }
    bool isSent() const { return m_sent; }
    std::optional<QString> error() const { return m_error; }
    MultilineInput* messageField() const { return m_message; }
    QLineEdit* emailField() const { return m_email; }
    QPushButton* primaryButton() const { return m_primary; }
    QString thanksText() const;

    void send();

protected:
    void done(int result) override;

private:
    void refresh();

    AppState& m_state;
    feedback::Sender m_sender = feedback::defaultSender();
    bool m_sending = false;
    bool m_sent = false;
    std::optional<QString> m_error;

    QWidget* m_form = nullptr;
    QWidget* m_thanks = nullptr;
    MultilineInput* m_message = nullptr;
    QLineEdit* m_email = nullptr;
    Label* m_errorLine = nullptr;
    Label* m_thanksDetail = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_primary = nullptr;
};

}  // namespace korvane
