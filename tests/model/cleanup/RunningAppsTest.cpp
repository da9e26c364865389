// Who owns a Library folder among the running applications, and how a safe
// suggestion becomes careful while its application is open.
#include "model/cleanup/RunningApps.h"
#include "model/cleanup/Suggestion.h"
#include "model/scan/Fmt.h"
#include "support/TestEnv.h"
#include "support/TreeBuilder.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {
// Turns a table path with a leading "~" into the full path under the home folder, the form in
// which owner() receives it.
QString at(const char* p)
{
    return Fmt::expandTilde(QString::fromUtf8(p));
}
}  // namespace

TEST(RunningApps, Owners)
{
    // Each pair is an id and a display name. The last id has two characters, so the "ab" row below
    // shows that even a folder equal to an id finds no owner when it is that short.
    const RunningApps apps({{QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("Slack")},
                            {QStringLiteral("com.microsoft.vscode"), QStringLiteral("Visual Studio Code")},
                            {QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox Web Browser")},
                            {QStringLiteral("spotify"), QStringLiteral("Spotify Music")},
                            {QStringLiteral("ab"), QStringLiteral("AB")}});
    // Each row isolates one way a folder can match, by id, by name or by a Linux cache path, or
    // one reason it must not. A path outside these places has no owner even if its last part is an
    // application's name, as "~/Documents/Slack" shows.
    const struct {
        const char* path;
        const char* owner;  // null: none
    } cases[] = {
        {"~/Library/Caches/com.tinyspeck.slackmacgap", "Slack"},
        {"~/Library/Caches/com.tinyspeck.slackmacgap.ShipIt/x", "Slack"},  // folder begins with the id + "."
        {"~/Library/Containers/org.mozilla", "Firefox Web Browser"},        // id begins with the folder + "."
        {"~/Library/Application Support/Code/Cache", "Visual Studio Code"},
        {"~/Library/Application Support/Firefox", "Firefox Web Browser"},  // name begins with the folder + " "
        {"~/Library/Caches/SpotifyMusic", "Spotify Music"},                // without spaces
        {"~/Library/Caches/Slack", "Slack"},
        {"~/Library/Caches/ab", nullptr},  // too short to name an owner
        {"~/Library/Caches/", nullptr},
        {"~/Documents/Slack", nullptr},
        {"/Library/Caches/com.tinyspeck.slackmacgap", nullptr},
        {"~/.var/app/org.mozilla.firefox/cache", "Firefox Web Browser"},  // a Flatpak's cache, by its app id
        {"~/.var/app/org.mozilla.firefox/cache/fontconfig", "Firefox Web Browser"},
        {"~/.var/app/org.mozilla.firefox/data", nullptr},                 // its data is not its cache
        {"~/.var/app/org.gimp.GIMP/cache", nullptr},                      // not running
        {"~/.cache/mozilla", "Firefox Web Browser"},                      // a browser's cache, by the browser
        {"~/.cache/google-chrome", nullptr},                              // Chrome isn't running
        {"~/.cache/spotify", nullptr},                                    // no browser, no Library folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto owner = apps.owner(at(c.path));
        EXPECT_EQ(owner.value_or(QStringLiteral("<none>")), c.owner ? QString::fromUtf8(c.owner) : QStringLiteral("<none>"));
    }
    // Sorted by name, "AB" would come first, so this pins the order in which the applications were
    // given.
    EXPECT_EQ(apps.names().first(), QStringLiteral("Slack"));
}

// The adjusted suggestion is a changed copy under a new id, while one that needs no change comes
// back with its old id. The later checks rely on that: an equal id means nothing was adjusted.
TEST(RunningApps, AdjustedOnlyForSafeTrashSuggestions)
{
    test::TreeBuilder b(test::home());
    // The folder's name is exactly the id of the running application, so the owner lookup is
    // certain to find it and only the suggestion's own fields decide the result.
    FileNode* cache = b.dir(QStringLiteral("Library/Caches/com.tinyspeck.slackmacgap"));
    const RunningApps apps({{QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("Slack")}});
    Suggestion s;
    s.id = QUuid::createUuid();
    s.node = cache;
    s.verdict = Verdict::Safe;
    s.title = QStringLiteral("Slack cache");
    s.reason = QStringLiteral("Files an app keeps.");
    s.action = CleanAction::TrashContents;
    s.addonID = QStringLiteral("addon");

    const Suggestion careful = s.adjusted(apps);
    EXPECT_NE(careful.id, s.id);
    EXPECT_EQ(careful.verdict, Verdict::Caution);
    // The warning is appended to the original reason after a space and names the owner found from
    // the node's path.
    EXPECT_EQ(careful.reason, QStringLiteral("Files an app keeps. Quit Slack first, it's open right now."));
    EXPECT_FALSE(careful.addonID);
    EXPECT_EQ(careful.title, s.title);
    EXPECT_EQ(careful.action, s.action);

    // Three ways to stay unadjusted, each differing from the adjusted case in one respect: no
    // application runs, the verdict is Caution already, or the action is not TrashContents.
    EXPECT_EQ(s.adjusted(RunningApps()).id, s.id);
    Suggestion caution = s;
    caution.verdict = Verdict::Caution;
    EXPECT_EQ(caution.adjusted(apps).id, s.id);
    Suggestion tool = s;
    tool.action = CleanAction::Homebrew;
    EXPECT_EQ(tool.adjusted(apps).id, s.id);
}

// The source and the recording flag are shared by the whole process, so the test puts both back at
// its end. Otherwise later tests would see the fake application.
TEST(RunningApps, SourceAndRecording)
{
    RunningApps::setSource([] { return RunningApps({{QStringLiteral("x.y"), QStringLiteral("Fake")}}); });
    EXPECT_EQ(RunningApps::now().names(), QStringList{QStringLiteral("Fake")});
    // Recording wins over the source: the fake source is still set here, yet now() returns a
    // single fixed application instead.
    RunningApps::setRecording(true);
    ASSERT_EQ(RunningApps::now().apps().size(), 1u);
    EXPECT_EQ(RunningApps::now().apps()[0].id, QStringLiteral("com.tinyspeck.slackmacgap"));
    RunningApps::setRecording(false);
    RunningApps::setSource({});
}
