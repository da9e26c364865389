/*
 * Checks the feedback texts and enablement rules as plain functions, then drives the sheet and the
 * thumbs question through their real buttons and fields. The widgets get a fake sender that
 * records each message and returns a future left open. The test then finishes that future with
 * success or an error, so the state between click and answer can be inspected. A widget must get
 * its sender before anything is sent, and the fake must outlive it.
 */
#include "views/feedback/FeedbackModel.h"
#include "views/feedback/FeedbackSheet.h"
#include "views/feedback/UsefulQuestion.h"

#include "model/state/StateTestSupport.h"
#include "views/shell/MultilineInput.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPromise>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

// A feedback service that answers only when the test says so.
struct FakeService {
    QList<Feedback::Message> sent;
    // Holds only the latest send's promise and stays null until one happens, so succeed() and
    // fail() need a prior send.
    std::shared_ptr<QPromise<void>> pending;

    feedback::Sender sender()
    {
        // Captures the fake by pointer, so the fake must stay alive and in place while a widget
        // can still send.
        return [this](const Feedback::Message& m) {
            sent.append(m);
            pending = std::make_shared<QPromise<void>>();
            pending->start();
            return pending->future();
        };
    }
    void succeed()
    {
        // Spinning events after finishing lets queued continuations run, so callers can assert on
        // the widget straight away.
        pending->finish();
        test::spinEvents(30);
    }
    void fail(const QString& sentence)
    {
        // The exception has to be stored before finish(), because a finished promise accepts no
        // further outcome.
        pending->setException(Feedback::Failure(sentence));
        pending->finish();
        test::spinEvents(30);
    }
};

}  // namespace

