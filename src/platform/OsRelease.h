#pragma once
// The distribution this computer runs, from os-release (/etc/os-release,
// else /usr/lib/os-release). Used to name the system disk and to tell the
// AI which Linux it is advising on. Tests inject the file's text.
#include <QByteArray>
#include <QString>
#include <optional>

namespace korvane::platform {

struct OsRelease {
    QString name;        // NAME, e.g. "Debian GNU/Linux"; empty when absent
    QString prettyName;  // PRETTY_NAME, e.g. "Debian GNU/Linux 12 (bookworm)"

    // NAME, else PRETTY_NAME, else "Linux".
    QString shortName() const;
    // PRETTY_NAME, else NAME, else "Linux".
    QString longName() const;
};

// Parses os-release's KEY=value lines (values optionally quoted with
// shell-style backslash escapes); unknown keys and malformed lines are skipped.
OsRelease parseOsRelease(const QByteArray& text);

// The running system's os-release (read once), or the injected text.
OsRelease osRelease();
// Replaces the file's text for tests; std::nullopt goes back to the real file.
void setOsReleaseForTesting(std::optional<QByteArray> text);

}  // namespace korvane::platform
