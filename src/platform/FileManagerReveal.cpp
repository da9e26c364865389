/*
 * Turns a path into a percent-encoded address and asks for it over the session bus, blocking for
 * up to three seconds; an error or a timeout leads on to opening the parent folder. The text
 * overload only encodes the name and hands it to the byte one.
 */
#include "platform/FileManagerReveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFile>
#include <QStringList>
#include <QUrl>

namespace korvane::FileManagerReveal {

QString fileUri(const QByteArray& path)
{
    return QString::fromLatin1("file://" + path.toPercentEncoding("/"));
}

bool show(const QString& path)
{
    return show(QFile::encodeName(path));
}

bool show(const QByteArray& path)
{
    if (path.isEmpty() || !path.startsWith('/'))
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{fileUri(path)} << QString();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    const qsizetype slash = path.lastIndexOf('/');
    // "/a/b.txt" gives "/a"; for "/b.txt" the slash is at 0, so the root stands in for an empty
    // path.
    const QByteArray folder = slash <= 0 ? QByteArray("/") : path.left(slash);
    return QDesktopServices::openUrl(QUrl(fileUri(folder), QUrl::StrictMode));
}

}  // namespace korvane::FileManagerReveal
