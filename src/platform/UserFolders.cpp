#include "platform/UserFolders.h"

#include "platform/AppPaths.h"

#include <QDir>
#include <QStandardPaths>
#include <mutex>

namespace korvane::platform {

namespace {
// The desktop expands $HOME in its folder settings as HOME is written; a home
// reached through a link is compared in its real form everywhere, so the
// folders are too.
QString desktopFolder(QStandardPaths::StandardLocation kind)
{
    const QString p = QStandardPaths::writableLocation(kind);
    return p.isEmpty() ? p : AppPaths::realForm(p);
}

QStringList readUserFolders()
{
    static const QStandardPaths::StandardLocation kinds[] = {
        QStandardPaths::DesktopLocation,  QStandardPaths::DocumentsLocation, QStandardPaths::DownloadLocation,
        QStandardPaths::MusicLocation,    QStandardPaths::PicturesLocation,  QStandardPaths::MoviesLocation,
        QStandardPaths::TemplatesLocation, QStandardPaths::PublicShareLocation};
    const QString home = AppPaths::home();
    QStringList out;
    for (auto kind : kinds) {
        const QString p = desktopFolder(kind);
        if (p.isEmpty() || p == home || p == QLatin1String("/") || out.contains(p))
            continue;
        out.append(p);
    }
    return out;
}
}  // namespace

QStringList userFolders()
{
    // The refusal rules ask on every check, and the desktop's answer means
    // reading user-dirs.dirs: keep it per home and configuration folder.
    static std::mutex lock;
    static QString key;
    static QStringList cached;
    const QString now = AppPaths::home() + QLatin1Char('\n')
        + QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    std::lock_guard guard(lock);
    if (key != now || cached.isEmpty()) {
        cached = readUserFolders();
        key = now;
    }
    return cached;
}

QString userFolder(UserFolder kind)
{
    QStandardPaths::StandardLocation location = QStandardPaths::PicturesLocation;
    switch (kind) {
    case UserFolder::Desktop: location = QStandardPaths::DesktopLocation; break;
    case UserFolder::Documents: location = QStandardPaths::DocumentsLocation; break;
    case UserFolder::Downloads: location = QStandardPaths::DownloadLocation; break;
    case UserFolder::Pictures: location = QStandardPaths::PicturesLocation; break;
    }
    const QString home = AppPaths::home();
    const QString p = desktopFolder(location);
    if (p.isEmpty() || p == home || p == QLatin1String("/"))
        return {};
    return p;
}

}  // namespace korvane::platform
