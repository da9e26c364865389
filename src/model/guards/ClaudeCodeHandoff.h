#pragma once
// Handing a fix Korvane cannot make itself to the Claude Code tool: the
// request goes into "prompt.txt" and a small script into a new private
// folder ("Korvane-fix-" + a UUID, mode 0700, in the private runtime
// folder); the script runs in a terminal, starts the tool in the home folder
// and hands it the request as one argument, read from the file when it runs
// (the request is never part of the script's text).
#include <QString>
#include <optional>

namespace korvane::ClaudeCodeHandoff {

// The script's text for these two paths (each in single quotes, a single
// quote written as '\'').
QString scriptText(const QString& claudePath, const QString& promptFile);
// Writes the folder, the request and the script; the script's path, or the
// failure's sentence in `error`.
std::optional<QString> makeScript(const QString& prompt, const QString& claudePath, QString* error);
// Makes the script and opens it in a terminal; the failure's sentence.
std::optional<QString> open(const QString& prompt, const QString& claudePath);

}  // namespace korvane::ClaudeCodeHandoff
