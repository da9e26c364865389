#pragma once
// A connected cloud drive that can be scanned like a disk. Value type; two
// drives are equal when all four fields are.
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

namespace korvane {

struct CloudDrive {
    QString id;       // the drive's folder path; unique among connected drives
    QString service;  // the service's display name ("Google Drive", "Dropbox", …)
    QString name;     // the service's name, plus " (account)" when the client names one
    QUrl root;        // the drive's folder (a file URL)

    bool operator==(const CloudDrive&) const = default;

    struct Bin {
        QString name;
        QUrl url;
    };

    // The drives connected right now: the cloud clients' folders and mounts
    // (rclone, GNOME's Google Drive, then the sync folders), in that order.
    static QList<CloudDrive> all();

    // The text between "<service> (" and ")" of `name`; none otherwise.
    std::optional<QString> account() const;
    // The service's online bin: only Google Drive has one.
    std::optional<Bin> bin() const;
    // The paragraph every AI prompt about a scan of this drive starts with.
    QString aiContext() const;
};

// The web page of Google Drive's bin.
QUrl googleDriveBinUrl();

}  // namespace korvane
