/*
 * Hands a prompt to the program at claudePath in a terminal window. makeScript() puts the prompt
 * and a small shell script into a new folder, and open() starts that script. The prompt travels in
 * its own file, so its text never has to be quoted for the shell. Both files stay after success,
 * because the terminal may read them after open() has returned.
 */
#include "model/guards/ClaudeCodeHandoff.h"

#include "platform/AppPaths.h"
#include "platform/PrivateFiles.h"
#include "platform/TerminalLauncher.h"

#include <QDir>
#include <QFile>
#include <QUuid>

namespace korvane::ClaudeCodeHandoff {

namespace {
// Inside single quotes the shell treats only the quote itself specially. Each one closes the text,
// adds an escaped quote and opens it again: it's becomes 'it'\''s'.
QString singleQuoted(const QString& path)
{
    QString quoted = path;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

bool writeHandoffFile(const QString& path, const QByteArray& bytes, unsigned mode)
{
    return platform::replacePrivateFile(path, bytes, nullptr, mode);
}
}  // namespace

QString scriptText(const QString& claudePath, const QString& promptFile)
{
    // The double quotes around $(cat …) pass the prompt as one argument, with no word splitting or
    // wildcard expansion; trailing newlines are dropped. exec replaces the shell with the program.
    return QStringLiteral("#!/bin/sh\ncd \"$HOME\"\nclear\nexec ") + singleQuoted(claudePath)
        + QStringLiteral(" \"$(cat ") + singleQuoted(promptFile) + QStringLiteral(")\"\n");
}

// error must point to a string: each failure writes to it untested, and success leaves it alone.
std::optional<QString> makeScript(const QString& prompt, const QString& claudePath, QString* error)
{
    const QString base = AppPaths::privateTempDir();
    if (base.isEmpty()) {
        *error = QStringLiteral("Korvane has no private folder to put the request in.");
        return std::nullopt;
    }
    const QString folder = base + QStringLiteral("/Korvane-fix-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // mkdir fails on an existing name, so a folder is never reused. Access is cut to the owner
    // before the prompt is written into it.
    if (!QDir().mkdir(folder)
        || !QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        *error = QStringLiteral("Korvane couldn't make the folder ") + folder + QLatin1Char('.');
        return std::nullopt;
    }
    const QString promptFile = folder + QStringLiteral("/prompt.txt");
    if (!writeHandoffFile(promptFile, prompt.toUtf8(), 0600)) {
        *error = QStringLiteral("Korvane couldn't write ") + promptFile + QLatin1Char('.');
        return std::nullopt;
    }
    const QString script = folder + QStringLiteral("/fix-with-claude-code.sh");
    // Written after the prompt file it names, and with 0700 instead of 0600 because it has to be
    // executable.
    if (!writeHandoffFile(script, scriptText(claudePath, promptFile).toUtf8(), 0700)) {
        *error = QStringLiteral("Korvane couldn't write ") + script + QLatin1Char('.');
        return std::nullopt;
    }
    return script;
}

std::optional<QString> open(const QString& prompt, const QString& claudePath)
{
    QString error;
    const auto script = makeScript(prompt, claudePath, &error);
    if (!script)
        return error;
    if (!platform::openInTerminal(*script))
        return QStringLiteral("Terminal couldn't be opened. Use \u201CCopy prompt for your AI\u201D instead.");
    return std::nullopt;
}

}  // namespace korvane::ClaudeCodeHandoff
