#pragma once
#include <QString>

namespace korvane::CloudFolder {

// The provider's display name of a folder in ~/Library/CloudStorage: the part
// before the first "-" (empty pieces dropped), "GoogleDrive" as "Google Drive".
QString friendlyName(const QString& folderName);

}  // namespace korvane::CloudFolder
