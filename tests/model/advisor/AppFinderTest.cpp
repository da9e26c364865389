// The application finder over fixture desktop entries and a home
// Applications folder, and "Open <app>" starting an entry without a shell.
#include "support/QtPrinters.h"
#include "model/advisor/AppFinder.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTest>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {
// Gives each test its own XDG_DATA_DIRS folder with three desktop entries, and puts the
// environment and the default locale back afterwards. Both are shared by the whole process, so a
// test that left them changed would affect the ones after it.
class AppFinderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = qgetenv("XDG_DATA_DIRS");
        system = makeTempDir(QStringLiteral("share"));
        qputenv("XDG_DATA_DIRS", system.toUtf8());
        // The locale is de_CH while the entry only offers Name[de], so finding "Post" also shows
        // that the language alone is enough for a match.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Switzerland));
        entry(QStringLiteral("org.example.Mailer"),
              "Type=Application\nName=Fixture Mail\nName[de]=Post\nExec=fixture-mail %U\n");
        // This entry and the next are there to be refused: one is hidden by NoDisplay, the other
        // has a slash in its name.
        entry(QStringLiteral("helper"), "Type=Application\nName=Fixture Helper\nExec=helper\nNoDisplay=true\n");
        entry(QStringLiteral("slash"), "Type=Application\nName=a/b\nExec=slash\n");
    }
    void TearDown() override
    {
        qputenv("XDG_DATA_DIRS", saved);
        QLocale::setDefault(QLocale::system());
    }
    // The id becomes the file name without its ending, and the group header is added here, so
    // callers pass only the keys.
    void entry(const QString& id, const QByteArray& body)
    {
        writeFile(system + QStringLiteral("/applications/") + id + QStringLiteral(".desktop"),
                  "[Desktop Entry]\n" + body);
    }
    QByteArray saved;
    QString system;
};
}  // namespace

TEST_F(AppFinderTest, MatchesNamesExactlyAfterTrimmingBlanks)
{
    const struct {
        const char* name;
        const char* foundId;  // null: nothing found
    } cases[] = {
        {"Fixture Mail", "org.example.Mailer"},
        {"Post", "org.example.Mailer"},  // the name in the person's language
        {"org.example.Mailer", "org.example.Mailer"},
        {" \tFixture Mail\t ", "org.example.Mailer"},
        {"Fixture Mail\n", nullptr},  // line breaks are not trimmed
        {"fixture mail", nullptr},
        {"Fixture", nullptr},
        {"Fixture Helper", nullptr},  // not meant to be started from a menu
        {"a/b", nullptr},
        {"../applications/org.example.Mailer", nullptr},
        {"", nullptr},
        {"   ", nullptr},
    };
    for (const auto& c : cases) {
        const auto app = AppFinder::find(QString::fromUtf8(c.name));
        if (!c.foundId) {
            EXPECT_FALSE(app) << '"' << c.name << '"';
            continue;
        }
        ASSERT_TRUE(app && app->entry) << '"' << c.name << '"';
        EXPECT_EQ(app->entry->id, QString::fromUtf8(c.foundId));
        EXPECT_EQ(app->location, system + QStringLiteral("/applications/org.example.Mailer.desktop"));
        // With no files to pass on, the %U from the Exec line disappears and leaves no empty
        // argument behind.
        EXPECT_EQ(app->entry->execArgs, QStringList{QStringLiteral("fixture-mail")});
    }
}

TEST_F(AppFinderTest, ABundleInTheHomeApplicationsFolderComesFirst)
{
    const QString bundle = home() + QStringLiteral("/Applications/Fixture Mail.app");
    // An empty folder with the right name is enough to be found as a bundle.
    ASSERT_TRUE(QDir().mkpath(bundle));
    const auto app = AppFinder::find(QStringLiteral("Fixture Mail"));
    ASSERT_TRUE(app);
    EXPECT_EQ(app->location, bundle);
    // A bundle comes without a desktop entry, which is why open() has nothing to start and returns
    // false.
    EXPECT_FALSE(app->entry);
    EXPECT_FALSE(AppFinder::open(*app));  // nothing to start here
    EXPECT_EQ(AppFinder::url(QStringLiteral("Fixture Mail")), bundle);
    // Joined to the Applications folder, this name would lead back to the bundle that exists, so
    // the refusal comes from the name itself.
    EXPECT_FALSE(AppFinder::url(QStringLiteral("../Applications/Fixture Mail")));
}

TEST_F(AppFinderTest, OpenStartsExecAsAnArgumentListWithoutAShell)
{
    const QString dir = makeTempDir(QStringLiteral("tool"));
    const QString out = dir + QStringLiteral("/args.txt");
    // The blank in the file name is on purpose: the Exec line has to quote it, and the parser has
    // to keep it as one word.
    const QString tool = dir + QStringLiteral("/fixture tool");
    // The script prints one argument per line into a .part file and then renames it, so the output
    // file is complete as soon as it exists.
    writeFile(tool, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + out.toUtf8() + ".part'\nmv '" +
                        out.toUtf8() + ".part' '" + out.toUtf8() + "'\n");
    ASSERT_TRUE(QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // This file would appear if a shell ever read the Exec line, since its $(touch …) part would
    // then run.
    const QString pwned = dir + QStringLiteral("/pwned");
    // Traced through: %U vanishes, --title=%c arrives as "--title=", the quoted pair stays one
    // argument, the unquoted text splits at blanks into three, and %% becomes a single percent
    // sign.
    entry(QStringLiteral("org.example.Tool"),
          "Type=Application\nName=Fixture Tool\nExec=\"" + tool.toUtf8() + "\" %U --title=%c \"two words\" "
          "semi;touch $(touch " + pwned.toUtf8() + ") --share=100%%\n");

    const auto app = AppFinder::find(QStringLiteral("Fixture Tool"));
    ASSERT_TRUE(app && app->entry);
    ASSERT_TRUE(AppFinder::open(*app));
    // The tool runs as a separate process, so its output has to be waited for, here up to 20
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(out); }, 20000));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              QStringLiteral("--title=\ntwo words\nsemi;touch\n$(touch\n") + pwned +
                  QStringLiteral(")\n--share=100%\n"));
    EXPECT_FALSE(QFileInfo::exists(pwned));
}
