#include "platform/UserFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace korvane::platform {

QStringList userFolders()
{
    // QStandardPaths reads user-dirs.dirs under XDG_CONFIG_HOME on every call,
    // so a changed home (tests) is picked up.
    static const QStandardPaths::StandardLocation kinds[] = {
        QStandardPaths::DesktopLocation,  QStandardPaths::DocumentsLocation, QStandardPaths::DownloadLocation,
        QStandardPaths::MusicLocation,    QStandardPaths::PicturesLocation,  QStandardPaths::MoviesLocation,
        QStandardPaths::TemplatesLocation, QStandardPaths::PublicShareLocation};
    const QString home = QDir::cleanPath(QString::fromLocal8Bit(qgetenv("HOME")));
    QStringList out;
    for (auto kind : kinds) {
        const QString p = QDir::cleanPath(QStandardPaths::writableLocation(kind));
        if (p.isEmpty() || p == home || p == QLatin1String("/") || out.contains(p))
            continue;
        out.append(p);
    }
    return out;
}

}  // namespace korvane::platform
