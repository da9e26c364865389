// What the Apps panel, its rows and the uninstall sheet decide, as tables.
#include "model/scan/Fmt.h"
#include "model/scan/ScanTree.h"
#include "views/apps/AppsPanelRules.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

namespace R = AppsPanelRules;

// A fixed clock: ages are taken back from this value and it is passed in as "now", so the expected
// texts don't depend on the day the tests run.
constexpr double kNow = 1800000000;

struct OpenedCase {
    std::optional<double> ago;  // seconds before now; nothing: no date
    const char* text;
    bool old;
};

// A parameterised suite, so each row below runs as its own test and a failing age doesn't hide the
// others.
class OpenedTable : public ::testing::TestWithParam<OpenedCase> {};

TEST_P(OpenedTable, LastUseText)
{
    const OpenedCase c = GetParam();
    // A missing age stays a missing date. Were it turned into a number, the "not sure" row would
    // be judged as a real last use.
    const std::optional<double> last = c.ago ? std::optional<double>(kNow - *c.ago) : std::nullopt;
    EXPECT_EQ(R::opened(last, kNow), QString::fromUtf8(c.text));
    EXPECT_EQ(R::openedIsOld(last, kNow), c.old);
}

constexpr double kDay = 86400;
// The rows sit on the edges. 47 hours is 1.96 days and is cut to 1; 59 days still reads in days,
// 60 becomes 2 months; 729 / 30 = 24.3 gives 24 months, 730 switches to years. A date five days
// ahead reads as today. 15552000 seconds is 180 days: at the limit and one second past it the text
// is the same, but only the second counts as old.
INSTANTIATE_TEST_SUITE_P(
    Ages, OpenedTable,
    ::testing::Values(OpenedCase{std::nullopt, "Not sure when it was last used", false},
                      OpenedCase{23 * 3600.0, "Used today", false}, OpenedCase{-5 * kDay, "Used today", false},
                      OpenedCase{47 * 3600.0, "Used 1 days ago", false}, OpenedCase{59 * kDay, "Used 59 days ago", false},
                      OpenedCase{60 * kDay, "Used 2 months ago", false},
                      OpenedCase{15552000, "Used 6 months ago", false},
                      OpenedCase{15552001, "Used 6 months ago", true},
                      OpenedCase{729 * kDay, "Used 24 months ago", true},
                      OpenedCase{730 * kDay, "Used 2 years ago", true}));

// Nodes come from this one tree, and the apps and leftovers built here are given no tree handle of
// their own, so keep the fixture in scope while they are used.
struct Fixture {
    TreeHandle tree = ScanTree::create();
    // The node is named after the last part of the path: "/h/.cache/x" gives "x". The default time
    // of 0 lies far before kNow, so a file counts as recently touched only when a test passes a
    // time.
    AppFile file(const char* kind, int64_t size, const QString& path, double mtime = 0)
    {
        return {tree->makeNode(path.section(QLatin1Char('/'), -1), size, false, mtime), QString::fromUtf8(kind), path};
    }
    // The path is built from the id, so apps need distinct ids to have distinct paths. The last
    // use is left unset, and files stay empty until a test adds them.
    InstalledApp app(const QString& name, const QString& id, AppKind kind, int64_t size)
    {
        InstalledApp a;
        a.node = tree->makeNode(id, size, true, 0);
        a.name = name;
        a.bundleID = id;
        a.kind = kind;
        a.path = QStringLiteral("/apps/") + id;
        return a;
    }
};

