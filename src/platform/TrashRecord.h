#pragma once
// Writing the desktop Trash's record of an item ("info/<name>.trashinfo")
// before the item itself is moved in by someone else (the administrator):
// written by the person, so it stays theirs, and created exclusively, which
// claims the Trash name for the item.
#include <QDateTime>
#include <QString>

namespace korvane::platform {

// "<trashBase>/info/<name>.trashinfo".
QString trashRecordFile(const QString& trashBase, const QString& name);

// Makes "files/" and "info/" when missing (a new Trash folder is 0700) and
// writes the record for `name` as a new file, never replacing one. Returns
// false with a sentence in *error.
bool reserveTrashRecord(const QString& trashBase, const QString& name, const QString& originalPath,
                        const QDateTime& deletedAt, QString* error = nullptr);

}  // namespace korvane::platform
