#pragma once
// How to connect each cloud service to this computer: the fixed table of
// connection guides the start screen's guide list shows, in its order. Korvane
// never signs in anywhere itself; each guide tells the person how the service
// reaches a Linux desktop (its Linux client, rclone or the desktop's online
// accounts) so that its folder shows up, or says plainly when it can't.
// The outside addresses the guides and the drives link to are one table of
// configuration values (cloudAddress). Plain values; any thread.
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

namespace korvane {

enum class CloudAddress {
    GoogleDriveBin,      // Google Drive's bin page
    GoogleDriveRclone,   // rclone's page on Google Drive
    DropboxInstall,      // Dropbox's Linux install page
    OneDriveClient,      // the Linux OneDrive client's page
    ICloudDriveWeb,      // iCloud Drive in the browser
    BeeStationPortal,    // Synology's portal for BeeStation owners
    BeeStationShare,     // the BeeStation's share on the home network
    GooglePhotosWeb,     // Google Photos in the browser
    OnlineAccounts,      // the desktop's online-accounts settings (opened by the platform, not a web page)
};
QUrl cloudAddress(CloudAddress which);

struct CloudGuide {
    enum class Section { Drives, Home, Photos };

    struct Link {
        QString label;
        QUrl url;
        bool operator==(const Link&) const = default;
    };

    QString service;  // also the guide's identity, compared with the drives' services
    Section section = Section::Drives;
    QString symbol;
    QString summary;
    QStringList steps;
    std::optional<QString> note;
    QList<Link> links;

    // The seven guides, in the order they are listed.
    static const QList<CloudGuide>& all();
};

// A section's title (its stored value): "Cloud drives", "Your own cloud at
// home", "Photo services".
QString rawValue(CloudGuide::Section section);
// The section with exactly this title; none for any other text.
std::optional<CloudGuide::Section> cloudGuideSectionFromRaw(const QString& raw);
// Every section, in the order they are listed.
QList<CloudGuide::Section> allCloudGuideSections();

}  // namespace korvane
