#pragma once
// Facts about the running process that the administrator runs need: its
// accounts, the real location of its executable and the system's message
// for an error number.
#include <QString>
#include <optional>

namespace korvane::platform {

unsigned realUserId();
unsigned effectiveUserId();
bool runningAsAdministrator();  // effective user id 0

// The account that asked the elevation tool for this run (PKEXEC_UID), when
// the process was started through it.
std::optional<unsigned> elevatingUserId();
// The primary group of an account, when the account is known.
std::optional<unsigned> primaryGroupOf(unsigned uid);

// The executable's real path (/proc/self/exe, links resolved); never argv[0],
// which the caller controls. Empty when the system does not say.
QString executablePath();

// The system's message for an error number (strerror).
QString errorText(int errorNumber);

// Tries to open a folder for reading (not following a final link) and closes
// it again. Returns 0 on success, else the error number.
int tryOpenDirectory(const QString& path);

}  // namespace korvane::platform
