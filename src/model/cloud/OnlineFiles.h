#pragma once
// Whether a file's contents live only online, so that reading it would start
// a download. Here that is every file of a connected cloud drive and every
// file on a cloud client's mount (rclone, onedriver, google-drive-ocamlfuse,
// or GNOME's Google Drive and OneDrive through gvfs): such mounts fetch
// contents on demand. This is what CloudFiles' built-in backend answers;
// everyone else asks CloudFiles::isOnlineOnly, which a test can replace.
#include <QByteArray>
#include <QString>

namespace korvane::OnlineFiles {

bool onCloudDrive(const QString& path);
// The mount-table half, over the text of /proc/self/mountinfo.
bool onCloudMount(const QString& path, const QByteArray& mountInfo);

}  // namespace korvane::OnlineFiles
