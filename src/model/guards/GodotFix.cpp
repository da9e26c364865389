/*
 * Traces a log path to its Godot project and turns that project's file logging off, with a way
 * back. godotProjectName() cuts the name out of the path and godotProject() looks for a project
 * file bearing it; the result is what the later calls work on. turnOffGodotLogging() writes the
 * backup before it touches the project file. undoGodotLogging() applies switchedOff() to that
 * backup to recognise its own edit, so a change to the text switchedOff() produces makes earlier
 * edits impossible to undo. Both return a sentence on failure and nothing on success.
 */
#include "model/guards/GodotFix.h"

#include "model/scan/PersonalFiles.h"
#include "platform/CheckedRead.h"
#include "platform/FileSwap.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>
#include <cerrno>
#include <cstring>

namespace korvane::AppFix {

namespace {
constexpr qint64 kGodotMaxBytes = 4 * 1024 * 1024;
const QString kBackupSuffix = QStringLiteral(".korvane-backup");

// `error` is written only on failure; callers that treat an unreadable file like a missing one
// leave it out.
std::optional<QString> readGodotText(const QString& path, QString* error = nullptr)
{
    const platform::CheckedRead read = platform::readCheckedFile(path, kGodotMaxBytes);
    if (!read.ok()) {
        if (error)
            *error = read.error;
        return std::nullopt;
    }
    return QString::fromUtf8(read.data);
}

QString godotSaveFailure(const QString& path, const QString& why)
{
    return QStringLiteral("Korvane couldn't save ") + QFileInfo(path).fileName() + QStringLiteral(": ") + why;
}

// Rewrites the person's project file in place: the new text goes to a fresh
// file of ours first, then into the project file's own inode, neither step
// following a link or replacing what a link points at.
std::optional<QString> rewriteGodotText(const QString& path, const QString& text)
{
    const QByteArray target = QFile::encodeName(path);
    const auto state = platform::fileState(target);
    if (!state || !state->regular)
        return godotSaveFailure(path, QStringLiteral("it is not a plain file"));
    // The new text must be complete in the scratch file before the target is opened for writing,
    // so a full disk at this step leaves the project file as it was. The random part keeps the
    // name clear of earlier leftovers.
    const QByteArray scratch = target + ".korvane-new-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    if (!platform::writeNewFileDurably(scratch, text.toUtf8()))
        return godotSaveFailure(path, QString::fromLocal8Bit(std::strerror(errno)));
    const platform::SwapOutcome written = platform::overwriteContents(target, scratch);
    // The scratch file is removed whether or not the overwrite worked, which is why the outcome is
    // tested only afterwards.
    if (const auto made = platform::fileState(scratch))
        platform::unlinkIfSame(scratch, made->id);
    if (!written.ok)
        return godotSaveFailure(path, written.error);
    return std::nullopt;
}
}  // namespace

std::optional<QString> godotProjectName(const QString& logPath)
{
    qsizetype at = -1;
    qsizetype length = 0;
    // The marker that occurs first in the path wins, whichever spelling it has. For
    // "/home/u/.local/share/godot/app_userdata/Maze/logs/a.log" the rest is "Maze/logs/a.log" and
    // the answer "Maze".
    for (const QLatin1String marker : {QLatin1String("/Godot/app_userdata/"), QLatin1String("/godot/app_userdata/")}) {
        const qsizetype i = logPath.indexOf(marker);
        if (i >= 0 && (at < 0 || i < at)) {
            at = i;
            length = marker.size();
        }
    }
    if (at < 0)
        return std::nullopt;
    // Empty parts are skipped, so a doubled slash after the marker does no harm; a path that ends
    // at the marker has no name.
    for (const QString& part : logPath.mid(at + length).split(QLatin1Char('/'))) {
        if (!part.isEmpty())
            return part;
    }
    return std::nullopt;
}

std::optional<GodotProject> godotProject(const QString& logPath, const FileNode* root)
{
    const auto name = godotProjectName(logPath);
    if (!name || !root || PersonalFiles::area(root->path()) == PersonalFiles::Area::Outside)
        return std::nullopt;
    // The closing quote belongs to the search text: without it "Maze" would also match a project
    // called "Maze 2".
    const QString nameLine = QStringLiteral("config/name=\"") + *name + QLatin1Char('"');
    std::optional<GodotProject> found;
    PersonalFiles::walk(root, [&](const FileNode* node, const QString& path) {
        // The callback has no result with which to end the walk, so after a hit this test makes
        // the remaining visits cheap and keeps the first match.
        if (found || node->isDirectory() || node->name() != QLatin1String("project.godot"))
            return;
        if (const auto text = readGodotText(path); text && text->contains(nameLine))
            found = GodotProject{*name, path};
    });
    return found;
}

// Only the ".pc" key is looked at, and a file that cannot be read counts as not switched off.
bool godotLoggingIsOff(const GodotProject& project)
{
    const auto text = readGodotText(project.projectFile);
    return text && text->contains(QLatin1String("file_logging/enable_file_logging.pc=false"));
}

QString switchedOff(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    // The prefix covers the ".pc" key too, whatever its value and wherever it stands, so no older
    // line can contradict the two added below.
    lines.removeIf([](const QString& l) { return l.startsWith(QLatin1String("file_logging/enable_file_logging")); });
    const QStringList keys{QStringLiteral("file_logging/enable_file_logging=false"),
                           QStringLiteral("file_logging/enable_file_logging.pc=false")};
    qsizetype header = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // trimmed() would hide a carriage return, so the raw line is tested as well. A header
        // ending in one is passed over, and a file with no other "[debug]" gets a new section at
        // its end.
        if (lines.at(i).trimmed() == QLatin1String("[debug]") && !lines.at(i).contains(QLatin1Char('\r'))) {
            header = i;
            break;
        }
    }
    if (header >= 0) {
        // Both go in at the same index, so the second insert pushes the first down and the plain
        // key ends above the ".pc" one.
        lines.insert(header + 1, keys.at(1));
        lines.insert(header + 1, keys.at(0));
    } else {
        lines << QString() << QStringLiteral("[debug]") << QString() << keys;
    }
    return lines.join(QLatin1Char('\n'));
}

