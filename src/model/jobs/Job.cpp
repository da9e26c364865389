/*
 * Turns a job's area and counts into the short label of the activity button.
 */
#include "model/jobs/Job.h"

#include <algorithm>

namespace korvane {

QString Job::shortLabel() const
{
    QString word;
    switch (area.kind) {
    case Area::Kind::Shrink: word = QStringLiteral("Shrinking"); break;
    case Area::Kind::Duplicates: word = QStringLiteral("Merging"); break;
    case Area::Kind::Compress: word = QStringLiteral("Compressing"); break;
    case Area::Kind::Worth: word = QStringLiteral("Moving"); break;
    }
    if (total < 2)
        return word + QStringLiteral("…");
    // The item under way counts too: done 2 of 12 gives "3/12", and the cap stops done 12 from
    // giving "13/12".
    return word + QLatin1Char(' ') + QString::number(std::min(done + 1, total)) + QLatin1Char('/') +
           QString::number(total);
}

}  // namespace korvane
