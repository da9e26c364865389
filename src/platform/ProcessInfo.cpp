/*
 * Answers questions about the process and its accounts straight from the system, with no state
 * kept between calls. An account, group or executable path that can't be determined comes back
 * empty rather than as 0, which is root's id.
 */
#include "platform/ProcessInfo.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace korvane::platform {

unsigned realUserId()
{
    return unsigned(getuid());
}

unsigned effectiveUserId()
{
    return unsigned(geteuid());
}

bool runningAsAdministrator()
{
    return geteuid() == 0;
}

std::optional<unsigned> elevatingUserId()
{
    const QByteArray text = qgetenv("PKEXEC_UID");
    bool ok = false;
    // An unset or non-numeric variable fails the conversion and gives nothing; "1000" gives 1000.
    const uint uid = text.toUInt(&ok);
    if (!ok)
        return std::nullopt;
    return unsigned(uid);
}

std::optional<unsigned> primaryGroupOf(unsigned uid)
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it has no fixed limit, hence the fallback size.
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // An unknown account can return 0 with found left null, so both are tested.
    if (getpwuid_r(uid_t(uid), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    return unsigned(found->pw_gid);
}

QString executablePath()
{
    // readlink gives the file the kernel actually mapped; a caller cannot
    // point it elsewhere the way it can with argv[0] or a changed PATH.
    char buffer[4096];
    // readlink adds no closing NUL, so the text is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    return QFile::decodeName(QByteArray(buffer, int(n)));
}

QString errorText(int errorNumber)
{
    return QString::fromLocal8Bit(strerror(errorNumber));
}

int tryOpenDirectory(const QString& path)
{
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    close(fd);
    return 0;
}

}  // namespace korvane::platform
