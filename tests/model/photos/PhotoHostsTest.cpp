// The service addresses: https defaults, replacements from the user
// defaults, and plain http only for test hosts and loopback.
#include "model/photos/PhotoHosts.h"
#include "model/state/StateSettings.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// The defaults are read before any setValue() call, because they later serve as the expected
// values for the two replacements that are ignored. The test therefore needs a settings store that
// holds no googlePhotos entries when it starts.
TEST(PhotoHosts, DefaultsReplacementsAndPlainHttp)
{
    struct Case {
        const char* url;
        bool allowed;
    };
    // Plain http depends on how the host name ends: photos.fake.test passes with its port, while
    // evil.test.example, with "test" in the middle, doesn't. A test host doesn't help another
    // scheme, as the ftp row shows.
    const std::vector<Case> cases = {
        {"https://photos.google.com", true}, {"http://photos.fake.test:8080", true}, {"http://127.0.0.1:9", true},
        {"http://localhost", true},          {"http://[::1]:80", true},               {"http://photos.google.com", false},
        {"http://evil.test.example", false}, {"ftp://photos.fake.test", false},       {"file:///etc", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PhotoHosts::allowed(QUrl(c.url)), c.allowed) << c.url;

    const PhotoHosts defaults = PhotoHosts::current();
    EXPECT_EQ(defaults.home(), QUrl("https://photos.google.com/"));
    EXPECT_EQ(defaults.signIn().toString(),
              "https://accounts.google.com/ServiceLogin?continue=https%3A%2F%2Fphotos.google.com%2F");
    EXPECT_EQ(defaults.binPage(), QUrl("https://photos.google.com/trash"));
    EXPECT_EQ(defaults.gmailBig().toString(), "https://mail.google.com/mail/u/0/#search/larger%3A10M");

    {
        // Each key is judged on its own, so a rejected address falls back to its default while its
        // neighbours still take effect. The port 4321 has to survive into home() and binPage().
        StateSettings::setValue("googlePhotos/photos", "http://photos.fake.test:4321");
        StateSettings::setValue("googlePhotos/signIn", "http://accounts.google.com");  // plain http elsewhere: ignored
        StateSettings::setValue("googlePhotos/main", "https://www.fake.test/with/path");  // not an origin: ignored
        StateSettings::setValue("googlePhotos/domainSuffix", ".fake.test");
    }
    const PhotoHosts h = PhotoHosts::current();
    EXPECT_EQ(h.home(), QUrl("http://photos.fake.test:4321/"));
    EXPECT_EQ(h.binPage(), QUrl("http://photos.fake.test:4321/trash"));
    EXPECT_EQ(h.signInHost, defaults.signInHost);
    EXPECT_EQ(h.main, defaults.main);
    EXPECT_EQ(h.domainSuffix, ".fake.test");
}

}  // namespace
}  // namespace korvane
