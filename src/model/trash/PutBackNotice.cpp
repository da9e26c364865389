/*
 * Turns the landings and failures of a run into one string, keeping no state between calls. The
 * landing count picks the singular or plural wording, a failure part may follow, and the parts are
 * joined with spaces.
 */
#include "model/trash/PutBackNotice.h"

namespace korvane::PutBackNotice {

namespace {

const QString kNoRecord = QStringLiteral("the system didn't record where it came from");
const QString kNoRecords = QStringLiteral("the system didn't record where they came from");

QString oneLanding(const Landing& l)
{
    if (!l.recorded)
        return QStringLiteral("“") + l.name + QStringLiteral("” is back, on your Desktop (") + kNoRecord + QStringLiteral(").");
    return QStringLiteral("“") + l.name + QStringLiteral("” is back in ") + l.folder + QStringLiteral(".");
}

// Needs at least two landings, which text() ensures; an empty list would pass the first test below
// as 0 == 0.
QString manyLandings(const QList<Landing>& landed)
{
    const QString many = QString::number(landed.size()) + QStringLiteral(" items are back");
    qsizetype unrecorded = 0;
    bool oneFolder = true;
    for (const Landing& l : landed) {
        unrecorded += l.recorded ? 0 : 1;
        oneFolder = oneFolder && l.folder == landed.first().folder;
    }
    if (unrecorded == landed.size())
        return many + QStringLiteral(", on your Desktop (") + kNoRecords + QStringLiteral(").");
    // Tested before the shared folder, so a mixed list never names one folder for all: 3 landings
    // with 1 unrecorded give "3 items are back: 1 on your Desktop", then the reason and the
    // others.
    if (unrecorded > 0)
        return many + QStringLiteral(": ") + QString::number(unrecorded) + QStringLiteral(" on your Desktop (") + kNoRecords
               + QStringLiteral("), the others where they came from.");
    if (oneFolder)
        return many + QStringLiteral(" in ") + landed.first().folder + QStringLiteral(".");
    return many + QStringLiteral(" where they came from.");
}

}  // namespace

QString text(const QList<Landing>& landed, const QStringList& failures)
{
    QStringList parts;
    if (landed.size() == 1)
        parts.append(oneLanding(landed.first()));
    else if (landed.size() > 1)
        parts.append(manyLandings(landed));
    if (!failures.isEmpty()) {
        // Later failures are only counted: 3 failures give the first one's sentence, then "2 more
        // couldn't be put back."
        parts.append(failures.first());
        if (failures.size() > 1)
            parts.append(QString::number(failures.size() - 1) + QStringLiteral(" more couldn't be put back."));
    }
    return parts.join(QLatin1Char(' '));
}

}  // namespace korvane::PutBackNotice
