/*
 * Unmounts the volume at a path through UDisks2 and then ejects or powers off its drive, as a
 * chain of asynchronous D-Bus calls. eject() lists the service's objects, finds the block device
 * by its mount point, unmounts it and then turns to the drive. Each step starts in the reply
 * handler of the one before, and the chain ends with a single call of the caller's callback. The
 * ejector in use is a global shared behind a lock and created when first needed.
 */
#include "platform/UDisksEjector.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QMap>
#include <QMutex>
#include <QVariantMap>

namespace korvane::platform {

namespace {
const QString kUDisksService = QStringLiteral("org.freedesktop.UDisks2");
const QString kRoot = QStringLiteral("/org/freedesktop/UDisks2");
const QString kBlock = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString kFilesystem = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString kDrive = QStringLiteral("org.freedesktop.UDisks2.Drive");

using Interfaces = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, Interfaces>;

// Guards g_installed, which instance() fills and install() replaces. It covers the pointer only
// and isn't held during an eject.
QMutex g_ejectLock;
std::shared_ptr<VolumeEjector> g_installed;

std::optional<VolumeEjector::Failure> failureOf(const QDBusMessage& reply)
{
    // A timeout also arrives as an error message, so this one check covers a service that never
    // answers.
    if (reply.type() != QDBusMessage::ErrorMessage)
        return std::nullopt;
    return UDisksEjector::failureFor(reply.errorName(), reply.errorMessage());
}

// Calls a method asynchronously and hands its reply message to `next`.
void call(const QDBusMessage& msg, std::function<void(const QDBusMessage&)> next)
{
    // Two minutes, in milliseconds. An unmount may first have to flush written data, which can
    // take long on a slow disk.
    QDBusPendingCall pending = QDBusConnection::systemBus().asyncCall(msg, 120 * 1000);
    auto* watcher = new QDBusPendingCallWatcher(pending);
    // The watcher has no parent, so the handler has to free it, and with deleteLater() because the
    // watcher is still emitting its signal at that point.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [next = std::move(next)](QDBusPendingCallWatcher* w) {
                         w->deleteLater();
                         next(w->reply());
                     });
}

// Builds a call carrying the empty options map that Unmount, Eject and PowerOff take as their
// argument. GetManagedObjects takes none, so eject() builds that message itself.
QDBusMessage method(const QString& path, const QString& interface, const QString& name)
{
    QDBusMessage m = QDBusMessage::createMethodCall(kUDisksService, path, interface, name);
    m << QVariantMap();  // options
    return m;
}
}  // namespace

VolumeEjector& VolumeEjector::instance()
{
    QMutexLocker lock(&g_ejectLock);
    // Empty at the start and again after install() was given null; either way the next caller gets
    // a new UDisksEjector.
    if (!g_installed)
        g_installed = std::make_shared<UDisksEjector>();
    return *g_installed;
}

void VolumeEjector::install(std::shared_ptr<VolumeEjector> ejector)
{
    QMutexLocker lock(&g_ejectLock);
    g_installed = std::move(ejector);
}

// Sorts errors by name, since the names are fixed while the messages are free text. Names not
// listed here fall through to the service's own message, or to a general sentence when that is
// blank, so a failure that isn't "busy" comes with text to show.
VolumeEjector::Failure UDisksEjector::failureFor(const QString& errorName, const QString& errorMessage)
{
    if (errorName == QLatin1String("org.freedesktop.UDisks2.Error.DeviceBusy"))
        return {true, QString()};
    if (errorName == QLatin1String("org.freedesktop.UDisks2.Error.NotAuthorized")
        || errorName == QLatin1String("org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain")
        || errorName == QLatin1String("org.freedesktop.UDisks2.Error.NotAuthorizedDismissed"))
        return {false, QStringLiteral("You're not allowed to eject this disk.")};
    if (errorName == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
        || errorName == QLatin1String("org.freedesktop.DBus.Error.NoServer")
        || errorName == QLatin1String("org.freedesktop.DBus.Error.Spawn.ServiceNotFound"))
        return {false, QStringLiteral("Disks can't be ejected here: the disk service (UDisks2) isn't running.")};
    QString text = errorMessage.trimmed();
    if (text.isEmpty())
        text = QStringLiteral("The disk couldn't be ejected.");
    return {false, text};
}

