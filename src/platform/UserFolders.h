#pragma once
// The person's desktop folders as the desktop names them (XDG user
// directories: Desktop, Documents, Downloads, Music, Pictures, Videos,
// Templates, Public), absolute and cleaned. A folder the desktop has turned
// off (pointed at the home folder itself) is left out. Read once per home
// and configuration folder (a change to user-dirs.dirs shows after a restart).
#include <QStringList>

namespace korvane::platform {

QStringList userFolders();

// One of the desktop's folders by kind, absolute and cleaned; empty when
// the desktop has turned it off (pointed at the home folder itself).
enum class UserFolder { Desktop, Documents, Downloads, Pictures };
QString userFolder(UserFolder kind);

}  // namespace korvane::platform
