#pragma once
// An in-memory copy of the web profile's cookies, so preview downloads can
// send the signed-in page's cookies. The browser's cookie store can't list
// its cookies; it only reports each one added or removed (and replays them
// all on request), so the web session connects those reports to add() and
// remove() and then asks for the replay. Nothing here is written to disk
// or logged.
// Threads: main thread.
#include <QList>
#include <QNetworkCookie>
#include <QObject>

namespace korvane {

class CookieMirror : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The profile's mirror, for the web session and the preview sessions.
    static CookieMirror& shared();

    // A cookie with the same name, domain and path replaces the earlier one.
    void add(const QNetworkCookie& cookie);
    void remove(const QNetworkCookie& cookie);
    void clear();
    QList<QNetworkCookie> all() const { return m_cookies; }

private:
    QList<QNetworkCookie> m_cookies;
};

}  // namespace korvane
