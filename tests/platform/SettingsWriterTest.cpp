// The private settings writer: Korvane.conf is changed on a private copy
// and put in by the private-file writer, never written through what stands
// at its name.
#include "platform/AppPaths.h"
#include "platform/SettingsWriter.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace korvane;

namespace {
QByteArray settingsWriterRead(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QVariant settingsWriterValue(const QString& key)
{
    const QSettings s(AppPaths::userDefaultsFile(), QSettings::IniFormat);
    return s.value(key);
}
}  // namespace

TEST(SettingsWriter, KeepsOtherValuesAndMakesTheFolderWhenMissing)
{
    const QString conf = AppPaths::userDefaultsFile();
    QDir(QFileInfo(conf).absolutePath()).removeRecursively();
    ASSERT_TRUE(platform::changeUserDefaults([](auto& s) { s.setValue(QStringLiteral("a"), 1); }));
    ASSERT_TRUE(platform::changeUserDefaults([](auto& s) {
        s.setValue(QStringLiteral("b"), QStringLiteral("two"));
        s.remove(QStringLiteral("missing"));
    }));
    EXPECT_EQ(settingsWriterValue(QStringLiteral("a")).toInt(), 1);
    EXPECT_EQ(settingsWriterValue(QStringLiteral("b")).toString(), QStringLiteral("two"));
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(conf).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The private copies are gone.
    EXPECT_TRUE(QDir(AppPaths::privateTempDir()).entryList({QStringLiteral("korvane-settings-*")}, QDir::Files).isEmpty());
}

// Whatever was planted at the name (a link to a file of the person's, a
// dangling link, a pipe) is replaced as an entry and never written through
// or waited on; the value is saved.
TEST(SettingsWriter, NeverWritesThroughWhatIsPlantedAtTheName)
{
    const QString conf = AppPaths::userDefaultsFile();
    const QString victim = test::makeTempDir(QStringLiteral("victim")) + QStringLiteral("/notes.txt");
    const struct {
        const char* what;
        std::function<void()> plant;
    } cases[] = {
        {"a link to a file", [&] { QFile::link(victim, conf); }},
        {"a dangling link", [&] { QFile::link(victim + QStringLiteral(".none"), conf); }},
        {"a pipe", [&] { ::mkfifo(QFile::encodeName(conf).constData(), 0600); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::writeFile(victim, "the person's notes");
        QFile::remove(victim + QStringLiteral(".none"));
        QFile::remove(conf);
        c.plant();
        ASSERT_TRUE(platform::changeUserDefaults([](auto& s) { s.setValue(QStringLiteral("appearance"), QStringLiteral("dark")); }));
        EXPECT_EQ(settingsWriterRead(victim), QByteArray("the person's notes"));
        EXPECT_FALSE(QFileInfo::exists(victim + QStringLiteral(".none")));
        const QFileInfo now(conf);
        EXPECT_TRUE(now.isFile() && !now.isSymLink());
        EXPECT_EQ(settingsWriterValue(QStringLiteral("appearance")).toString(), QStringLiteral("dark"));
    }
}
