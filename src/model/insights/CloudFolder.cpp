#include "model/insights/CloudFolder.h"

#include <QStringList>

namespace korvane::CloudFolder {

QString friendlyName(const QString& folderName)
{
    const QStringList pieces = folderName.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    const QString first = pieces.isEmpty() ? folderName : pieces.first();
    if (first == QLatin1String("GoogleDrive"))
        return QStringLiteral("Google Drive");
    return first;
}

}  // namespace korvane::CloudFolder
