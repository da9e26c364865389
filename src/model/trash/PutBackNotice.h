#pragma once
// The Trash notice after putting Trash items back (from the Trash review or
// the Trash bar): where each went, in one line. Plain functions, tested
// without a window.
#include <QList>
#include <QString>
#include <QStringList>

namespace korvane::PutBackNotice {

// One item back out of the Trash: its name as the Trash showed it, the
// folder it landed in as a tilde path, and whether the Trash had recorded
// where it came from (else it went to the Desktop).
struct Landing {
    QString name;
    QString folder;
    bool recorded = true;
};

// "“name” is back in ~/folder." for one item; for several, how many and
// where; then the failures ("Couldn't put back “name”: reason"), the first
// one said whole. Empty when there is nothing to say.
QString text(const QList<Landing>& landed, const QStringList& failures);

}  // namespace korvane::PutBackNotice
