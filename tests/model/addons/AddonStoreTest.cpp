/*
 * Exercises the add-on store against real files: loading, saving, importing, and writing a folder
 * for editing by hand. An add-on's id becomes its file name, so much of this is about which ids
 * may be used that way and what happens to the others. Imports go from a file through decoding and
 * a reset of local settings to a new stored file, which loadAll then reads back. The exact lists
 * and counts hold only if a test begins with an empty add-on folder.
 */
#include "ai/AddonAI.h"
#include "model/addons/AddonStore.h"
#include "platform/AppPaths.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <utime.h>

namespace korvane {
namespace {

// The id doubles as the name, so a test can tell a record from a copy with the same id by giving
// the copy another name.
Addon storeSample(const QString& id, const QDateTime& created)
{
    Addon a;
    a.id = id;
    a.name = id;
    a.author = QStringLiteral("Korvane");
    a.code = QStringLiteral("korv.log(1)");
    a.createdAt = created;
    return a;
}

// Noon UTC on a day in January 2025. The time is in whole seconds, so it survives the file format
// and loaded records can be compared with ==.
QDateTime storeDay(int d)
{
    return QDateTime(QDate(2025, 1, d), QTime(12, 0), Qt::UTC);
}

TEST(AddonStore, LoadsValidFilesOldestFirstAndSkipsEverythingElse)
{
    const QString dir = AddonStore::folder();
    EXPECT_EQ(dir, AppPaths::appSupportDir() + QStringLiteral("/Add-ons"));
    // The dates run against the file names: sorting by name would give a, b, c, while oldest first
    // gives c (day 1), b (day 3), a (day 5).
    test::writeFile(dir + QStringLiteral("/b.korvane-addon"), AddonFile::encode(storeSample("b", storeDay(3))));
    test::writeFile(dir + QStringLiteral("/a.korvane-addon"), AddonFile::encode(storeSample("a", storeDay(5))));
    test::writeFile(dir + QStringLiteral("/c.korvane-addon"), AddonFile::encode(storeSample("c", storeDay(1))));
    test::writeFile(dir + QStringLiteral("/notes.txt"), "hello");
    test::writeFile(dir + QStringLiteral("/broken.korvane-addon"), "{\"id\": ");
    // The content is valid, so it is the upper-case suffix alone that keeps this file out.
    test::writeFile(dir + QStringLiteral("/d.KORVANE-ADDON"), AddonFile::encode(storeSample("d", storeDay(1))));
    // Hostile ids are data, never file names.
    test::writeFile(dir + QStringLiteral("/e.korvane-addon"), AddonFile::encode(storeSample("../x", storeDay(1))));
    // Two files, one id: the one named after it wins.
    Addon stray = storeSample("a", storeDay(9));
    stray.name = QStringLiteral("stray copy");
    test::writeFile(dir + QStringLiteral("/0-copy.korvane-addon"), AddonFile::encode(stray));
    // A link to a pipe or a huge file is refused by the checked reader, not followed.
    QFile::link(QStringLiteral("/dev/zero"), dir + QStringLiteral("/zero.korvane-addon"));

    const QList<Addon> all = AddonStore::loadAll();
    QStringList ids;
    for (const Addon& a : all)
        ids << a.id;
    EXPECT_EQ(ids, (QStringList{"c", "b", "a"}));
    // The ids alone can't tell the two files apart; the name shows that a.korvane-addon was kept
    // and not the stray copy.
    EXPECT_EQ(all.last().name, QStringLiteral("a"));
    EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("/broken.korvane-addon")));  // left alone
}

TEST(AddonStore, HostileIdsAreNeverFileNames)
{
    for (const char* id : {"", "..", "../x", "a/b", "a:b", ".hidden", "tab\tin"})
        EXPECT_FALSE(AddonStore::isValidId(QString::fromUtf8(id))) << id;
    // Length is limited too: 201 characters are refused even though each one is harmless.
    EXPECT_FALSE(AddonStore::isValidId(QString(201, QLatin1Char('a'))));
    EXPECT_TRUE(AddonStore::isValidId(QStringLiteral("color-by-age-1a2b")));

    // This is the file that "../x" would reach from inside the add-on folder. If save or remove
    // used the id unchecked, the first would overwrite it and the second delete it.
    const QString outside = QFileInfo(AddonStore::folder()).path() + QStringLiteral("/x.korvane-addon");
    test::writeFile(outside, "keep me");
    AddonStore::save(storeSample(QStringLiteral("../x"), storeDay(1)));
    AddonStore::remove(QStringLiteral("../x"));
    QFile f(outside);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("keep me"));
}

