/*
 * Builds a form and a thank-you block in one sheet, and refresh() picks which of them shows from
 * m_sent, m_sending and m_error. send() sets those fields, hands the message to m_sender and lets
 * a future watcher report back. The answer either marks the message as sent or stores a sentence
 * to show, and then refresh() runs again. Code that changes one of the three fields has to call
 * refresh() afterwards, since nothing else brings the widgets in line.
 */
#include "views/feedback/FeedbackSheet.h"

#include "model/state/AppState.h"
#include "views/shell/MultilineInput.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"

#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

FeedbackSheet::FeedbackSheet(AppState& state, QWidget* parent) : Sheet(parent, kWidth), m_state(state)
{
    setWindowTitle(QStringLiteral("Send feedback"));
    auto* heading = new Label(QStringLiteral("Send feedback"), TextStyle::title2, Token::text, this);
    heading->setTextStyle(TextStyle::title2, QFont::Bold);
    body()->addWidget(heading);

    m_form = new QWidget(this);
    auto* form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(Space::s12);
    auto* intro = new Label(QStringLiteral("What's missing, broken or confusing? It goes straight to the person who "
                                           "makes Korvane."),
                            TextStyle::body, Token::text2, m_form);
    intro->setWordWrap(true);
    form->addWidget(intro);
    m_message = new MultilineInput(QStringLiteral("Type here…"), 150, m_form);
    m_message->setLook(MultilineInput::Look::Tinted);
    m_message->setOnSubmit([this] { send(); });
    form->addWidget(m_message);
    m_email = new QLineEdit(m_form);
    m_email->setPlaceholderText(QStringLiteral("Your email, only if you'd like a reply"));
    m_email->setMinimumHeight(Style::height(Style::Size::Regular));
    form->addWidget(m_email);
    form->addWidget(new Label(QStringLiteral("Sent with it: your Korvane and Linux versions. Nothing about your files."),
                              TextStyle::caption, Token::text3, m_form));
    // Starts empty, and refresh() keeps it hidden until m_error holds a sentence, so it takes no
    // room in a form without a failure.
    m_errorLine = new Label(QString(), TextStyle::callout, Token::orange, m_form);
    m_errorLine->setWordWrap(true);
    form->addWidget(m_errorLine);
    body()->addWidget(m_form);

    m_thanks = new QWidget(this);
    auto* thanks = new QVBoxLayout(m_thanks);
    thanks->setContentsMargins(0, 0, 0, 0);
    thanks->setSpacing(Space::s8);
    auto* thanksRow = new QHBoxLayout;
    thanksRow->setSpacing(Space::s8);
    auto* check = new QLabel(m_thanks);
    Icons::bind(check, QStringLiteral("checkmark.circle.fill"), 20, Token::green);
    thanksRow->addWidget(check);
    thanksRow->addWidget(new Label(QStringLiteral("Thank you. It's on its way."), TextStyle::title3, Token::green, m_thanks));
    thanksRow->addStretch(1);
    thanks->addLayout(thanksRow);
    m_thanksDetail = new Label(QString(), TextStyle::body, Token::text2, m_thanks);
    m_thanksDetail->setWordWrap(true);
    thanks->addWidget(m_thanksDetail);
    body()->addWidget(m_thanks);

    m_cancel = addCancel(QStringLiteral("Cancel"));
    m_primary = setPrimary(QStringLiteral("Send"));
    // One button has two jobs: it sends until m_sent is set, and from then on, reading "Done", it
    // closes the sheet.
    connect(m_primary, &QPushButton::clicked, this, [this] {
        if (m_sent)
            accept();
        else
            send();
    });
    // Each edit runs refresh(), which is how the button becomes enabled once the message holds
    // more than blanks.
    connect(m_message, &MultilineInput::textChanged, this, &FeedbackSheet::refresh);
    refresh();
}

QString FeedbackSheet::thanksText() const
{
    return m_thanksDetail->text();
}

void FeedbackSheet::send()
{
    // The message field can submit without the button, so the button's enablement is not enough
    // and the same test is made here. It also stops a second send while one is under way.
    if (m_sent || !feedback::canSend(m_message->text(), m_sending))
        return;
    // Set before the sender is called, so the button already reads "Sending…" and is disabled, and
    // the sentence of an earlier failure is gone.
    m_sending = true;
    m_error.reset();
    refresh();
    Feedback::Message message;
    message.text = m_message->text();
    message.where = QString::fromLatin1(Feedback::whereMenu);
    message.email = m_email->text();
    // Has no parent on purpose: a child of the sheet would be destroyed with it, and the answer
    // would find no one to clean up.
    auto* watcher = new QFutureWatcher<void>;
    // The send outlives a closed sheet; only a living sheet hears the answer.
    QPointer<FeedbackSheet> self(this);
    // Connected before setFuture(), so a future that has already finished is still heard. The
    // watcher is its own context, which keeps the connection alive after the sheet is gone.
    connect(watcher, &QFutureWatcher<void>::finished, watcher, [watcher, self] {
        std::optional<QString> failure;
        try {
            // The future is finished by now, so this doesn't block. It is called because it
            // rethrows what the send threw, which turns a failure into a sentence.
            watcher->future().waitForFinished();
        } catch (const Feedback::Failure& f) {
            failure = f.message;
        } catch (const std::exception&) {
            failure = QStringLiteral("It couldn't be sent. Try again in a minute.");
        }
        // Deleted later and not at once, because this code runs inside the watcher's own signal.
        watcher->deleteLater();
        if (!self)
            return;
        self->m_sending = false;
        // Sent means no failure was caught. With a failure the form stays up with its text, and
        // the button is enabled for another try.
        self->m_sent = !failure;
        self->m_error = failure;
        self->refresh();
    });
    watcher->setFuture(m_sender(message));
}

void FeedbackSheet::refresh()
{
    m_form->setVisible(!m_sent);
    m_thanks->setVisible(m_sent);
    m_cancel->setVisible(!m_sent);
    m_errorLine->setVisible(m_error.has_value());
    m_errorLine->setText(m_error.value_or(QString()));
    // Read from the email field on each refresh, so the thank-you names the address that is in the
    // field when the answer arrives.
    m_thanksDetail->setText(feedback::thanksDetail(m_email->text()));
    if (m_sent) {
        m_primary->setText(QStringLiteral("Done"));
        m_primary->setEnabled(true);
    } else {
        m_primary->setText(feedback::sendTitle(m_sending));
        m_primary->setEnabled(feedback::canSend(m_message->text(), m_sending));
    }
    // The form, the error line and the thank-you differ in height, so the sheet is fitted again
    // after each change.
    adjustSize();
}

void FeedbackSheet::done(int result)
{
    Sheet::done(result);
    // Clears the flag that opened the sheet, and leaves it alone when it is already off.
    if (m_state.showFeedback())
        m_state.showFeedback.set(false);
}

}  // namespace korvane
