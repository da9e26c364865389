#pragma once
// "Was this useful?": thumbs up or down with an optional comment, shown once
// in the first after-cleanup sheet of a cleanup that freed space without
// errors (that sheet decides when, reading feedback::askedIfUseful()). Being
// shown sets "askedIfUseful"; being hidden with a chosen thumb hands it in.
// The answer goes out once and a failure is never shown.
#include "views/feedback/FeedbackModel.h"

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace korvane {

class Label;

class UsefulQuestion : public QWidget {
    Q_OBJECT
public:
    explicit UsefulQuestion(QWidget* parent = nullptr);
    void setSender(feedback::Sender sender) { m_sender = std::move(sender); }

    std::optional<QString> rating() const { return m_rating; }
    bool isSent() const { return m_sent; }
    void choose(const QString& value);
    void submit();

    QPushButton* thumb(const QString& value) const;
    QLineEdit* commentField() const { return m_comment; }
    QPushButton* sendButton() const { return m_send; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();

    feedback::Sender m_sender = feedback::defaultSender();
    std::optional<QString> m_rating;
    bool m_sent = false;
    QWidget* m_ask = nullptr;
    QWidget* m_commentRow = nullptr;
    QWidget* m_thanks = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
    QLineEdit* m_comment = nullptr;
    QPushButton* m_send = nullptr;
};

}  // namespace korvane