// An imported add-on arrives switched off and without the sender's folder or review, while its
// version and creation date are kept.
TEST(AddonStore, ImportTurnsOffDropsFolderAndReviewAndNeverOverwrites)
{
    Addon stored = storeSample(QStringLiteral("tidy"), storeDay(1));
    AddonStore::save(stored);
    Addon incoming = storeSample(QStringLiteral("tidy"), storeDay(2));
    incoming.name = QStringLiteral("Tidy from a friend");
    incoming.enabled = true;
    incoming.version = 7;
    incoming.devPath = QStringLiteral("/home/friend/Korvane Add-ons/Tidy");
    // The hash matches the code, so this review would count as current. It has to go because it
    // came from outside, not because it is stale.
    incoming.review = AddonReview{QStringLiteral("Fine."), {}, {}, AddonRisk::Low, QStringLiteral("x"), true,
                                  incoming.codeHash()};
    const QString file = test::makeTempDir() + QStringLiteral("/Tidy.korvane-addon");
    test::writeFile(file, AddonFile::encode(incoming));

    QString error;
    const auto imported = AddonStore::importFile(file, &error);
    ASSERT_TRUE(imported) << qPrintable(error);
    // "tidy" is already taken, so the new id is the old one plus a dash and four hex digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^tidy-[0-9a-f]{4}$")).match(imported->id).hasMatch());
    EXPECT_FALSE(imported->enabled);
    EXPECT_FALSE(imported->devPath);
    EXPECT_FALSE(imported->review);
    EXPECT_EQ(imported->version, 7);
    EXPECT_EQ(imported->createdAt, storeDay(2));
    const QList<Addon> all = AddonStore::loadAll();
    ASSERT_EQ(all.size(), 2);
    // The stored add-on is unchanged, and it comes first because its date is a day earlier.
    EXPECT_EQ(all[0], stored);
    EXPECT_EQ(all[1], *imported);

    // A file whose id can't be a file name gets one made from its name.
    Addon hostile = storeSample(QStringLiteral("../../etc/x"), storeDay(3));
    hostile.name = QStringLiteral("Evil Twin");
    test::writeFile(file, AddonFile::encode(hostile));
    const auto renamed = AddonStore::importFile(file, &error);
    ASSERT_TRUE(renamed);
    EXPECT_TRUE(renamed->id.startsWith(QLatin1String("evil-twin-")));

    // A bad file fails with a sentence and writes nothing.
    test::writeFile(file, "{\"id\": \"x\", \"permissions\": [\"root\"]}");
    EXPECT_FALSE(AddonStore::importFile(file, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(AddonStore::importFile(file + QStringLiteral(".missing"), &error));
    // Stored, imported and renamed make 3; the two failed imports left nothing behind.
    EXPECT_EQ(AddonStore::loadAll().size(), 3);
}

// Letters are lower-cased, each run of other characters becomes one dash, and dashes at the ends
// are dropped before the suffix is added. "--//--" leaves nothing, so its slug is just a dash and
// four digits.
TEST(AddonStore, SlugsKeepLettersOfAnyScriptAndEndInFourHexDigits)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Color by Age", "color-by-age-"},
        {"Ünïcode Name!!", "ünïcode-name-"},
        {"  Hello   World  ", "hello-world-"},
        {"--//--", "-"},
        {"Тест 2", "тест-2-"},
    };
    for (const auto& [name, prefix] : cases) {
        const QString slug = AddonStore::slug(QString::fromUtf8(name));
        EXPECT_TRUE(slug.startsWith(QString::fromUtf8(prefix))) << qPrintable(slug);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("-[0-9a-f]{4}$")).match(slug).hasMatch()) << qPrintable(slug);
        // Rules out anything between prefix and digits: "color-by-age-" has 13 characters, so the
        // slug must have 17. Measuring as QString counts ü as one, where its UTF-8 form has two
        // bytes.
        EXPECT_EQ(slug.size(), QString::fromUtf8(prefix).size() + 4) << qPrintable(slug);
    }
    // The digits don't follow from the name, so the same name can be used twice.
    EXPECT_NE(AddonStore::slug(QStringLiteral("x")), AddonStore::slug(QStringLiteral("x")));
}

