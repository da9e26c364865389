/*
 * Reads the os-release text, picks out two keys and caches the result for the life of the process.
 * Text injected by a test takes precedence and is parsed on every call, so it never enters the
 * cache.
 */
#include "platform/OsRelease.h"

#include "platform/CheckedRead.h"

#include <QList>
#include <mutex>

namespace korvane::platform {

namespace {

std::mutex g_osReleaseLock;
std::optional<QByteArray> g_osReleaseText;  // injected by tests

// os-release is a few hundred bytes; anything past this is not one.
constexpr qint64 kOsReleaseCap = 64 * 1024;

// Through the checked reader, which follows no final link: Debian's
// /etc/os-release is a link to /usr/lib/os-release, read in its place.
QByteArray readOsReleaseFile()
{
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        const CheckedRead read = readCheckedFile(QString::fromLatin1(path), kOsReleaseCap);
        if (read.ok())
            return read.data;
    }
    return {};
}

QString osReleaseValue(QByteArray v)
{
    v = v.trimmed();
    // The length check keeps a lone quote character from serving as both opening and closing
    // quote.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        const char quote = v.front();
        QByteArray out;
        // Stops before the closing quote. Inside double quotes a backslash is dropped and the next
        // character kept, so "a\"b" gives a"b; single quotes leave backslashes alone.
        for (qsizetype i = 1; i + 1 < v.size(); ++i) {
            if (quote == '"' && v[i] == '\\' && i + 2 < v.size())
                ++i;
            out += v[i];
        }
        v = out;
    }
    return QString::fromUtf8(v).simplified();
}

}  // namespace

QString OsRelease::shortName() const
{
    return !name.isEmpty() ? name : !prettyName.isEmpty() ? prettyName : QStringLiteral("Linux");
}

QString OsRelease::longName() const
{
    return !prettyName.isEmpty() ? prettyName : !name.isEmpty() ? name : QStringLiteral("Linux");
}

OsRelease parseOsRelease(const QByteArray& text)
{
    OsRelease out;
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        const qsizetype eq = line.indexOf('=');
        // Covers both a line without '=' (-1) and one with an empty key (0).
        if (line.startsWith('#') || eq <= 0)
            continue;
        const QByteArray key = line.left(eq);
        // When a key is repeated, the last line wins.
        if (key == "NAME")
            out.name = osReleaseValue(line.mid(eq + 1));
        else if (key == "PRETTY_NAME")
            out.prettyName = osReleaseValue(line.mid(eq + 1));
    }
    return out;
}

OsRelease osRelease()
{
    {
        std::lock_guard guard(g_osReleaseLock);
        if (g_osReleaseText)
            return parseOsRelease(*g_osReleaseText);
    }
    // Initialised once, even with several threads calling, at the first call that finds no
    // injected text.
    static const OsRelease real = parseOsRelease(readOsReleaseFile());
    return real;
}

void setOsReleaseForTesting(std::optional<QByteArray> text)
{
    std::lock_guard guard(g_osReleaseLock);
    g_osReleaseText = std::move(text);
}

}  // namespace korvane::platform
