// The settings window: which tabs it shows (its own, and the later areas'
// only when their makers are given), the remembered tab and what happens
// with a stored tab that is not shown, the appearance rows (showing stores
// nothing, a choice stores and turns every window), the AI tab's widgets
// following its model, and the symbols it draws.
#include "app/RealServices.h"
#include "ai/AppSettings.h"
#include "ai/Keychain.h"
#include "views/style/Appearance.h"
#include "model/state/AppState.h"
#include "model/state/StateSettings.h"
#include "platform/AppPaths.h"
#include "platform/MemoryKeyStore.h"
#include "support/TestEnv.h"
#include "views/settings/AppearanceSettings.h"
#include "views/settings/GeneralSettings.h"
#include "views/settings/GeneralSettingsModel.h"
#include "views/settings/SettingsView.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Segmented.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSettings>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

// Starts from the real services and replaces what would vary between machines: no volumes are
// listed, the eviction loop is off, and the arguments hold the program name alone instead of the
// test runner's command line.
StateServices settingsQuietServices()
{
    StateServices s = realServices();
    s.listVolumes = [] { return QList<VolumeInfo>{}; };
    s.runEvictionLoop = false;
    s.arguments = {"korvane"};
    return s;
}

// Reads the user defaults directly, past the view. An invalid QVariant means the key was never
// written, which is how the tests tell "nothing stored" from a stored value that equals the
// default.
QVariant storedDefault(const QString& key)
{
    return StateSettings::userDefaults()->value(key);
}

