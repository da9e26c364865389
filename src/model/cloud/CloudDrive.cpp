#include "model/cloud/CloudDrive.h"

#include "model/scan/PersonalFiles.h"

#include <QDir>

namespace korvane {

QList<CloudDrive> CloudDrive::all()
{
    QList<CloudDrive> drives;
    const QDir storage(PersonalFiles::home() + QStringLiteral("/Library/CloudStorage"));
    if (!storage.exists())
        return drives;
    const QFileInfoList entries =
        storage.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& info : entries) {
        CloudDrive d;
        d.id = info.absoluteFilePath();
        d.name = info.fileName();
        d.service = PersonalFiles::cloudName(d.id).value_or(d.name);
        d.root = QUrl::fromLocalFile(d.id);
        drives.append(d);
    }
    return drives;
}

}  // namespace korvane
