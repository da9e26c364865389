#pragma once
// Shows one file selected in the desktop's file manager. Asks the
// file-manager service ("org.freedesktop.FileManager1" ShowItems) first;
// when no such service answers, opens the folder that holds the item.
// The item itself is never opened (that could run it).
#include <QByteArray>
#include <QString>

namespace korvane::FileManagerReveal {

// Returns whether either way was accepted.
bool show(const QString& path);
// The same for an item named by its exact bytes (a node's pathBytes()), so a
// name that is not valid UTF-8 shows that file and no look-alike.
bool show(const QByteArray& path);

// The "file://" address of a path's exact bytes (each byte outside the
// unreserved set percent-encoded).
QString fileUri(const QByteArray& path);

}  // namespace korvane::FileManagerReveal