std::optional<QString> turnOffGodotLogging(const GodotProject& project)
{
    QString error;
    const auto text = readGodotText(project.projectFile, &error);
    if (!text)
        return error;
    const QString backup = project.projectFile + kBackupSuffix;
    // The first switch-off keeps the original; a backup already there (ours
    // from before, or anything else) is never replaced.
    if (!platform::fileState(QFile::encodeName(backup))
        && !platform::writeNewFileDurably(QFile::encodeName(backup), text->toUtf8()))
        return godotSaveFailure(backup, QString::fromLocal8Bit(std::strerror(errno)));
    return rewriteGodotText(project.projectFile, switchedOff(*text));
}

std::optional<QString> undoGodotLogging(const GodotProject& project)
{
    const QString backup = project.projectFile + kBackupSuffix;
    const auto original = readGodotText(backup);
    if (!original)
        return std::nullopt;  // no backup: nothing to put back
    const auto now = readGodotText(project.projectFile);
    // A second switch-off can give a different text. Where the section was appended, the first
    // leaves an empty line between "[debug]" and the keys; the second finds that header and puts
    // the keys right under it, with the empty line after them. A third changes nothing more, so
    // these two forms are enough.
    const QString once = switchedOff(*original);
    if (!now || (*now != once && *now != switchedOff(once)))
        return QStringLiteral(
            "The project settings changed after Korvane turned the log files off, so Korvane didn't undo it. Turn "
            "file logging back on in Godot's Project Settings.");
    // The backup takes the file's place and is used up.
    // The backup takes the file's place and is used up, only while the
    // project file is still the one just read.
    const QByteArray target = QFile::encodeName(project.projectFile);
    const auto state = platform::fileState(target);
    // A project file that has vanished or is no longer plain gets a failed outcome made here, so
    // it shares the message below with a failed swap.
    const platform::SwapOutcome put = state && state->regular
        ? platform::replaceIfSame(QFile::encodeName(backup), target, state->id)
        : platform::SwapOutcome{false, 0, QStringLiteral("it is not a plain file")};
    if (!put.ok)
        return QStringLiteral("Korvane couldn't put the project settings back: ") + put.error;
    return std::nullopt;
}

}  // namespace korvane::AppFix
