// The digests, the Nextcloud journal read and the keyring are modules loaded
// on first use. When one can't be loaded the calls give what an unreadable
// file, journal or keyring gives (no digest, no sizes, no key; saving a key
// says why), never a crash; the byte comparison, which needs no module,
// still works.
#include "platform/FileDigest.h"
#include "platform/NextcloudJournal.h"
#include "platform/SecretServiceKeyStore.h"
#include "platform/UniqueFd.h"
#include "support/BrokenModules.h"
#include "support/NextcloudJournalFixture.h"
#include "support/TestEnv.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace korvane;

TEST(MissingModules, DigestsAndJournalSizesAreNothingAndBytesStillCompare)
{
    const QString dir = test::makeTempDir(QStringLiteral("missing"));
    for (const char* name : {"/a", "/b"}) {
        QFile f(dir + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the same bytes");
    }
    ASSERT_TRUE(test::writeNextcloudJournal(dir + "/.sync_1.db", {{"x.nextcloud", 42}}));
    // With the modules there, the same calls give their answers.
    EXPECT_EQ(platform::NextcloudJournal::placeholderSizes(dir).find("x.nextcloud"), 42);

    test::expectWithBrokenModules({QStringLiteral("digest"), QStringLiteral("journal")}, [dir]() -> QString {
        const platform::UniqueFd a(platform::openRegularForReading(QFile::encodeName(dir + "/a")));
        const platform::UniqueFd b(platform::openRegularForReading(QFile::encodeName(dir + "/b")));
        if (!a.ok() || !b.ok())
            return QStringLiteral("could not open the files");
        if (platform::sha256OfFile(a.get()) || platform::xxh3OfFile(a.get()) || platform::quickPrintOfFile(a.get()))
            return QStringLiteral("a digest was made");
        if (!platform::sha256Hex("abc").isEmpty())
            return QStringLiteral("sha256Hex gave a digest");
        if (platform::sameBytesOfFiles(a.get(), b.get()) != std::optional<bool>(true))
            return QStringLiteral("the byte comparison failed");
        if (!platform::NextcloudJournal::placeholderSizes(dir).isEmpty())
            return QStringLiteral("the journal gave sizes");
        QFile journal(dir + "/.sync_1.db");
        if (!journal.open(QIODevice::ReadOnly)
            || !platform::NextcloudJournal::placeholderSizesIn(journal.readAll()).isEmpty())
            return QStringLiteral("the journal's bytes gave sizes");
        return {};
    });
}

TEST(MissingModules, WithoutTheKeyringPartNoKeyIsReadAndSavingSaysWhy)
{
    test::expectWithBrokenModules({QStringLiteral("keyring")}, []() -> QString {
        SecretServiceKeyStore store;
        const std::optional<QString> failure = store.save("Korvane", "anthropic-api-key", "sk-ant-secret-123");
        if (!failure)
            return QStringLiteral("the key was saved");
        if (!failure->contains(QStringLiteral("keyring part could not be loaded")))
            return QStringLiteral("saving said: ") + *failure;
        if (store.read("Korvane", "anthropic-api-key"))
            return QStringLiteral("a key was read");
        store.remove("Korvane", "anthropic-api-key");  // silent
        return {};
    });
}
