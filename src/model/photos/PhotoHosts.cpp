/*
 * Builds page addresses from a table of origins. The table starts from its defaults, and stored
 * settings replace single entries after a check; the page methods then add a path, query or
 * fragment to a copy of the origin, leaving the table unchanged.
 */
#include "model/photos/PhotoHosts.h"

#include "platform/LoopbackHost.h"

#include "model/state/StateSettings.h"

#include <QUrlQuery>

namespace korvane {

namespace {

QUrl hostsPage(const QUrl& origin, const QString& path, const QString& fragment = {})
{
    QUrl u = origin;
    u.setPath(path);
    if (!fragment.isEmpty())
        u.setFragment(fragment, QUrl::TolerantMode);
    return u;
}

// Leaves `slot` as it was unless the value passes all the checks. The path must be empty, so even
// a trailing slash gets the replacement ignored, as does a query.
void replaceOrigin(const QSettings& s, const char* key, QUrl& slot)
{
    const QVariant v = s.value(QStringLiteral("googlePhotos/") + QLatin1String(key));
    if (!v.isValid())
        return;
    const QUrl u(v.toString(), QUrl::StrictMode);
    if (u.isValid() && !u.host().isEmpty() && u.path().isEmpty() && !u.hasQuery() && PhotoHosts::allowed(u))
        slot = u;
}

}  // namespace

// https needs just a host name; http is limited by host, and any other scheme is refused.
bool PhotoHosts::allowed(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host().toLower();
    return host.endsWith(QLatin1String(".test")) || platform::isLoopbackHost(host);
}

PhotoHosts PhotoHosts::current()
{
    PhotoHosts h;
    const auto settings = StateSettings::userDefaults();
    replaceOrigin(*settings, "photos", h.photos);
    replaceOrigin(*settings, "signIn", h.signInHost);
    replaceOrigin(*settings, "main", h.main);
    replaceOrigin(*settings, "storage", h.storage);
    replaceOrigin(*settings, "drive", h.drive);
    replaceOrigin(*settings, "mail", h.mail);
    const QString suffix = settings->value(QStringLiteral("googlePhotos/domainSuffix")).toString();
    // Needs the leading dot and at least one character after it; a lone dot or a value with a
    // slash keeps the default.
    if (suffix.startsWith(QLatin1Char('.')) && suffix.size() > 1 && !suffix.contains(QLatin1Char('/')))
        h.domainSuffix = suffix.toLower();
    return h;
}

QUrl PhotoHosts::home() const
{
    return hostsPage(photos, QStringLiteral("/"));
}

QUrl PhotoHosts::signIn() const
{
    QUrl u = hostsPage(signInHost, QStringLiteral("/ServiceLogin"));
    QUrlQuery q;
    // Encoded beforehand because QUrlQuery would leave the colon and slashes of the nested address
    // as they are; here they become %3A and %2F.
    q.addQueryItem(QStringLiteral("continue"), QString::fromLatin1(QUrl::toPercentEncoding(home().toString())));
    u.setQuery(q);
    return u;
}

QUrl PhotoHosts::binPage() const { return hostsPage(photos, QStringLiteral("/trash")); }
QUrl PhotoHosts::settingsPage() const { return hostsPage(photos, QStringLiteral("/settings")); }
QUrl PhotoHosts::storageManager() const { return hostsPage(storage, QStringLiteral("/storage/management")); }
QUrl PhotoHosts::driveBig() const { return hostsPage(drive, QStringLiteral("/drive/quota")); }
QUrl PhotoHosts::gmailBig() const
{
    // The fragment is already percent-encoded, and tolerant parsing keeps its %3A instead of
    // encoding the percent sign again.
    return hostsPage(mail, QStringLiteral("/mail/u/0/"), QStringLiteral("search/larger%3A10M"));
}

}  // namespace korvane
