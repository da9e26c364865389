#pragma once
// The automation mode's files: each written whole (the private-file writer), never through
// a link at the final name, never half-written. State files lie in the
// private temporary folder as "korvane-" + topic + ".txt".
#include <QByteArray>
#include <QString>

#include <functional>

namespace korvane::automation {

// <private temporary folder>/korvane-<topic>.txt; empty without that folder.
QString stateFilePath(const QString& topic);
// Writes `text` (UTF-8) as the topic's state file; false when it could not
// (the callers ignore it: a dump that fails leaves the command's effects).
bool writeStateFile(const QString& topic, const QString& text);
// Writes `data` at an absolute path, replacing what is there; false for a
// relative path, a link at that name, or a failed write.
bool writeWhole(const QString& absolutePath, const QByteArray& data);
// Appends `line` and a line feed (UTF-8) to the topic's file, making it with
// mode 0600 when missing; never through a link at its name. False when it
// could not (the callers ignore it).
bool appendStateLine(const QString& topic, const QString& line);
// Where the online photo page's call log goes ("korvane-gphotos-rpclog.txt"):
// an appender in the automation mode ("--test-window"), nothing otherwise,
// so a normal run keeps no such log.
std::function<void(const QString& line)> pageCallLog();

}  // namespace korvane::automation
