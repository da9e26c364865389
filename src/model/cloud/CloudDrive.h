#pragma once
// A connected cloud drive that can be scanned like a disk. Value type; two
// drives are equal when all four fields are.
#include "model/cloud/CloudFiles.h"

#include <QList>
#include <QString>
#include <QUrl>

namespace korvane {

struct CloudDrive {
    QString id;       // the drive's folder path; unique among connected drives
    QString service;  // the provider's display name
    QString name;     // the folder's own name
    QUrl root;        // the drive's folder (a file URL)

    bool operator==(const CloudDrive&) const = default;

    // The drives connected right now: one per folder in the home folder's
    // Library/CloudStorage, named by PersonalFiles::cloudName (else the
    // folder's name). Empty when there is none.
    static QList<CloudDrive> all();
};

}  // namespace korvane
