#pragma once
// Where Korvane keeps its things on this desktop. Every answer is computed
// from the environment on each call, so tests that point HOME and XDG_* at a
// temporary folder are honoured.
#include <QString>

namespace korvane::AppPaths {

// The home folder (from HOME, else the system's answer) in its real form:
// every link on the way resolved, by its bytes, without a trailing slash. A
// home reached through a link (a home on another disk) is the folder the
// scan walks, so every place compared with it (refusals, the catalogue,
// rules, guards, tilde paths, the history) is in that same form. HOME is
// re-read on every call so tests can point it elsewhere; its resolution is
// kept while HOME stays the same. This is the one place the home is read:
// nothing else asks HOME, QDir::homePath() or the home standard location
// (a test checks it). A home whose real path is not UTF-8 is not supported:
// it reads with replacement characters, as before.
QString home();
// The real form of any path, as home() is: every link resolved where it
// exists, else the folders above it that exist resolved and the rest kept
// (see platform/RealPath); the cleaned path when even that can't be had.
QString realForm(const QString& path);

// $XDG_CONFIG_HOME/Korvane/Korvane.conf: the user defaults (INI). A file
// there that is not a regular file within kUserDefaultsMaxBytes (a pipe, a
// link, something huge) is moved aside before the path is returned, so
// QSettings never hangs or follows it.
QString userDefaultsFile();
// Settings hold short values and a few JSON records; far below this.
inline constexpr qint64 kUserDefaultsMaxBytes = 8ll * 1024 * 1024;
// The user defaults of another product's domain, for reading only:
// a dotted domain "org.maker.Name" lives at $XDG_CONFIG_HOME/Name/Name.conf,
// a plain "Name" at $XDG_CONFIG_HOME/Name.conf.
QString foreignDefaultsFile(const QString& domain);
// $XDG_DATA_HOME/Korvane, created (with parents) on every call; a failure to
// create it is left to the writer that follows.
QString appSupportDir();
// The same folder's path, without making it: for a caller that keeps a file
// open there and only needs to know whether the folder is still the same.
QString appSupportPath();
// The private per-user temporary folder: $XDG_RUNTIME_DIR/korvane, or
// $XDG_CACHE_HOME/korvane/run without a runtime folder; mode 0700, checked to
// be ours and not a link. Empty when no such folder can be had.
QString privateTempDir();

}  // namespace korvane::AppPaths
