/*
 * Turns the cloud folders the platform layer finds into drives that can be scanned like disks.
 * all() runs a new discovery on each call and fills in the service and name; account(), bin() and
 * aiContext() then work from those two strings alone, without asking a client again.
 */
#include "model/cloud/CloudDrive.h"

#include "model/cloud/CloudGuide.h"
#include "model/insights/CloudFolder.h"
#include "model/scan/PersonalFiles.h"
#include "platform/CloudClients.h"

namespace korvane {

QUrl googleDriveBinUrl()
{
    return cloudAddress(CloudAddress::GoogleDriveBin);
}

QList<CloudDrive> CloudDrive::all()
{
    QList<CloudDrive> drives;
    for (const platform::CloudRoot& r : platform::CloudClients::discoverNow(PersonalFiles::home())) {
        CloudDrive drive;
        drive.id = r.path;
        drive.service = r.service;
        drive.name = CloudFolder::displayName(r);
        drive.root = QUrl::fromLocalFile(r.path);
        drives.append(drive);
    }
    return drives;
}

// For service "Dropbox" and name "Dropbox (work)" the prefix is 9 characters and the name 14, so
// the 4 between them, "work", are returned. Empty brackets give an empty string, not none.
std::optional<QString> CloudDrive::account() const
{
    const QString prefix = service + QStringLiteral(" (");
    if (name.size() > prefix.size() && name.startsWith(prefix) && name.endsWith(QLatin1Char(')')))
        return name.mid(prefix.size(), name.size() - prefix.size() - 1);
    return std::nullopt;
}

std::optional<CloudDrive::Bin> CloudDrive::bin() const
{
    if (service == QLatin1String("Google Drive"))
        return Bin{QStringLiteral("Google Drive's bin"), googleDriveBinUrl()};
    return std::nullopt;
}

QString CloudDrive::aiContext() const
{
    const QString& s = service;
    // Only the service goes into the text; the account in `name` is left out of it.
    return QStringLiteral("IMPORTANT: this scan is NOT the computer's disk. It is the user's ") + s
           + QStringLiteral(" cloud drive, seen through its synced folder. ")
           + QStringLiteral("Sizes are sizes in the cloud; most files are online-only and take no space on the "
                            "computer. The goal is to free ")
           + s + QStringLiteral(" storage. Removing a file here removes it from ") + s
           + QStringLiteral(" and from the user's other devices. ") + QStringLiteral("When you talk about the space, say \"")
           + s + QStringLiteral("\" or \"your cloud storage\", never \"your computer\" or \"your disk\".");
}

}  // namespace korvane
