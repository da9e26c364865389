#include "model/photos/web/CookieMirror.h"

namespace korvane {

CookieMirror& CookieMirror::shared()
{
    static CookieMirror* mirror = new CookieMirror;  // lives for the process, like the web profile
    return *mirror;
}

void CookieMirror::add(const QNetworkCookie& cookie)
{
    remove(cookie);
    m_cookies.append(cookie);
}

void CookieMirror::remove(const QNetworkCookie& cookie)
{
    m_cookies.removeIf([&](const QNetworkCookie& c) { return c.hasSameIdentifier(cookie); });
}

void CookieMirror::clear()
{
    m_cookies.clear();
}

}  // namespace korvane