TEST(SixMonths, UnusedFilterAndCounts)
{
    Fixture f;
    // No last use at all: unknown is not the same as unused, so this one must stay out of the
    // list.
    InstalledApp never = f.app(QStringLiteral("Never"), QStringLiteral("a.b.never"), AppKind::AppImage, 10);
    InstalledApp exact = f.app(QStringLiteral("Exact"), QStringLiteral("a.b.exact"), AppKind::AppImage, 10);
    exact.lastOpened = kNow - 15552000;
    InstalledApp past = f.app(QStringLiteral("Past"), QStringLiteral("a.b.past"), AppKind::AppImage, 10);
    past.lastOpened = kNow - 15552001;
    // Its data was touched lately: used after all.
    InstalledApp touched = f.app(QStringLiteral("Touched"), QStringLiteral("a.b.touched"), AppKind::AppImage, 10);
    // About 347 days ago, well past the limit of 180, so only the file changed 100 seconds before
    // now can keep this app off the list.
    touched.lastOpened = kNow - 30000000;
    touched.files = {f.file("Settings", 5, QStringLiteral("/h/.config/t"), kNow - 100)};
    const QList<InstalledApp> apps = {never, exact, past, touched};
    const QList<InstalledApp> unused = R::listed(R::Filter::Unused, apps, kNow);
    ASSERT_EQ(unused.size(), 1);
    EXPECT_EQ(unused[0].name, QStringLiteral("Past"));
    EXPECT_EQ(R::count(R::Filter::Unused, apps, {}, kNow), 1);
    EXPECT_EQ(R::count(R::Filter::All, apps, {}, kNow), 4);
    // Leftovers are counted from the second list, whatever the apps hold. Two entries with the
    // same empty id still count as 2.
    EXPECT_EQ(R::count(R::Filter::Leftovers, apps, {AppLeftover{}, AppLeftover{}}, kNow), 2);
    EXPECT_EQ(R::pickerTitle(R::Filter::All, 4), QStringLiteral("All apps (4)"));
    // Each filter must survive the trip to its raw text and back, including ones added to
    // allFilters() later.
    for (R::Filter filter : R::allFilters())
        EXPECT_EQ(R::filterFromRaw(R::rawValue(filter)), filter);
    EXPECT_FALSE(R::filterFromRaw(QStringLiteral("all apps")).has_value());
}

TEST(PanelStates, ScanFirstLoadingLists)
{
    EXPECT_EQ(R::panelState(false, false, false, false), R::PanelState::ScanFirst);
    // A false second flag wins over a true last one: having lists to show is not enough. In the
    // rows below, the third flag changes nothing while the last is false.
    EXPECT_EQ(R::panelState(true, false, false, true), R::PanelState::ScanFirst);
    EXPECT_EQ(R::panelState(true, true, true, false), R::PanelState::Loading);
    EXPECT_EQ(R::panelState(true, true, false, false), R::PanelState::Loading);
    EXPECT_EQ(R::panelState(true, true, false, true), R::PanelState::Lists);
}

TEST(LeftoverLines, KindsFooterAndID)
{
    Fixture f;
    AppLeftover one{QStringLiteral("org.gone.app"), {f.file("Cache", 10, QStringLiteral("/h/.cache/x"))}, {}};
    EXPECT_EQ(R::leftoverFilesLine(one), QStringLiteral("1 file: Cache"));
    // Two of the three files share a label, so the line counts 3 files but names each label once.
    // "App data" comes first although it is neither first in the list nor the larger total (400000
    // against 1100000).
    AppLeftover three{QStringLiteral("org.gone.other"),
                      {f.file("Cache", 1000000, QStringLiteral("/h/.cache/a")), f.file("App data", 400000, QStringLiteral("/h/a")),
                       f.file("Cache", 100000, QStringLiteral("/h/.cache/b"))},
                      {}};
    EXPECT_EQ(R::leftoverFilesLine(three), QStringLiteral("3 files: App data, Cache"));
    EXPECT_EQ(R::leftoverIDLine(one), QStringLiteral("org.gone.app · not on this computer anymore"));

    // The selection keeps list order and ignores ids no leftover has.
    const QList<AppLeftover> all = {one, three};
    const QList<AppLeftover> picked = R::selection(all, {QStringLiteral("org.gone.other"), QStringLiteral("nope"),
                                                         QStringLiteral("org.gone.app")});
    ASSERT_EQ(picked.size(), 2);
    EXPECT_EQ(picked[0].bundleID, QStringLiteral("org.gone.app"));
    // The sum runs over every file of both picks: 10 + 1000000 + 400000 + 100000 = 1500010.
    EXPECT_EQ(R::footerLabel(picked), QStringLiteral("Move 2 to the Trash · ") + Fmt::bytes(1500010));
    EXPECT_TRUE(R::footerEnabled(picked, false));
    EXPECT_FALSE(R::footerEnabled(picked, true));
    EXPECT_EQ(R::footerLabel({}), QStringLiteral("Tick what you want to remove"));
    EXPECT_FALSE(R::footerEnabled({}, false));
}

TEST(Secrets, NamesAndIdentifiers)
{
    // A hit in either the name or the identifier is enough: the row with "org.x.y" is caught by
    // its name alone, through the "ledger" inside it.
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"Exodus", "io.exodus.Exodus", true},     {"Ledger Live", "com.ledger.live", true},
        {"Files", "org.gnome.Nautilus", false},   {"Pass", "com.bitwarden.desktop", true},
        {"KeePassXC", "org.keepassxc.KeePassXC", true}, {"Knowledger", "org.x.y", true},  // plain substring
        {"Editor", "org.example.Editor", false}};
    for (const auto& [name, id, secret] : cases)
        EXPECT_EQ(R::holdsSecrets(QString::fromUtf8(name), QString::fromUtf8(id)), secret) << name;
}