TEST(FeedbackModel, TextsAndEnablement)
{
    struct Case {
        QString text;
        bool sending;
        bool canSend;
    };
    // Whitespace alone counts as empty, while " x " can be sent. "works" is refused only because a
    // send is already running.
    const Case cases[] = {
        {QString(), false, false},
        {QStringLiteral("  \n\t \n"), false, false},
        {QStringLiteral(" x "), false, true},
        {QStringLiteral("works"), true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(feedback::canSend(c.text, c.sending), c.canSend) << c.text.toStdString();

    EXPECT_EQ(feedback::sendTitle(true), QStringLiteral("Sending…"));
    EXPECT_EQ(feedback::thanksDetail(QString()), QStringLiteral("Every message gets read."));
    // The address goes in verbatim: its leading space survives, giving two spaces after "at", and
    // its capitals are kept.
    EXPECT_EQ(feedback::thanksDetail(QStringLiteral(" Ann@Example.org")),
              QStringLiteral("Every message gets read. You'll get a reply at  Ann@Example.org."));
    EXPECT_EQ(feedback::commentPlaceholder(QStringLiteral("up")), QStringLiteral("Anything you'd add? (optional)"));
    EXPECT_EQ(feedback::commentPlaceholder(QStringLiteral("down")), QStringLiteral("What went wrong? (optional)"));
    const std::optional<QString> up = QStringLiteral("up");
    // Only the thumb matching the chosen rating gets ".fill"; with "up" chosen, the down thumb
    // keeps its plain symbol.
    EXPECT_EQ(feedback::thumbSymbol(QStringLiteral("hand.thumbsup"), up, QStringLiteral("up")),
              QStringLiteral("hand.thumbsup.fill"));
    EXPECT_EQ(feedback::thumbSymbol(QStringLiteral("hand.thumbsdown"), up, QStringLiteral("down")),
              QStringLiteral("hand.thumbsdown"));
    EXPECT_EQ(feedback::thumbToken(up, QStringLiteral("up")), Token::accent);
    EXPECT_EQ(feedback::thumbToken(std::nullopt, QStringLiteral("up")), Token::text2);
    EXPECT_EQ(feedback::thumbTooltip(QStringLiteral("down")), QStringLiteral("No"));
}

TEST(FeedbackSheet, SendFailRetrySucceed)
{
    test::StateFakes fakes;
    AppState state(test::fakeServices(fakes));
    // Raised first so that the closing check can see the sheet clear it.
    state.showFeedback.set(true);
    FakeService service;
    FeedbackSheet sheet(state);
    sheet.setSender(service.sender());
    // Fetched once and used to the end, so the sheet must relabel this same button through Send,
    // Sending… and Done, not replace it.
    QPushButton* send = sheet.primaryButton();
    EXPECT_FALSE(send->isEnabled());

    sheet.messageField()->setText(QStringLiteral(" \n "));
    EXPECT_FALSE(send->isEnabled());
    sheet.messageField()->setText(QStringLiteral("The list is slow"));
    sheet.emailField()->setText(QStringLiteral("me@example.org"));
    ASSERT_TRUE(send->isEnabled());

    send->click();
    EXPECT_TRUE(sheet.isSending());
    EXPECT_EQ(send->text(), QStringLiteral("Sending…"));
    EXPECT_FALSE(send->isEnabled());
    // Called directly because click() on a disabled button does nothing; this reaches the guard
    // inside send() itself.
    sheet.send();  // a second press starts nothing
    ASSERT_EQ(service.sent.size(), 1);
    EXPECT_EQ(service.sent[0].where, QStringLiteral("menu"));
    EXPECT_FALSE(service.sent[0].rating.has_value());
    EXPECT_EQ(service.sent[0].email, QStringLiteral("me@example.org"));

    service.fail(QStringLiteral("No connection to the internet."));
    EXPECT_EQ(sheet.error(), QStringLiteral("No connection to the internet."));
    EXPECT_FALSE(sheet.isSent());
    EXPECT_TRUE(send->isEnabled());
    EXPECT_EQ(send->text(), QStringLiteral("Send"));
    // The text survives a failure, so the retry below needs no retyping.
    EXPECT_EQ(sheet.messageField()->text(), QStringLiteral("The list is slow"));

    send->click();
    service.succeed();
    EXPECT_TRUE(sheet.isSent());
    EXPECT_FALSE(sheet.error().has_value());
    EXPECT_EQ(send->text(), QStringLiteral("Done"));
    EXPECT_EQ(sheet.thanksText(), QStringLiteral("Every message gets read. You'll get a reply at me@example.org."));

    send->click();  // Done closes and clears the main window's flag
    EXPECT_FALSE(state.showFeedback());
}

TEST(FeedbackSheet, AnswerAfterClosingReachesNoOne)
{
    test::StateFakes fakes;
    AppState state(test::fakeServices(fakes));
    FakeService service;
    // On the heap so it can be deleted while its answer is still pending; the fake, a local,
    // outlives it.
    auto* sheet = new FeedbackSheet(state);
    sheet->setSender(service.sender());
    sheet->messageField()->setText(QStringLiteral("hello"));
    sheet->send();
    delete sheet;
    service.succeed();  // must not touch the deleted sheet
    EXPECT_EQ(service.sent.size(), 1);
}

TEST(UsefulQuestion, ThumbsCommentAndOneSend)
{
    struct Case {
        const char* what;
        QStringList thumbs;
        QString comment;
        bool viaHide;
        // Empty means that nothing may be sent.
        std::optional<QString> sentRating;
    };
    // The last thumb wins: up then down with "slow" sends rating "down". Hiding sends a bare thumb
    // with empty text, but without a thumb nothing goes out.
    const Case cases[] = {
        {"up then down with comment", {QStringLiteral("up"), QStringLiteral("down")}, QStringLiteral("slow"), false,
         QStringLiteral("down")},
        {"thumb only, sheet closed", {QStringLiteral("up")}, QString(), true, QStringLiteral("up")},
        {"no thumb, sheet closed", {}, QString(), true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeService service;
        QWidget host;
        // Owned by the host, which is declared after the fake and so destroyed before it.
        auto* q = new UsefulQuestion(&host);
        q->setSender(service.sender());
        host.show();
        EXPECT_TRUE(feedback::askedIfUseful());
        for (const QString& t : c.thumbs)
            q->thumb(t)->click();
        if (!c.thumbs.isEmpty()) {
            EXPECT_EQ(q->commentField()->placeholderText(), feedback::commentPlaceholder(c.thumbs.last()));
            // A rating alone doesn't enable the button; blanks leave it disabled. A thumb without
            // a comment therefore goes out by hiding instead.
            q->commentField()->setText(QStringLiteral("  "));
            EXPECT_FALSE(q->sendButton()->isEnabled());
            q->commentField()->setText(c.comment);
        }
        if (c.viaHide)
            host.hide();
        else
            q->sendButton()->click();
        q->submit();  // handed in once at most
        // Leaving here also skips fail(), which would dereference a null promise as nothing was
        // sent.
        if (!c.sentRating) {
            EXPECT_TRUE(service.sent.isEmpty());
            continue;
        }
        ASSERT_EQ(service.sent.size(), 1);
        EXPECT_EQ(service.sent[0].rating, c.sentRating);
        EXPECT_EQ(service.sent[0].text, c.comment);
        EXPECT_EQ(service.sent[0].where, QStringLiteral("first-cleanup"));
        EXPECT_TRUE(service.sent[0].email.isEmpty());
        // Already true while the answer is pending, unlike the sheet, which reports sent only
        // after success.
        EXPECT_TRUE(q->isSent());
        service.fail(QStringLiteral("ignored"));
    }
}
