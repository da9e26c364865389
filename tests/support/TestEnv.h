#pragma once
// Every test runs with HOME and the XDG folders pointed at a fresh temporary
// folder (made before the test starts, removed after it ends), so nothing
// touches the real home, settings or Trash. TestMain installs the listener.
#include <QString>

namespace korvane::test {

// The folder this test run keeps everything it makes in (made by TestMain,
// removed when the run ends; a death test's child process uses its parent's).
QString runFolder();
// Removes a folder the tests made, whatever rights and depth its contents have.
void removeTestFolder(const QString& path);
// The current test's fake home folder (exists for the test's duration).
QString home();
// A fresh empty folder inside the current test's temporary area.
QString makeTempDir(const QString& hint = QStringLiteral("dir"));
// Writes `bytes` to `path`, creating parent folders.
void writeFile(const QString& path, const QByteArray& bytes);
// Writes `size` bytes of a repeated pattern to `path`, creating parent folders.
void writeFileOfSize(const QString& path, qint64 size);
// Whether the tests run as root (permission tests must drop privileges then).
bool runningAsRoot();

// The test home's Trash: its base folder with "files" and "info" below it.
struct TrashPaths {
    QString base, files, info;
};
TrashPaths homeTrash();
// The put-back record of the Trash entry `name`.
QString recordFile(const TrashPaths& trash, const QString& name);

}  // namespace korvane::test