TEST(UninstallSheetRules, TotalsTicksAndButtons)
{
    Fixture f;
    // A wallet: every folder starts unticked, whatever its label (keys can
    // sit in a folder labelled "Settings"); only the app itself goes.
    InstalledApp wallet = f.app(QStringLiteral("Wallet"), QStringLiteral("org.example.Wallet"), AppKind::UserFlatpak, 1000);
    wallet.files = {f.file("App data", 500, QStringLiteral("/h/.var/app/org.example.Wallet")),
                    f.file("Cache", 200, QStringLiteral("/h/.cache/org.example.Wallet")),
                    f.file("Settings", 30, QStringLiteral("/h/.config/Wallet"))};
    // The skip set holds the paths of unticked files, so an empty set means everything is ticked.
    const QSet<QString> skip = R::initialSkip(wallet);
    EXPECT_EQ(skip, (QSet<QString>{QStringLiteral("/h/.var/app/org.example.Wallet"),
                                   QStringLiteral("/h/.cache/org.example.Wallet"), QStringLiteral("/h/.config/Wallet")}));
    EXPECT_TRUE(R::chosen(wallet, skip).isEmpty());
    // The app's own 1000 still counts with all 730 of its files skipped.
    EXPECT_EQ(R::total(wallet, skip), 1000);
    EXPECT_EQ(R::buttonLabel(wallet, skip), QStringLiteral("Remove · ") + Fmt::bytes(1000));
    EXPECT_TRUE(R::dataNote(wallet).startsWith(QStringLiteral("Wallet may keep wallets, keys or passwords")));
    EXPECT_TRUE(R::sheetSubtitle(wallet).startsWith(QStringLiteral("Flatpak removes the app")));
    // Ticking one raises the total at once.
    EXPECT_EQ(R::total(wallet, skip - QSet<QString>{QStringLiteral("/h/.cache/org.example.Wallet")}), 1200);

    // An AppImage without files: the app alone; off while it runs or a clean runs.
    InstalledApp image = f.app(QStringLiteral("Tool"), QStringLiteral("tool"), AppKind::AppImage, 700);
    EXPECT_TRUE(R::initialSkip(image).isEmpty());
    EXPECT_EQ(R::buttonLabel(image, {}), QStringLiteral("Move to Trash · ") + Fmt::bytes(700));
    EXPECT_TRUE(R::buttonEnabled(image, {}, false, false));
    EXPECT_FALSE(R::buttonEnabled(image, {}, true, false));
    EXPECT_FALSE(R::buttonEnabled(image, {}, false, true));
    EXPECT_TRUE(R::dataNote(image).isEmpty());
    EXPECT_EQ(R::runningText(image), QStringLiteral("Tool is open. Quit it first."));

    // A package's app: only ticked files move, so the button needs one.
    InstalledApp gimp = f.app(QStringLiteral("GIMP"), QStringLiteral("gimp"), AppKind::Package, 4000);
    gimp.packageName = QStringLiteral("gimp");
    // Set along with the node's 4000 so that the total below would show it if either size leaked
    // in.
    gimp.packageBytes = 20000 * 1024;
    gimp.files = {f.file("Settings", 300, QStringLiteral("/h/.config/GIMP"))};
    // Nothing is skipped, yet only the file's 300 counts, because the app itself is not removed
    // from here.
    EXPECT_EQ(R::total(gimp, {}), 300);
    EXPECT_TRUE(R::buttonEnabled(gimp, {}, false, false));
    EXPECT_FALSE(R::buttonEnabled(gimp, {QStringLiteral("/h/.config/GIMP")}, false, false));
    EXPECT_EQ(R::packageText(gimp), QStringLiteral("“GIMP” came with the system's package manager. Remove it there:"));
    // The command takes the package name, while the text above it shows the display name; the two
    // differ in case here.
    EXPECT_EQ(R::packageCommand(gimp), QStringLiteral("sudo apt remove gimp"));
    // This line takes no skip set, so it tells what the app keeps whatever is ticked.
    EXPECT_EQ(R::keepsLine(gimp), Fmt::bytes(300) + QStringLiteral(" of its files in your home folder"));
    EXPECT_TRUE(R::keepsLine(image).isEmpty());
}

}  // namespace
}  // namespace korvane
