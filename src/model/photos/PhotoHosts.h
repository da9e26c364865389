#pragma once
// The online services' addresses, in one table: the photos page, the
// sign-in page, the maker's main web host and domain suffix, and the hosts
// of the storage, Drive and Gmail pages. Each is an origin
// ("https://photos.google.com") with an https default; a settings key of
// the same name (googlePhotos/<field>) may replace it, which is how tests
// point everything at a local fake. Plain http is taken only for ".test"
// hosts and loopback addresses; any other replacement is ignored.
// Threads: any (read from the user defaults on each call of current()).
#include <QString>
#include <QUrl>

namespace korvane {

struct PhotoHosts {
    QUrl photos{QStringLiteral("https://photos.google.com")};
    QUrl signInHost{QStringLiteral("https://accounts.google.com")};
    QUrl main{QStringLiteral("https://www.google.com")};
    QString domainSuffix = QStringLiteral(".google.com");
    QUrl storage{QStringLiteral("https://one.google.com")};
    QUrl drive{QStringLiteral("https://drive.google.com")};
    QUrl mail{QStringLiteral("https://mail.google.com")};

    // The defaults with the user defaults' replacements applied.
    static PhotoHosts current();
    // https, or http to a ".test" host or a loopback address.
    static bool allowed(const QUrl& url);

    // The photos page ("/") and the sign-in page ("/ServiceLogin?continue=<home>").
    QUrl home() const;
    QUrl signIn() const;
    // The service pages the window leads to.
    QUrl binPage() const;         // photos "/trash"
    QUrl settingsPage() const;    // photos "/settings"
    QUrl storageManager() const;  // storage "/storage/management"
    QUrl driveBig() const;        // drive "/drive/quota"
    QUrl gmailBig() const;        // mail "/mail/u/0/#search/larger%3A10M"
};

}  // namespace korvane