bool UDisksEjector::sameMountPoint(const QByteArray& listed, const QString& mountPoint)
{
    QByteArray bytes = listed;
    // The bytes of "/media/x" plus a NUL are cut to "/media/x" before comparing. The match is
    // exact, so "/media/x/" would not be found.
    while (bytes.endsWith('\0'))
        bytes.chop(1);
    return bytes == mountPoint.toUtf8();
}

void UDisksEjector::eject(const QString& mountPoint, Done done)
{
    qDBusRegisterMetaType<Interfaces>();
    qDBusRegisterMetaType<ManagedObjects>();
    QDBusMessage list = QDBusMessage::createMethodCall(kUDisksService, kRoot, QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                                       QStringLiteral("GetManagedObjects"));
    // The path and the callback are captured by copy because eject() returns before the reply
    // arrives.
    call(list, [mountPoint, done](const QDBusMessage& reply) {
        if (auto failure = failureOf(reply))
            return done(failure);
        ManagedObjects objects;
        if (reply.arguments().isEmpty())
            return done(Failure{false, QStringLiteral("The disk service gave no answer.")});
        reply.arguments().first().value<QDBusArgument>() >> objects;
        // The block device whose file system is mounted at the path.
        QString blockPath;
        QString drivePath;
        for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
            // An object without the Filesystem interface, such as a drive, gives an empty map here
            // and is passed over.
            const QVariantMap fs = it.value().value(kFilesystem);
            if (fs.isEmpty())
                continue;
            QList<QByteArray> points;
            // A list, because one file system can be mounted at several places; a match with one
            // of them is enough.
            fs.value(QStringLiteral("MountPoints")).value<QDBusArgument>() >> points;
            for (const QByteArray& p : points) {
                if (sameMountPoint(p, mountPoint)) {
                    blockPath = it.key().path();
                    // UDisks2 gives "/" here for a block device that belongs to no drive, which is
                    // tested after the unmount.
                    drivePath = it.value().value(kBlock).value(QStringLiteral("Drive")).value<QDBusObjectPath>().path();
                    break;
                }
            }
            if (!blockPath.isEmpty())
                break;
        }
        if (blockPath.isEmpty())
            return done(Failure{false, QStringLiteral("This disk isn't managed by the disk service, so it can't be ejected here.")});
        // The drive's properties come from this first listing and travel into the next handler, so
        // they aren't asked for again. A path that isn't listed gives an empty map, which ends the
        // chain after the unmount.
        const Interfaces drive = objects.value(QDBusObjectPath(drivePath));
        call(method(blockPath, kFilesystem, QStringLiteral("Unmount")), [drive, drivePath, done](const QDBusMessage& r) {
            if (auto failure = failureOf(r))
                return done(failure);
            // Unmounted: that is what the person asked for. Ejecting the
            // medium or powering the drive off is a courtesy; its failure
            // (a drive that cannot do either) is not reported.
            const QVariantMap props = drive.value(kDrive);
            if (drivePath.isEmpty() || drivePath == QLatin1String("/") || props.isEmpty())
                return done(std::nullopt);
            const bool ejectable = props.value(QStringLiteral("Ejectable")).toBool();
            const bool canPowerOff = props.value(QStringLiteral("CanPowerOff")).toBool();
            if (!ejectable && !canPowerOff)
                return done(std::nullopt);
            // Eject wins when the drive offers both. With Ejectable false and CanPowerOff true,
            // PowerOff is called.
            call(method(drivePath, kDrive, ejectable ? QStringLiteral("Eject") : QStringLiteral("PowerOff")),
                 [done](const QDBusMessage&) { done(std::nullopt); });
        });
    });
}

}  // namespace korvane::platform
