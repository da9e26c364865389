// The start screen's cards on their own: which of them show for a state,
// the result card's texts, and what each card's buttons do.
#include "app/RealServices.h"
#include "views/start/StartCards.h"

#include "model/guards/CheckupSummary.h"
#include "model/scan/Fmt.h"
#include "model/state/AppState.h"
#include "views/start/CheckupResultCard.h"
#include "views/start/SetupCard.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace korvane;

namespace {
// A fixed moment, so that ages in the cases below are exact to the second; UTC keeps local clock
// changes out of the arithmetic.
const QDateTime kNow(QDate(2026, 12, 16), QTime(6, 0), Qt::UTC);

// The age is subtracted from kNow, so a negative secondsAgo gives a date in the future: -86400 is
// one day ahead.
Checkup::Summary summary(int64_t freeable, int64_t secondsAgo, QStringList top = {})
{
    Checkup::Summary s;
    s.date = kNow.addSecs(-secondsAgo);
    s.freeable = freeable;
    s.top = std::move(top);
    return s;
}
}  // namespace

TEST(StartCards, WhichCardsShow)
{
    using F = CheckupFrequency;
    // Exactly the minimum, because the limit is inclusive: this amount shows the result card, and
    // one byte less, in a later case, does not.
    const auto big = summary(StartCards::kMinFreeable, 3600);
    // The cases pin three separate conditions. Setup needs missing access and no earlier skip; the
    // invite needs access, frequency Off and no dismissal; the result depends only on its own size
    // and age, so it can stand beside either. An age equal to kRecentSeconds is already too old,
    // one second less still counts, and a future date counts as recent.
    struct Case {
        const char* what;
        bool access, skipped;
        std::optional<Checkup::Summary> summary;
        F frequency;
        bool dismissed;
        StartCards::Shown shown;  // setup, result, invite
    } cases[] = {
        {"first run without access", false, false, std::nullopt, F::Off, false, {true, false, false}},
        {"without access, skipped", false, true, std::nullopt, F::Off, false, {false, false, false}},
        {"without access, skipped, weekly", false, true, std::nullopt, F::Weekly, false, {false, false, false}},
        {"without access, declined invite", false, false, std::nullopt, F::Off, true, {true, false, false}},
        {"access, check-ups off", true, false, std::nullopt, F::Off, false, {false, false, true}},
        {"access, skipped earlier", true, true, std::nullopt, F::Off, false, {false, false, true}},
        {"access, weekly", true, false, std::nullopt, F::Weekly, false, {false, false, false}},
        {"access, monthly", true, false, std::nullopt, F::Monthly, false, {false, false, false}},
        {"access, off, declined", true, false, std::nullopt, F::Off, true, {false, false, false}},
        {"result beside the invite", true, false, big, F::Off, false, {false, true, true}},
        {"result beside the setup card", false, false, big, F::Off, false, {true, true, false}},
        {"result alone", true, false, big, F::Monthly, false, {false, true, false}},
        {"just below a gigabyte", true, false, summary(StartCards::kMinFreeable - 1, 3600), F::Monthly, false,
         {false, false, false}},
        {"exactly 40 days old", true, false, summary(int64_t(5e9), StartCards::kRecentSeconds), F::Monthly, false,
         {false, false, false}},
        {"a second under 40 days", true, false, summary(int64_t(5e9), StartCards::kRecentSeconds - 1), F::Monthly,
         false, {false, true, false}},
        {"dated in the future", true, false, summary(int64_t(5e9), -86400), F::Monthly, false, {false, true, false}},
    };
    for (const Case& c : cases) {
        // Facts is filled by position. Access and skipped are neighbouring bools, so swapping them
        // would still compile and quietly test the wrong state.
        StartCards::Facts f{c.access, c.skipped, c.summary, c.frequency, c.dismissed, kNow};
        const StartCards::Shown shown = StartCards::choose(f);
        // Each card is compared by itself, so a failure tells which of the three is wrong as well
        // as which case.
        EXPECT_EQ(shown.setup, c.shown.setup) << c.what;
        EXPECT_EQ(shown.result, c.shown.result) << c.what;
        EXPECT_EQ(shown.invite, c.shown.invite) << c.what;
    }
}