struct SettingsWindowTest : ::testing::Test {
    void SetUp() override
    {
        // qgetenv gives a null QByteArray for a variable that is absent and an empty, non-null one
        // for a variable set to nothing. TearDown depends on that difference, so the values are
        // kept exactly as read.
        for (const char* v : {"ANTHROPIC_API_KEY", "KORVANE_RELAY_URL", "KORVANE_RELAY_TOKEN"}) {
            saved.append({v, qgetenv(v)});
            qunsetenv(v);
        }
        // Has to be in place before AppSettings is made, because the background look for keys
        // would otherwise go to another store than the empty one in memory.
        Keychain::setStore(std::make_shared<MemoryKeyStore>());
        app = std::make_unique<AppState>(settingsQuietServices());
        settings = std::make_unique<AppSettings>();
        // The key flags of a first start come from the keyring in the background.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !settings->checkingKeyring(); }, 60 * 1000));
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the settings and the state go first, while the memory store and
        // the cleared variables are still there, and only then are the key store and the
        // environment put back.
        settings.reset();
        app.reset();
        Keychain::setStore(nullptr);
        for (const auto& [name, value] : saved) {
            // A null value means the variable did not exist, so it is removed and not set to an
            // empty string. A KORVANE_RELAY_URL set inside a test disappears here in the same way.
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }
    // Makes a new window on the fixture's app and settings; without makers it has its own tabs
    // only. The caller owns it, and as a local of the test body it is destroyed before TearDown
    // resets both objects.
    std::unique_ptr<SettingsView> open(const SettingsView::TabMakers& makers = {})
    {
        auto w = std::make_unique<SettingsView>(*app, *settings, makers);
        w->show();
        return w;
    }

    std::unique_ptr<AppState> app;
    std::unique_ptr<AppSettings> settings;
    // Each variable's name with its earlier value. The names are string literals, so keeping the
    // bare pointers is fine.
    QList<std::pair<const char*, QByteArray>> saved;
};

// Each maker adds its tag to made when it is called, so the list shows which makers the window
// used and in what order. The lambdas keep the pointer, so made must outlive the makers. The tags
// go in as addons, checkups, not in the order the window shows them, and "unheardOf" has no place
// in the window at all.
SettingsView::TabMakers dummyMakers(QStringList* made)
{
    SettingsView::TabMakers makers;
    for (const char* tag : {"addons", "checkups", "unheardOf"}) {
        makers[QString::fromLatin1(tag)] = [made, tag](AppState&, QWidget* parent) -> QWidget* {
            made->append(QString::fromLatin1(tag));
            return new QLabel(QString::fromLatin1(tag), parent);
        };
    }
    return makers;
}

TEST_F(SettingsWindowTest, OwnTabsAndTheLaterAreasAtTheirPlaces)
{
    auto plain = open();
    EXPECT_EQ(plain->windowTitle(), QStringLiteral("Settings"));
    EXPECT_TRUE(plain->isWindow());
    EXPECT_EQ(plain->size(), QSize(540, 460));
    EXPECT_EQ(plain->minimumSize(), QSize(540, 460));
    // Without their makers the later tabs are absent, with no stand-in.
    EXPECT_EQ(plain->tabTags(), (QStringList{"general", "ai"}));
    EXPECT_EQ(plain->tabRow()->count(), 2);
    EXPECT_EQ(plain->tabRow()->segmentText(1), QStringLiteral("AI"));
    EXPECT_EQ(plain->currentTag(), QStringLiteral("general"));  // first opening
    // Opening on the first tab is not a choice, so nothing may be written for it.
    EXPECT_FALSE(storedDefault(SettingsView::kTabKey).isValid());

    QStringList made;
    auto full = open(dummyMakers(&made));
    EXPECT_EQ(full->tabTags(), (QStringList{"general", "ai", "checkups", "addons"}));
    EXPECT_EQ(made, (QStringList{"checkups", "addons"}));  // only the table's tags, in its order
    EXPECT_EQ(full->tabRow()->segmentText(2), QStringLiteral("Check-ups"));
    EXPECT_EQ(full->tabRow()->segmentText(3), QStringLiteral("Add-ons"));
    QWidget* addons = full->tabContent(QStringLiteral("addons"));
    ASSERT_NE(addons, nullptr);
    // A label without a parent would be a window of its own; this holds only if the maker was
    // handed a parent inside the settings window.
    EXPECT_EQ(addons->window(), full.get());
}

// A stored tag that has no tab now leads to General but is not overwritten. With "addons" stored
// and no makers, the window shows "general" and the setting still says "addons", so the choice
// returns once the makers do.
TEST_F(SettingsWindowTest, TheChosenTabComesBackAndAnUnshownOneStaysStored)
{
    QStringList made;
    {
        // The block destroys this window before app is replaced below, since it was made on the
        // old state object.
        auto w = open(dummyMakers(&made));
        // Index 3 counts from zero in the row general, ai, checkups, addons.
        w->tabRow()->setCurrentIndex(3);  // the person picks Add-ons
        EXPECT_EQ(w->currentTag(), QStringLiteral("addons"));
        EXPECT_EQ(storedDefault(SettingsView::kTabKey).toString(), QStringLiteral("addons"));
        w->close();
        EXPECT_FALSE(w->isVisible());
    }
    // A new state object, as after a relaunch.
    app = std::make_unique<AppState>(settingsQuietServices());
    {
        auto w = open(dummyMakers(&made));
        EXPECT_EQ(w->currentTag(), QStringLiteral("addons"));
        // Each page of the stack is looked at through its scroll area, while tabContent() gives
        // the widget inside. Comparing the two proves that the visible page, not just the tag, is
        // the restored one.
        auto* scroll = qobject_cast<QScrollArea*>(w->findChild<QStackedWidget*>()->currentWidget());
        ASSERT_NE(scroll, nullptr);
        EXPECT_EQ(scroll->widget(), w->tabContent(QStringLiteral("addons")));
    }

    struct Case {
        const char* stored;
        const char* shown;
    } cases[] = {{"addons", "general"}, {"rules", "general"}, {"nonsense", "general"}, {"ai", "ai"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Written before the window is made, because the window settles its first tab from the
        // stored value on opening.
        StateSettings::setValue(SettingsView::kTabKey, QString::fromLatin1(c.stored));
        auto w = open();  // no later areas
        EXPECT_EQ(w->currentTag(), QString::fromLatin1(c.shown));
        EXPECT_EQ(storedDefault(SettingsView::kTabKey).toString(), QString::fromLatin1(c.stored));
        // A request for an unshown tab changes nothing; a shown one is stored.
        EXPECT_FALSE(w->showTab(QStringLiteral("rules")));
        EXPECT_EQ(storedDefault(SettingsView::kTabKey).toString(), QString::fromLatin1(c.stored));
    }
    // The last case left "ai" stored, so this window already opens there: showTab() answers true
    // for the tab that is current too.
    auto w = open();
    EXPECT_TRUE(w->showTab(QStringLiteral("ai")));
    EXPECT_EQ(w->currentTag(), QStringLiteral("ai"));
    EXPECT_EQ(storedDefault(SettingsView::kTabKey).toString(), QStringLiteral("ai"));
}

TEST_F(SettingsWindowTest, AppearanceStoresOnlyThePersonsChoice)
{
    const QString appearanceKey = QStringLiteral("appearance");
    auto w = open();
    auto* general = qobject_cast<AppearanceSettings*>(w->tabContent(QStringLiteral("general")));
    ASSERT_NE(general, nullptr);
    EXPECT_TRUE(general->row(Appearance::Choice::System)->isChecked());
    EXPECT_EQ(general->row(Appearance::Choice::System)->text(), QStringLiteral("Same as system"));
    EXPECT_FALSE(storedDefault(appearanceKey).isValid());  // showing stores nothing

    general->row(Appearance::Choice::Dark)->click();
    EXPECT_EQ(storedDefault(appearanceKey).toString(), QStringLiteral("dark"));
    QCoreApplication::processEvents();
    // Lightness runs from 0 to 255, so 128 splits dark from light without tying the test to an
    // exact colour. The application's palette and the open window's are checked separately.
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 128);
    EXPECT_LT(w->palette().color(QPalette::Window).lightness(), 128);

    // Made again, the tab shows the stored choice.
    auto again = open();
    auto* shown = qobject_cast<AppearanceSettings*>(again->tabContent(QStringLiteral("general")));
    EXPECT_TRUE(shown->row(Appearance::Choice::Dark)->isChecked());

    // These rows belong to the first window, which is still open beside the second one.
    general->row(Appearance::Choice::Light)->click();
    EXPECT_EQ(storedDefault(appearanceKey).toString(), QStringLiteral("light"));
    EXPECT_GT(QApplication::palette().color(QPalette::Window).lightness(), 128);
    general->row(Appearance::Choice::System)->click();
    EXPECT_EQ(storedDefault(appearanceKey).toString(), QStringLiteral("system"));
    // The palette belongs to the whole application and TearDown does not reset it, so a fixed look
    // is applied here instead of leaving the one that follows the system.
    Appearance::apply(Appearance::Choice::Light);
}

TEST_F(SettingsWindowTest, AITabWidgetsFollowItsModel)
{
    // A copy with the built-in AI's service.
    qputenv("KORVANE_RELAY_URL", "https://relay.korvane.test");
    // Chosen before the window opens, so the first showing of the tab already has to reflect it.
    settings->setBackend(AppSettings::Backend::Openai);
    auto w = open();
    ASSERT_TRUE(w->showTab(QStringLiteral("ai")));
    auto* tab = qobject_cast<GeneralSettings*>(w->tabContent(QStringLiteral("ai")));
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->usingLine()->text(), QStringLiteral("Not set up"));  // worked out when shown
    EXPECT_EQ(tab->backendPicker()->currentText(), QStringLiteral("OpenAI API key"));
    // One more than the six choices offered without the relay address; the extra one is the
    // built-in AI.
    EXPECT_EQ(tab->backendPicker()->count(), 7);
    EXPECT_FALSE(tab->loadButton()->isEnabled());
    EXPECT_TRUE(tab->modelField()->isVisibleTo(tab));
    EXPECT_FALSE(tab->modelPicker()->isVisibleTo(tab));
    EXPECT_EQ(tab->modelField()->placeholderText(), QStringLiteral("Press Load to see the list"));
    EXPECT_EQ(tab->keyField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(tab->keyField()->placeholderText(), QStringLiteral("OpenAI API key (sk-\u2026)"));
    EXPECT_FALSE(tab->saveButton()->isEnabled());
    EXPECT_FALSE(tab->removeButton()->isVisibleTo(tab));
    EXPECT_FALSE(tab->advancedToggle()->isChecked());  // collapsed

    // Typing enables Save; the built-in AI hides the model and key rows.
    tab->keyField()->setFocus();
    // Sends real key events, so the field emits textEdited, which a call to setText() would not.
    QTest::keyClicks(tab->keyField(), QStringLiteral("sk"));
    EXPECT_EQ(tab->model().keyDraft(), QStringLiteral("sk"));
    EXPECT_TRUE(tab->saveButton()->isEnabled());
    tab->backendPicker()->setCurrentIndex(tab->backendPicker()->findText(QStringLiteral("Korvane AI (built in)")));
    // setCurrentIndex() does not emit activated(), which QComboBox keeps for a choice made by the
    // person, so the test emits it by hand.
    Q_EMIT tab->backendPicker()->activated(tab->backendPicker()->currentIndex());
    EXPECT_EQ(settings->backend(), AppSettings::Backend::BuiltIn);
    // Changing the service drops the unsaved draft: the "sk" typed for OpenAI must not carry over
    // to the next choice.
    EXPECT_TRUE(tab->keyField()->text().isEmpty());
    EXPECT_FALSE(tab->keyField()->isVisibleTo(tab));
    EXPECT_FALSE(tab->loadButton()->isVisibleTo(tab));
    EXPECT_FALSE(tab->messageLine()->isVisibleTo(tab));
}

// A copy without the built-in AI's service: it is neither offered nor named
// as the fallback, each choice says what it needs, and no sentence of the
// tab sends the person to Settings, where they are.
TEST_F(SettingsWindowTest, AITabWithoutABuiltInService)
{
    auto w = open();
    ASSERT_TRUE(w->showTab(QStringLiteral("ai")));
    auto* tab = qobject_cast<GeneralSettings*>(w->tabContent(QStringLiteral("ai")));
    ASSERT_NE(tab, nullptr);
    QComboBox* picker = tab->backendPicker();
    EXPECT_EQ(settings->backend(), AppSettings::Backend::Auto);
    EXPECT_EQ(picker->currentText(), QStringLiteral("Automatic (your Claude Code or Anthropic key)"));
    EXPECT_EQ(picker->count(), 6);
    // Each entry carries its backend as an int in the item data, and findData() returns -1 when no
    // entry has it.
    EXPECT_EQ(picker->findData(int(AppSettings::Backend::BuiltIn)), -1);
    EXPECT_EQ(tab->noteLine()->text(),
              QStringLiteral("Uses your Claude Code login or Anthropic key, straight from your computer to Anthropic. "
                             "Needs Claude Code on this computer or an Anthropic API key."));
    for (int i = 0; i < picker->count(); ++i) {
        picker->setCurrentIndex(i);
        Q_EMIT picker->activated(i);
        SCOPED_TRACE(picker->currentText().toStdString());
        const QString note = tab->noteLine()->text();
        EXPECT_FALSE(note.contains(QStringLiteral("Korvane AI"))) << note.toStdString();
        EXPECT_TRUE(note.contains(QStringLiteral("Needs "))) << note.toStdString();
        tab->testButton()->click();
        // The result is read only once testing is enabled again, so a run that ends in the
        // background has up to 60 seconds to finish.
        ASSERT_TRUE(QTest::qWaitFor([&] { return tab->model().testEnabled(); }, 60 * 1000));
        const QString result = tab->testResultText();
        EXPECT_TRUE(result.startsWith(QStringLiteral("\u2717 Not set up yet. Needs "))) << result.toStdString();
        EXPECT_FALSE(result.contains(QStringLiteral("Settings"))) << result.toStdString();
    }
}

// Having a name in the symbol table is not enough: each symbol is drawn and must leave visible
// ink. Only alpha is counted, so the colour does not matter. Pixels more than about half opaque
// add one each, and a blank image would give 0, well short of the 11 needed.
TEST(SettingsSymbols, DrawnByUs)
{
    for (const char* name : {"list.bullet.rectangle", "circle.lefthalf.filled", "sun.max.fill", "moon.fill",
                             "minus.circle", "plus"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(Icons::hasSymbol(QString::fromLatin1(name)));
        const QImage image = Icons::pixmap(QString::fromLatin1(name), 20, Qt::black, 1.0).toImage();
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                inked += qAlpha(image.pixel(x, y)) > 128;
        EXPECT_GT(inked, 10);
    }
}

}  // namespace
