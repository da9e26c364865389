#pragma once
// An address on this computer where connections are refused, for tests of
// what a client says when no service answers.
#include <QString>
#include <QUrl>

namespace korvane::test {

// "http://127.0.0.1:PORT" + `path`. The port stays bound (never listening)
// until the process ends, so no other test running meanwhile can take it
// and answer there.
QUrl refusingUrl(const QString& path = QString());

}  // namespace korvane::test
