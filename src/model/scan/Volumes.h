#pragma once
// The mounted, browsable volumes with their capacities, the start-up volume
// first. Synchronous; callable from any thread; never fails (a volume whose
// figures cannot be read is left out, an empty list is a valid answer).
#include "model/scan/VolumeInfo.h"

#include <QList>
#include <QString>
#include <optional>

namespace korvane::platform {
struct VolumeFacts;
class VolumeSource;
}

namespace korvane::Volumes {

QList<VolumeInfo> list();

// The rules that turn the system's answers into the list: leave out what is
// not browsable or has no capacity, fill the gaps, decide ejectability, sort.
QList<VolumeInfo> fromFacts(const QList<platform::VolumeFacts>& facts);

// The name a person knows a volume by: "Home" for a separate /home, else
// the file system's label, else the distribution's name for "/" (from
// os-release), else the mount point's last two parts ("/mnt/b/mnt" is
// "b/mnt"; under the desktop's /media/<user>/ only the last part, the name
// the desktop gave the disk).
QString displayName(const QString& mountPoint, const std::optional<QString>& label);

// Replaces the system as the source of list(); null restores it. For tests.
void setSourceForTesting(const platform::VolumeSource* source);

}  // namespace korvane::Volumes