TEST(StartCards, LikeLineAndHeadline)
{
    // At most the first three names are kept, lowercased and joined with commas, so five names end
    // at mail attachments. An empty list gives an empty line rather than a lone "Like". The
    // accented name checks that lowercasing reaches beyond ASCII.
    struct Case {
        QStringList top;
        QString line;
    } cases[] = {
        {{}, ""},
        {{"Old Downloads"}, "Like old downloads"},
        {{"Xcode", "Browser Caches"}, "Like xcode, browser caches"},
        {{"A", "B", "C"}, "Like a, b, c"},
        {{"Trash", "Logs", "Mail Attachments", "Docker", "Photos"}, "Like trash, logs, mail attachments"},
        {{"ÉTÉ Photos"}, "Like été photos"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StartCards::likeLine(c.top), c.line) << c.top.join('|').toStdString();

    // The locale is passed explicitly, so the expected English text does not depend on the
    // machine's settings.
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    Checkup::Summary s = summary(4'300'000'000, 0);
    // Replaces the December date that the helper derived from kNow. The single-digit day lets the
    // loop below recognise day-first order by a leading 7.
    s.date = QDateTime(QDate(2026, 3, 7), QTime(12, 0), Qt::UTC);
    EXPECT_EQ(StartCards::abbreviatedDate(s.date, us), QStringLiteral("Mar 7, 2026"));
    // Other locales keep their own order: the day first in German and British English.
    for (const QLocale& other : {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::English, QLocale::UnitedKingdom)}) {
        const QString shown = StartCards::abbreviatedDate(s.date, other);
        // Comparing with Fmt avoids spelling out each locale's punctuation here; the check on the
        // first character then tests the order independently of Fmt.
        EXPECT_EQ(shown, Fmt::abbreviatedDate(QDate(2026, 3, 7), other));
        EXPECT_TRUE(shown.startsWith(QLatin1Char('7'))) << shown.toStdString();
    }
    // The size comes from Fmt::bytes, so this checks the sentence around it and not how sizes are
    // formatted.
    EXPECT_EQ(StartCards::headline(s, us),
              QStringLiteral("Your check-up on Mar 7, 2026 found ") + Fmt::bytes(s.freeable) + " to clean up");
}

// The card's steps are the way in that exists here (the administrator scan),
// never a grant list to drag an icon into; either button puts it away.
TEST(SetupCard, TextsStepsAndSkip)
{
    int skipped = 0;
    SetupCard card([&] { ++skipped; });
    // Stops the test on a wrong count, because the loop below indexes the list up to 2.
    ASSERT_EQ(card.steps().size(), 3);
    const QStringList expected = {QStringLiteral("Scan your disk as usual."),
                                  QStringLiteral("Where folders show as locked, click \u201CLook Inside with Admin "
                                                 "Password\u201D."),
                                  "That's it: the locked folders are counted too."};
    for (int i = 0; i < 3; ++i) {
        // Step numbers start at 1 while the list index starts at 0.
        EXPECT_EQ(card.steps()[i]->n(), i + 1);
        EXPECT_EQ(card.steps()[i]->text(), expected[i]);
    }
    QStringList texts;
    // findChildren searches the whole tree under the card, so labels inside nested widgets are
    // collected too.
    for (QLabel* label : card.findChildren<QLabel*>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains("One quick step: let Korvane see everything"));
    EXPECT_TRUE(texts.contains("Your computer asks for your password once. Korvane only reads sizes; nothing is "
                               "changed."));
    // The icon's tooltip is not a label's text, so it is added by hand. Matching ignores case, so
    // "Drag" also catches "drag" inside a sentence.
    for (const QString& t : texts + QStringList{card.appIcon()->toolTip()}) {
        for (const char* mac : {"Drag", "in the list", "click +", "system settings"})
            EXPECT_FALSE(t.contains(QLatin1String(mac), Qt::CaseInsensitive)) << t.toStdString();
    }
    EXPECT_EQ(card.skipButton()->text(), "Not now");
    EXPECT_EQ(card.openButton()->text(), "Got it");

    // Both buttons run the one callback given to the constructor, so the counter goes to 1 here
    // and to 2 after the other button.
    card.openButton()->click();
    EXPECT_EQ(skipped, 1);
    card.skipButton()->click();
    EXPECT_EQ(skipped, 2);
}

namespace {
// Gives each test an AppState whose only disk is a temporary folder, so a review scans one small
// file instead of the real machine. The volume callback reads rootDir through the fixture; rootDir
// is declared before app and is therefore destroyed after it.
struct ResultCardTest : ::testing::Test {
    QString rootDir;
    std::unique_ptr<AppState> app;
    void SetUp() override
    {
        rootDir = test::makeTempDir("root");
        test::writeFileOfSize(rootDir + "/a.bin", 4096);
        StateServices s = realServices();
        s.listVolumes = [this] {
            VolumeInfo v;
            v.url = QUrl::fromLocalFile(rootDir);
            v.name = "Debian";
            v.total = 1'000'000;
            // Marks the folder as the start-up disk, the one Review is expected to scan; its name,
            // Debian, is what comes back as the scan's title.
            v.isRoot = true;
            return QList<VolumeInfo>{v};
        };
        s.cloudDrives = [] { return QList<CloudDrive>(); };
        s.runEvictionLoop = false;
        s.arguments = {"korvane"};
        app = std::make_unique<AppState>(s);
    }
    // An empty object is enough: the cards get their summary as an argument, and the tests only
    // look at whether the file still exists.
    void writeSummary() { test::writeFile(Checkup::summaryPath(), "{}"); }
};
}  // namespace

TEST_F(ResultCardTest, NotNowDeletesTheFileAndDismisses)
{
    writeSummary();
    int dismissed = 0;
    // Four names go in, so the like line below also shows the cut to three on the card itself.
    CheckupResultCard card(*app, summary(int64_t(2e9), 60, {"Caches", "Logs", "Trash", "Mail"}), [&] { ++dismissed; });
    EXPECT_EQ(card.likeText(), "Like caches, logs, trash");
    EXPECT_TRUE(card.headlineText().startsWith("Your check-up on "));
    EXPECT_EQ(card.dismissButton()->text(), "Not now");
    EXPECT_EQ(card.reviewButton()->text(), "Review");
    // One click must do both things, delete the stored summary and run the callback, while the app
    // stays on the start screen.
    card.dismissButton()->click();
    EXPECT_EQ(dismissed, 1);
    EXPECT_FALSE(QFile::exists(Checkup::summaryPath()));
    EXPECT_EQ(app->phase(), Phase::Start);
}

TEST_F(ResultCardTest, ReviewScansTheStartUpDiskWithoutDismissing)
{
    writeSummary();
    int dismissed = 0;
    // No top names are given, so the like text must be empty.
    CheckupResultCard card(*app, summary(int64_t(2e9), 60), [&] { ++dismissed; });
    EXPECT_TRUE(card.likeText().isEmpty());
    // Review uses up the stored summary as well, but leaves the dismiss callback alone. The phase
    // is read before this test runs any events, so the change to Scanning has to happen within the
    // click.
    card.reviewButton()->click();
    EXPECT_EQ(dismissed, 0);
    EXPECT_FALSE(QFile::exists(Checkup::summaryPath()));
    EXPECT_EQ(app->phase(), Phase::Scanning);
    // Must hold before the lines below dereference the last scan.
    ASSERT_TRUE(app->lastScan());
    EXPECT_EQ(app->lastScan()->path, rootDir);
    EXPECT_EQ(app->lastScan()->title, "Debian");
    // Runs the event loop so the scan can reach Results before the fixture destroys the app. The
    // wait is bounded: 6000 rounds with 5 ms of sleep are at least 30 seconds, plus up to about 10
    // ms of event handling per round.
    for (int i = 0; i < 6000 && app->phase() != Phase::Results; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}