TEST(AddonStore, EditableFolderIsWrittenWithManifestAndClaudeMd)
{
    Addon a = storeSample(QStringLiteral("work-1"), storeDay(1));
    a.name = QStringLiteral("Work/Home");
    a.description = QStringLiteral("Does work.");
    a.permissions = {AddonPermission::Read, AddonPermission::Ui};
    QString error;
    // The list names folders already in use by other add-ons; here there are none.
    const auto folder = AddonStore::exportForEditing(a, {}, &error);
    ASSERT_TRUE(folder) << qPrintable(error);
    // The slash in "Work/Home" would make a nested folder, so it becomes a dash.
    EXPECT_EQ(*folder, test::home() + QStringLiteral("/Korvane Add-ons/Work-Home"));
    QFile js(*folder + QStringLiteral("/addon.js"));
    ASSERT_TRUE(js.open(QIODevice::ReadOnly));
    EXPECT_EQ(js.readAll(), a.code.toUtf8());
    QFile manifest(*folder + QStringLiteral("/manifest.json"));
    ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
    const auto m = AddonStore::decodeManifest(manifest.readAll());
    ASSERT_TRUE(m);
    EXPECT_EQ(m->name, a.name);
    EXPECT_EQ(m->permissions, a.permissions);

    QFile claude(*folder + QStringLiteral("/CLAUDE.md"));
    ASSERT_TRUE(claude.open(QIODevice::ReadOnly));
    // The generated guide is compared with a stored copy in full, so any change to its wording
    // needs the same change there.
    QFile golden(QStringLiteral(KORVANE_TEST_SOURCE_DIR "/model/addons/golden/CLAUDE.md"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(claude.readAll()), QString::fromUtf8(golden.readAll()));
    // Splitting counts a trailing newline as one more, empty part, so adding or removing one at
    // the end changes this number too.
    EXPECT_EQ(AddonAI::apiReference().split(QLatin1Char('\n')).size(), 34);

    // Another add-on of the same name, while the first is edited from there, gets its own folder.
    Addon twin = a;
    twin.id = QStringLiteral("work-2");
    const auto second = AddonStore::exportForEditing(twin, {*folder}, &error);
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, *folder + QStringLiteral(" 2"));
    // Names that could leave the folder are made harmless.
    for (const char* name : {"..", ".", "", "../../x", "\x01"}) {
        Addon odd = a;
        odd.name = QString::fromUtf8(name);
        const QString path = AddonStore::editableFolder(odd, {});
        // The parent must be exactly the add-ons folder, which catches names that climb out as
        // well as names that add a level. The next check rules out hidden folders.
        EXPECT_EQ(QFileInfo(path).path(), test::home() + QStringLiteral("/Korvane Add-ons")) << name;
        EXPECT_FALSE(QFileInfo(path).fileName().startsWith(QLatin1Char('.'))) << name;
    }
    // An add-on with a folder is written there, whatever its name.
    Addon edited = a;
    edited.devPath = test::makeTempDir(QStringLiteral("elsewhere"));
    // A file the export doesn't write itself must still be there afterwards, so the folder can't
    // be emptied first.
    test::writeFile(*edited.devPath + QStringLiteral("/notes.txt"), "mine");
    const auto there = AddonStore::exportForEditing(edited, {}, &error);
    ASSERT_TRUE(there);
    EXPECT_EQ(*there, *edited.devPath);
    EXPECT_TRUE(QFileInfo::exists(*there + QStringLiteral("/notes.txt")));
}

TEST(AddonStore, DevStampIsTheLaterOfTheTwoFiles)
{
    const QString dir = test::makeTempDir();
    // With neither file there, the stamp is an invalid date, whether the folder is empty or
    // doesn't exist.
    EXPECT_FALSE(AddonStore::devStamp(dir).isValid());
    EXPECT_FALSE(AddonStore::devStamp(dir + QStringLiteral("/missing")).isValid());
    test::writeFile(dir + QStringLiteral("/manifest.json"), "{}");
    // Access time first, then modification time. Setting them by hand keeps the test independent
    // of the clock, as a fresh write would stamp the current time.
    utimbuf old{1000000000, 1000000000};
    utime(QFile::encodeName(dir + QStringLiteral("/manifest.json")).constData(), &old);
    EXPECT_EQ(AddonStore::devStamp(dir), QDateTime::fromSecsSinceEpoch(1000000000, Qt::UTC));
    test::writeFile(dir + QStringLiteral("/addon.js"), "x");
    utimbuf later{1100000000, 1100000000};
    utime(QFile::encodeName(dir + QStringLiteral("/addon.js")).constData(), &later);
    // The script is now the newer file by 100,000,000 seconds, so its time replaces the
    // manifest's.
    EXPECT_EQ(AddonStore::devStamp(dir), QDateTime::fromSecsSinceEpoch(1100000000, Qt::UTC));
}

}  // namespace
}  // namespace korvane
