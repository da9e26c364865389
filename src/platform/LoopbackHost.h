#pragma once
// Whether a URL's host names this machine's own loopback, the one place a
// plain http:// address is let through (a local server, the tests' own). A
// text check, so the window, the settings and the feedback sender answer it
// without loading the net module and Qt Network.
#include <QString>

namespace korvane::platform {

// True for "localhost" in any case, an IPv4 address in 127.0.0.0/8, the
// IPv6 loopback ::1 in any spelling, and an IPv4 loopback mapped into IPv6
// (::ffff:127.x.y.z); an IPv6 literal may come in brackets and with a zone
// (%lo). Names that merely start like one (127.0.0.1.example.com,
// localhost.example.com) are not. Addresses are taken as QUrl::host() gives
// them: IPv4 as four decimal numbers.
bool isLoopbackHost(const QString& host);

}  // namespace korvane::platform
