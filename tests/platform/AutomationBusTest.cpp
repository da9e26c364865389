// The automation channel on a private bus (its own dbus-daemon), called by a
// real client connection: who may drive the application and what a call
// must carry before anything runs.
#include "platform/AutomationBus.h"
#include "support/PrivateBus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace korvane;
using korvane::platform::AutomationBus;
using korvane::test::waitFor;

namespace {

// Puts the channel on one named connection and a caller on another, then judges it by the replies
// that come back and by the texts its two handlers collect in commands and snapshots. The fixture
// leaves the channel built but closed, so a test has to call open() before call() can reach it.
// Connection names are shared by the whole process, which is why they are fixed here and given up
// again after each test.
const QString kServer = QStringLiteral("automation-server");
const QString kClient = QStringLiteral("automation-client");
const QString kRival = QStringLiteral("automation-rival");

class AutomationBusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip or a failed assertion here ends SetUp early, yet TearDown still runs, so it has
        // to cope with a null channel and with names that were never connected.
        if (!test::PrivateBus::available())
            GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_TRUE(bus.start());
        server = QDBusConnection::connectToBus(bus.address(), kServer);
        client = QDBusConnection::connectToBus(bus.address(), kClient);
        ASSERT_TRUE(server.isConnected());
        ASSERT_TRUE(client.isConnected());
        channel = std::make_unique<AutomationBus>(
            server, [this](const QString& t) { commands.append(t); },
            [this](const QString& t) { snapshots.append(t); });
    }
    void TearDown() override
    {
        // The channel goes first, while its connection and the lists its handlers append to still
        // exist.
        channel.reset();
        // connectToBus hands back the existing connection when a name is already in use, so a name
        // left behind would tie the next test to this test's daemon.
        QDBusConnection::disconnectFromBus(kServer);
        QDBusConnection::disconnectFromBus(kClient);
        QDBusConnection::disconnectFromBus(kRival);
        bus.stop();
    }

    // Calls the channel by its well-known name and waits for the answer.
    QDBusMessage call(const QString& member, const QVariantList& args)
    {
        QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(AutomationBus::kService),
                                                        QString::fromLatin1(AutomationBus::kPath),
                                                        QString::fromLatin1(AutomationBus::kInterface), member);
        m.setArguments(args);
        // The channel was created on this same thread, so a blocking call would keep it from
        // answering. After 10000 ms without an answer the pending call finishes with an error
        // reply, which the callers' type checks catch.
        QDBusPendingCall pending = client.asyncCall(m, 10000);
        EXPECT_TRUE(waitFor([&] { return pending.isFinished(); }));
        return pending.reply();
    }

    test::PrivateBus bus;
    // QDBusConnection has no default constructor, so both begin as placeholders until SetUp
    // assigns them.
    QDBusConnection server{QString()};
    QDBusConnection client{QString()};
    std::unique_ptr<AutomationBus> channel;
    QStringList commands, snapshots;
};

}  // namespace

TEST_F(AutomationBusTest, SameAccountRunsTheCommandBeforeTheReply)
{
    EXPECT_FALSE(client.interface()->isServiceRegistered(QString::fromLatin1(AutomationBus::kService)).value())
        << "the name exists only once the channel is open";
    QString error;
    ASSERT_TRUE(channel->open(&error)) << error.toStdString();

    // Blanks and line ends are the command's own: passed on untouched.
    const QDBusMessage reply = call(QStringLiteral("do"), {QStringLiteral("scan  ~/x\n")});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_TRUE(reply.arguments().isEmpty());
    // Read with no further wait after the reply, so the command must have run by then.
    EXPECT_EQ(commands, QStringList{QStringLiteral("scan  ~/x\n")});

    const QDBusMessage shot = call(QStringLiteral("snapshot"), {QStringLiteral("Korvane|/tmp/a.png")});
    EXPECT_EQ(shot.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(snapshots, QStringList{QStringLiteral("Korvane|/tmp/a.png")});
    // Still one entry: the snapshot text did not also arrive as a command.
    EXPECT_EQ(commands.size(), 1);
}

TEST_F(AutomationBusTest, RefusedCallsRunNothing)
{
    struct Case {
        const char* what;
        const char* member;
        QVariantList args;
        std::optional<unsigned> callerUid;  // nullopt: the daemon does not know
        const char* error;
    };
    const unsigned own = ::getuid();
    // Each row breaks one rule. The argument rows use the own account, and the account rows carry
    // one valid text, so the error name shows which check refused. A list holding one text is
    // still a single argument, but of the wrong type. With uid 1000, the other account is 1001.
    const std::vector<Case> cases = {
        {"no argument", "do", {}, own, "org.freedesktop.DBus.Error.InvalidArgs"},
        {"a number", "do", {42}, own, "org.freedesktop.DBus.Error.InvalidArgs"},
        {"two texts", "do", {QStringLiteral("scan /"), QStringLiteral("x")}, own,
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {"a list of texts", "snapshot", {QStringList{QStringLiteral("/tmp/a.png")}}, own,
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {"another account", "do", {QStringLiteral("clean-selected")}, own + 1,
         "org.freedesktop.DBus.Error.AccessDenied"},
        {"another account's snapshot", "snapshot", {QStringLiteral("/tmp/a.png")}, own + 1,
         "org.freedesktop.DBus.Error.AccessDenied"},
        {"an unknown account", "do", {QStringLiteral("clean-selected")}, std::nullopt,
         "org.freedesktop.DBus.Error.AccessDenied"},
    };
    ASSERT_TRUE(channel->open());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces the account lookup, so no second real account is needed. The uid is captured by
        // value because the channel outlives the cases.
        channel->setUidLookup([uid = c.callerUid](const QString&) { return uid; });
        const QDBusMessage reply = call(QString::fromLatin1(c.member), c.args);
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(reply.errorName(), QString::fromLatin1(c.error));
    }
    // The lists gather over the whole loop, so one check covers all rows.
    EXPECT_TRUE(commands.isEmpty());
    EXPECT_TRUE(snapshots.isEmpty());
}

TEST_F(AutomationBusTest, TakenNameLeavesTheSecondRunWithoutChannel)
{
    ASSERT_TRUE(channel->open());
    // A bus name belongs to a connection, so a real contest needs a second one.
    QDBusConnection rival = QDBusConnection::connectToBus(bus.address(), kRival);
    QStringList rivalCommands;
    {
        // The scope destroys the loser before the next call, which shows that its going away
        // leaves the first channel's name and handlers in place.
        AutomationBus second(rival, [&](const QString& t) { rivalCommands.append(t); }, {});
        QString error;
        EXPECT_FALSE(second.open(&error));
        EXPECT_TRUE(error.contains(QLatin1String("taken"))) << error.toStdString();
    }
    // The first run still serves every command.
    EXPECT_EQ(call(QStringLiteral("do"), {QStringLiteral("tab big")}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(commands, QStringList{QStringLiteral("tab big")});
    EXPECT_TRUE(rivalCommands.isEmpty());
}

// Uses no fixture, so it runs even where dbus-daemon is missing. Constructing a QDBusConnection
// from a name merely looks that name up, and an unknown one gives an unconnected object.
TEST(AutomationBusNoBus, OpeningWithoutBusFailsWithASentence)
{
    AutomationBus channel(QDBusConnection(QStringLiteral("never-connected")), {}, {});
    QString error;
    EXPECT_FALSE(channel.open(&error));
    EXPECT_FALSE(error.isEmpty());
}
