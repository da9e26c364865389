// The loopback check that lets a plain http:// address through: it answers
// as Qt Network's address parser did (QHostAddress::isLoopback) for the
// hosts QUrl hands over, without loading Qt Network.
#include "platform/LoopbackHost.h"

#include <QUrl>
#include <gtest/gtest.h>

using namespace korvane;

TEST(LoopbackHost, KnowsTheLoopbackSpellingsAndNothingThatOnlyLooksLikeThem)
{
    const struct {
        const char* host;
        bool loopback;
    } cases[] = {
        {"localhost", true},
        {"LOCALHOST", true},
        {"127.0.0.1", true},
        {"127.255.1.2", true},
        {"::1", true},
        {"[::1]", true},  // the bracketed form an address's authority carries
        {"0:0:0:0:0:0:0:1", true},
        {"::1%lo", true},
        {"::ffff:127.0.0.1", true},  // IPv4 loopback mapped into IPv6
        {"128.0.0.1", false},
        {"10.0.0.1", false},
        {"::2", false},
        {"::127.0.0.1", false},  // IPv4-compatible, not mapped: not loopback
        {"localhost.example.com", false},
        {"", false},
        {"[]", false},
        {"127.0.0.1.evil.com", false},
        {"127.0.0.256", false},
        {"127.evil", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::isLoopbackHost(QString::fromLatin1(c.host)), c.loopback) << c.host;
    EXPECT_FALSE(platform::isLoopbackHost(QStringLiteral("127.0.0.1") + QChar(0) + QStringLiteral(".evil.com")));
}

// What the callers pass: QUrl::host(), which writes other spellings of an
// address (127.1, [0:0::1]) the way the check reads them.
TEST(LoopbackHost, ReadsHostsAsAnAddressGivesThem)
{
    const struct {
        const char* url;
        bool loopback;
    } cases[] = {
        {"http://127.1:8080/", true},
        {"http://[0:0::1]:8080/", true},
        {"http://[::ffff:127.0.0.1]/", true},
        {"http://LocalHost/", true},
        {"http://127.0.0.1.evil.com/", false},
        {"http://[::2]/", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::isLoopbackHost(QUrl(QString::fromLatin1(c.url)).host()), c.loopback) << c.url;
}
