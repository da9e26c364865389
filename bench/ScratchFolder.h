#pragma once
// Where a benchmark keeps its scratch files: the person's private runtime
// folder ($XDG_RUNTIME_DIR/korvane, else ~/.cache/korvane/run), mode 0700,
// never the shared /tmp and never the person's own settings.
#include <QDir>
#include <QFile>
#include <QString>

namespace korvane::bench {

inline QString privateScratchBase()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QString base = !runtime.isEmpty() ? QFile::decodeName(runtime) + QStringLiteral("/korvane")
                                            : QDir::homePath() + QStringLiteral("/.cache/korvane/run");
    QDir().mkpath(base);
    QFile::setPermissions(base, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return base;
}

}  // namespace korvane::bench
