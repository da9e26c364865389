/*
 * Changes an INI file by way of a scratch copy, with one lock held throughout. The stored bytes go
 * into a uniquely named private file, the caller's callback edits that through QSettings, and the
 * result is read back and put in place of the real file. A failed copy, sync or read-back returns
 * before the replacement.
 */
#include "platform/SettingsWriter.h"

#include "platform/AppPaths.h"
#include "platform/CheckedRead.h"
#include "platform/PrivateFiles.h"
#include "platform/ProcessInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QUuid>
#include <mutex>

namespace korvane::platform {

namespace {

// Held while the caller's change runs and not recursive, so a change must not itself call
// changeSettingsFile or changeUserDefaults: it would deadlock.
std::mutex& settingsWriterLock()
{
    static std::mutex lock;
    return lock;
}

// The settings as stored now; a file the checked reader refuses is moved
// aside and counts as empty.
QByteArray currentSettingsBytes(const QString& path)
{
    const CheckedRead read = readCheckedFile(path, AppPaths::kUserDefaultsMaxBytes);
    if (read.ok())
        return read.data;
    // A missing file is simply a first save, with nothing to move.
    if (read.status != CheckedRead::Status::Missing)
        moveAsideUnreadable(path);
    return {};
}

}  // namespace

bool changeSettingsFile(const QString& path, const std::function<void(QSettings&)>& change, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // Taken before the current bytes are read: two changes starting from the same bytes would lose
    // the one saved first.
    std::lock_guard guard(settingsWriterLock());
    const QString folder = AppPaths::privateTempDir();
    if (folder.isEmpty())
        return fail(QStringLiteral("Korvane's private folder could not be made, so the settings were not saved."));
    ScratchFile scratch{folder + QStringLiteral("/korvane-settings-")
                                + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".conf")};
    QString why;
    if (!writeNewPrivateFile(scratch.path, currentSettingsBytes(path), effectiveUserId(), std::nullopt, &why)) {
        scratch.path.clear();
        return fail(why);
    }
    {
        // Only this private copy is ever written by a settings object.
        QSettings edited(scratch.path, QSettings::IniFormat);
        change(edited);
        // Writes now, so that status() covers the write and the read-back below sees the change.
        edited.sync();
        if (edited.status() != QSettings::NoError)
            return fail(QStringLiteral("The settings could not be saved."));
    }
    // Same size limit as for the stored file, so a change that outgrows it fails here instead of
    // being moved aside next time.
    const CheckedRead result = readCheckedFile(scratch.path, AppPaths::kUserDefaultsMaxBytes);
    if (!result.ok())
        return fail(result.error);
    QDir().mkpath(QFileInfo(path).absolutePath());
    return replacePrivateFile(path, result.data, error, 0600);
}

bool changeUserDefaults(const std::function<void(QSettings&)>& change, QString* error)
{
    return changeSettingsFile(AppPaths::userDefaultsFile(), change, error);
}

}  // namespace korvane::platform
