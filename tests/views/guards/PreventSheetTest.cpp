// The sheet that keeps an item from growing back: its texts and sections by
// item kind, the picker rows for a stored limit or age that is none of the
// choices, the count line, and the buttons' effects on the stores.
#include "app/RealServices.h"
#include "model/guards/FolderGuards.h"
#include "model/guards/GuardsClock.h"
#include "model/guards/GuardsState.h"
#include "model/guards/SizeGuards.h"
#include "model/scan/Fmt.h"
#include "model/state/AppState.h"
#include "support/FakeSystemctl.h"
#include "support/PrivateBus.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"
#include "views/guards/PreventSheet.h"
#include "views/shell/SmallViews.h"
#include "views/guards/PreventSheetModel.h"

#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QLabel>
#include <QPushButton>
#include "views/style/Style.h"

#include <QPushButton>
#include <gtest/gtest.h>

using namespace korvane;
namespace M = PreventSheetModel;

TEST(PreventSheetModel, TextsAndSectionsByItem)
{
    M::State file;
    file.name = "server.log";
    file.size = 2'400'000'000;
    EXPECT_EQ(M::subtitle(file), "server.log \u00B7 " + Fmt::bytes(2'400'000'000));
    EXPECT_TRUE(M::showsSize(file));
    EXPECT_FALSE(M::showsAge(file));
    EXPECT_FALSE(M::showsFolderHint(file));
    EXPECT_EQ(M::keepButton(file), "Keep it under " + Fmt::bytes(500'000'000));

    M::State folder;
    folder.isDirectory = true;
    EXPECT_FALSE(M::showsSize(folder));
    EXPECT_FALSE(M::showsAge(folder));  // until the folder is found allowed
    EXPECT_TRUE(M::showsFolderHint(folder));
    folder.folderOK = true;
    EXPECT_TRUE(M::showsAge(folder));
    EXPECT_FALSE(M::showsFolderHint(folder));
    EXPECT_EQ(M::clearButton(folder), "Clear what's older than 30 days");

    const struct {
        std::optional<int> count;
        const char* line;
    } counts[] = {{std::nullopt, ""},
                  {0, "Right now nothing in it is that old."},
                  {1, "Right now: 1 thing in it would go to the Trash."},
                  {2, "Right now: 2 things in it would go to the Trash."},
                  {12000, "Right now: 12000 things in it would go to the Trash."}};
    for (const auto& c : counts) {
        folder.staleCount = c.count;
        EXPECT_EQ(M::countLine(folder), c.line);
    }

    QStringList limits;
    for (const auto& r : M::limitChoices(500'000'000))
        limits << r.label;
    EXPECT_EQ(limits, (QStringList{"100 MB", "500 MB", "1 GB", "5 GB"}));
    EXPECT_EQ(M::limitChoices(250'000'000).first().bytes, 250'000'000);  // a stored odd limit stays choosable
    EXPECT_EQ(M::dayChoices(30), (QList<int>{7, 30, 90, 180}));
    EXPECT_EQ(M::dayChoices(14), (QList<int>{14, 7, 30, 90, 180}));
}

namespace {
struct PreventSheetTest : ::testing::Test {
    void SetUp() override
    {
        StateServices s = realServices();
        s.listVolumes = [] { return QList<VolumeInfo>{}; };
        s.runEvictionLoop = false;
        s.arguments = {"korvane"};
        app = std::make_unique<AppState>(s);
        host = std::make_unique<QWidget>();
    }
    void TearDown() override { GuardsClock::setForTesting({}); }
    // ~/app/server.log, on disk and as a scanned node.
    FileNode* serverLog()
    {
        test::writeFile(logPath(), "line\n");
        tree = std::make_unique<test::TreeBuilder>(test::home() + "/app");
        FileNode* log = tree->file("server.log", 5);
        tree->finish();
        return log;
    }
    static QString logPath() { return test::home() + "/app/server.log"; }
    std::unique_ptr<AppState> app;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<test::TreeBuilder> tree;
};
}  // namespace

TEST_F(PreventSheetTest, AFileGetsItsSizeGuardAndCanStop)
{
    test::FakeSystemctl systemctl;
    FileNode* log = serverLog();
    const QString dir = test::home() + "/app";
    SizeGuards::add({dir + "/server.log", 250'000'000});
    PreventSheet sheet(*app, log, host.get());
    // The header shows the item's own icon, as its row does.
    auto* icon = dynamic_cast<FileIcon*>(sheet.findChild<QWidget*>(QStringLiteral("preventIcon")));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->size(), QSize(32, 32));
    EXPECT_EQ(sheet.limitPicker()->currentData().toLongLong(), 250'000'000);  // the stored odd limit
    EXPECT_FALSE(sheet.daysPicker());
    ASSERT_TRUE(sheet.button("Stop limiting"));
    sheet.button("Stop limiting")->click();
    EXPECT_FALSE(SizeGuards::isGuarded(dir + "/server.log"));
    ASSERT_TRUE(sheet.button("Keep it under " + Fmt::bytes(250'000'000)));
    sheet.limitPicker()->setCurrentIndex(sheet.limitPicker()->findText("1 GB"));
    Q_EMIT sheet.limitPicker()->activated(sheet.limitPicker()->currentIndex());
    const int version = app->guards().guardsVersion();
    sheet.button("Keep it under " + Fmt::bytes(1'000'000'000))->click();
    EXPECT_EQ(SizeGuards::all(), (QList<SizeGuard>{{dir + "/server.log", 1'000'000'000}}));
    EXPECT_EQ(app->guards().guardsVersion(), version + 1);
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    // The hourly watch is made sure of in the background.
    EXPECT_TRUE(test::waitFor([&] { return systemctl.enabled("korvane-watch.timer"); }));
}

TEST_F(PreventSheetTest, AFolderIsCheckedCountedAndGuarded)
{
    const QString folder = test::home() + "/Downloads";
    for (int i = 0; i < 3; ++i)
        test::writeFile(folder + QStringLiteral("/old%1.zip").arg(i), "x");
    GuardsClock::setForTesting([] { return QDateTime::currentDateTimeUtc().addDays(100); });
    test::TreeBuilder b(test::home());
    b.file("Downloads/old0.zip", 1);
    b.finish();
    FixProposal proposal;
    proposal.days = 7;
    app->guards().preventProposal.set(proposal);
    {
        PreventSheet sheet(*app, b.find("Downloads"), host.get());
        EXPECT_FALSE(sheet.daysPicker());  // not yet known to be allowed
        ASSERT_TRUE(test::waitFor([&] { return sheet.state().staleCount.has_value(); }));
        EXPECT_EQ(sheet.state().days, 7);  // the AI's proposal, one of the choices
        EXPECT_EQ(*sheet.state().staleCount, 3);
        ASSERT_TRUE(sheet.button("Clear what's older than 7 days"));
        // The box's own action is the filled button; "Done" only closes and is plain.
        QStringList filled;
        for (QPushButton* b : sheet.findChildren<QPushButton*>())
            if (b->isVisibleTo(&sheet) && Style::role(b) == Style::Role::Primary)
                filled << b->text();
        EXPECT_EQ(filled, QStringList{"Clear what's older than 7 days"});
    }
    EXPECT_FALSE(app->guards().preventProposal());  // used by one presentation only

    FolderGuards::add({folder, 90});
    PreventSheet sheet(*app, b.find("Downloads"), host.get());
    ASSERT_TRUE(test::waitFor([&] { return sheet.state().staleCount.has_value(); }));
    EXPECT_EQ(sheet.state().days, 90);  // the stored guard wins
    ASSERT_TRUE(sheet.button("Stop clearing"));
    sheet.button("Stop clearing")->click();
    EXPECT_FALSE(FolderGuards::guardFor(folder));
}

TEST_F(PreventSheetTest, AFolderItCannotClearShowsTheHint)
{
    QDir().mkpath(test::home() + "/Documents");
    test::TreeBuilder b(test::home());
    b.file("Documents/notes.txt", 1);
    b.finish();
    PreventSheet sheet(*app, b.find("Documents"), host.get());
    bool done = false;
    QObject::connect(&sheet, &PreventSheet::checked, [&] { done = true; });
    ASSERT_TRUE(test::waitFor([&] { return done; }));
    EXPECT_FALSE(sheet.daysPicker());
    QLabel* hint = nullptr;
    for (QLabel* l : sheet.content()->findChildren<QLabel*>())
        if (l->text() == M::folderHint())
            hint = l;
    ASSERT_TRUE(hint);
    // No symbol character from a fallback font inside the text: its lines
    // are spaced as the style's own.
    EXPECT_FALSE(hint->text().contains(QChar(0x24D8)));
    for (const QChar c : hint->text())
        EXPECT_TRUE(QFontMetrics(hint->font()).inFont(c)) << int(c.unicode());
}

namespace {
void pickRow(QComboBox* picker, const QString& text)
{
    picker->setCurrentIndex(picker->findText(text));
    Q_EMIT picker->activated(picker->currentIndex());
}

QPushButton* doneButton(const PreventSheet& sheet)
{
    for (QPushButton* b : sheet.findChildren<QPushButton*>())
        if (b->text() == "Done")
            return b;
    return nullptr;
}

QString unappliedNote(const PreventSheet& sheet)
{
    auto* note = sheet.content()->findChild<QLabel*>(QStringLiteral("preventUnapplied"));
    return note && !note->isHidden() ? note->text() : QString();
}
}  // namespace

// A limit picked in the box and then "Done": the sheet doesn't close on it
// silently. It says the limit isn't set, and only a second "Done" closes
// without it; the box's button still sets it.
TEST_F(PreventSheetTest, AChosenLimitIsNeverDroppedSilently)
{
    test::FakeSystemctl systemctl;
    FileNode* log = serverLog();
    const QString path = logPath();

    {
        PreventSheet sheet(*app, log, host.get());
        QPushButton* done = doneButton(sheet);
        ASSERT_TRUE(done);
        EXPECT_TRUE(done->isDefault());  // Return closes
        EXPECT_EQ(Style::role(done), Style::Role::Secondary);
        ASSERT_TRUE(sheet.button("Keep it under " + Fmt::bytes(500'000'000)));
        EXPECT_EQ(Style::role(sheet.button("Keep it under " + Fmt::bytes(500'000'000))), Style::Role::Primary);
        // Nothing picked: "Done" just closes.
        done->click();
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
    }
    {
        PreventSheet sheet(*app, log, host.get());
        pickRow(sheet.limitPicker(), "100 MB");
        doneButton(sheet)->click();
        EXPECT_NE(sheet.result(), QDialog::Accepted);
        EXPECT_EQ(unappliedNote(sheet), "The limit of " + Fmt::bytes(100'000'000)
                                            + " isn't set yet. Press \u201CKeep it under " + Fmt::bytes(100'000'000)
                                            + "\u201D to set it, or Done again to close without it.");
        EXPECT_TRUE(SizeGuards::all().isEmpty());
        // Told, the person sets it from the box.
        sheet.button("Keep it under " + Fmt::bytes(100'000'000))->click();
        EXPECT_EQ(SizeGuards::all(), (QList<SizeGuard>{{path, 100'000'000}}));
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
    }
    {
        // A guarded file: a new limit waits for "Update"; after it, "Done" closes at once.
        PreventSheet sheet(*app, log, host.get());
        pickRow(sheet.limitPicker(), "5 GB");
        doneButton(sheet)->click();
        EXPECT_TRUE(unappliedNote(sheet).contains("Press \u201CUpdate\u201D"));
        EXPECT_NE(sheet.result(), QDialog::Accepted);
        doneButton(sheet)->click();  // told once: closes without it
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
        EXPECT_EQ(SizeGuards::all(), (QList<SizeGuard>{{path, 100'000'000}}));
    }
    {
        PreventSheet sheet(*app, log, host.get());
        pickRow(sheet.limitPicker(), "1 GB");
        sheet.button("Update")->click();
        EXPECT_EQ(SizeGuards::all(), (QList<SizeGuard>{{path, 1'000'000'000}}));
        doneButton(sheet)->click();
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
        EXPECT_TRUE(unappliedNote(sheet).isEmpty());
    }
}

TEST(PreventSheetModel, UnappliedAgeNamesItsButton)
{
    M::State folder;
    folder.isDirectory = true;
    folder.folderOK = true;
    EXPECT_EQ(M::unappliedChoice(folder), "");
    folder.days = 90;
    folder.daysPicked = true;
    EXPECT_EQ(M::unappliedChoice(folder), "Clearing what's older than 90 days isn't set yet. Press \u201CClear "
                                          "what's older than 90 days\u201D to set it, or Done again to close "
                                          "without it.");
    folder.folderGuarded = true;
    folder.guardDays = 90;
    EXPECT_EQ(M::unappliedChoice(folder), "");  // what is stored
}

// Every wrapped text in the sheet gets the height of all its lines at the
// width it has, also where the body scrolls (a window too short for it) and
// once a click has rebuilt the content with a note below: a box's rows never
// cover a text's last line.
TEST_F(PreventSheetTest, WrappedTextsGetAllTheirLines)
{
    FileNode* log = serverLog();
    SettingChange change;
    change.domain = QStringLiteral("org.example.SpaceMiner");
    change.key = QStringLiteral("verbose-logging");
    change.isBool = true;
    change.oldValue = 1;
    change.newValue = 0;
    FixProposal proposal;
    proposal.setting = change;
    app->guards().preventProposal.set(proposal);
    host->resize(960, 400);
    host->show();
    PreventSheet sheet(*app, log, host.get());
    sheet.show();
    const auto settle = [] {
        // The sheet fits its height to rebuilt content on a later turn.
        QEventLoop loop;
        QTimer::singleShot(200, &loop, &QEventLoop::quit);
        loop.exec();
    };
    settle();
    ASSERT_TRUE(sheet.button("Set it to off"));
    sheet.button("Set it to off")->click();  // no settings store here: an error note shows below
    settle();
    int wrapped = 0;
    for (QLabel* l : sheet.content()->findChildren<QLabel*>()) {
        if (!l->wordWrap() || !l->isVisible())
            continue;
        ++wrapped;
        EXPECT_GE(l->height(), l->heightForWidth(l->width())) << l->text().toStdString();
    }
    EXPECT_GE(wrapped, 4);
}

// What the size and age boxes promise follows whether an hourly watch can
// run: only a scheduled (or not yet known) watch is said to check every
// hour; without one the texts say that the guard acts when it is set or
// updated, and that nothing checks it every hour.
namespace {
struct ScheduleTextCase {
    const char* name;
    std::optional<bool> canSchedule;
    QString (*text)(const M::State&);
    const char* says;    // a part the text holds
    const char* never;   // a part it must not hold
};

class PreventScheduleTexts : public ::testing::TestWithParam<ScheduleTextCase> {};

const ScheduleTextCase kScheduleTextCases[] = {
    {"SizeUnknown", std::nullopt, &M::sizeExplanation, "Every hour Korvane checks this file.", "isn't running"},
    {"SizeScheduled", true, &M::sizeExplanation, "Every hour Korvane checks this file.", "isn't running"},
    {"SizeUnscheduled", false, &M::sizeExplanation, "When you set the limit, Korvane cuts this file down", "Every hour"},
    {"SizeUnscheduledSaysWhy", false, &M::sizeExplanation,
     "It isn't checked every hour: the systemd user service that would run the check isn't running on this computer",
     "keeps only the newest part. The app writing it keeps working. Best"},
    {"SizeStatusScheduled", true, &M::sizeStatus, "Korvane is keeping this file small.", "when you set"},
    {"SizeStatusUnscheduled", false, &M::sizeStatus, "Korvane trims this file when you set or update it.",
     "keeping this file small"},
    {"AgeScheduled", true, &M::ageExplanation, "Every hour Korvane looks in this folder.", "isn't running"},
    {"AgeUnscheduled", false, &M::ageExplanation,
     "It isn't looked at every hour: the systemd user service that would run the check isn't running", "Every hour"},
    {"AgeStatusScheduled", true, &M::ageStatus, "Korvane is keeping this folder tidy.", "when you set"},
    {"AgeStatusUnscheduled", false, &M::ageStatus, "Korvane clears this folder when you set or update it.",
     "keeping this folder tidy"},
};
}  // namespace

TEST_P(PreventScheduleTexts, PromiseOnlyWhatRuns)
{
    const ScheduleTextCase& c = GetParam();
    M::State s;
    s.canSchedule = c.canSchedule;
    const QString text = c.text(s);
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << text.toStdString();
    EXPECT_FALSE(text.contains(QString::fromUtf8(c.never))) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rules, PreventScheduleTexts, ::testing::ValuesIn(kScheduleTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The sheet itself asks whether the watch can be scheduled, and without a
// running user manager shows the texts that promise no hourly check.
TEST_F(PreventSheetTest, WithoutAUserServiceTheSizeBoxPromisesNoHourlyCheck)
{
    test::FakeSystemctl systemctl;
    systemctl.setManagerRunning(false);
    FileNode* log = serverLog();
    SizeGuards::add({logPath(), 500'000'000});
    PreventSheet sheet(*app, log, host.get());
    bool answered = false;
    QObject::connect(&sheet, &PreventSheet::scheduleChecked, [&] { answered = true; });
    ASSERT_TRUE(test::waitFor([&] { return answered; }));
    EXPECT_EQ(sheet.state().canSchedule, false);
    QStringList texts;
    for (QLabel* l : sheet.content()->findChildren<QLabel*>())
        texts << l->text();
    EXPECT_TRUE(texts.contains(M::sizeExplanation(sheet.state()))) << texts.join('\n').toStdString();
    EXPECT_TRUE(texts.contains(M::sizeStatus(sheet.state())));
    for (const QString& t : texts)
        EXPECT_FALSE(t.contains("Every hour") || t.contains("is keeping this file")) << t.toStdString();

    // With the manager running again, the next sheet promises the hourly check.
    systemctl.setManagerRunning(true);
    PreventSheet again(*app, log, host.get());
    bool answeredAgain = false;
    QObject::connect(&again, &PreventSheet::scheduleChecked, [&] { answeredAgain = true; });
    ASSERT_TRUE(test::waitFor([&] { return answeredAgain; }));
    EXPECT_EQ(again.state().canSchedule, true);
    QStringList againTexts;
    for (QLabel* l : again.content()->findChildren<QLabel*>())
        againTexts << l->text();
    EXPECT_TRUE(againTexts.contains(M::sizeExplanation(again.state())));
    EXPECT_TRUE(M::sizeExplanation(again.state()).startsWith("Every hour Korvane checks this file."));
}
