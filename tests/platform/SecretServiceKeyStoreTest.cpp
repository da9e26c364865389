#include "support/QtPrinters.h"
#include "platform/SecretServiceKeyStore.h"
#include "support/TestEnv.h"

#include <QDirIterator>
#include <QFile>
#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// Each test runs in its own process, so the session bus is not connected yet
// and the address below is the one QtKeychain will try.
TEST(SecretServiceKeyStore, WithoutAKeyringSavingFailsClearlyAndNothingIsWrittenInClear)
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + makeTempDir("nobus").toUtf8() + "/bus");
    qunsetenv("XDG_CURRENT_DESKTOP");
    SecretServiceKeyStore store;
    const std::optional<QString> failure = store.save("Korvane", "anthropic-api-key", "sk-ant-secret-123");
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, "Couldn't save the key: no keyring (Secret Service) is available on this computer.");
    EXPECT_EQ(store.read("Korvane", "anthropic-api-key"), std::nullopt);
    store.remove("Korvane", "anthropic-api-key");  // silent

    // No plain-text copy anywhere in the person's folders.
    QDirIterator it(home(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            EXPECT_FALSE(f.readAll().contains("sk-ant-secret-123")) << f.fileName().toStdString();
    }
}

}  // namespace
