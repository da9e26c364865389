// The cloud drives on the start screen (one drive, and five that wrap into
// rows), and the connection guides' popover opened the way the automation
// mode opens it, with the BeeStation guide expanded. The drives are made up;
// nothing of this machine's own cloud folders is read.
#include "Gallery.h"

#include "model/cloud/CloudDrive.h"
#include "model/state/AppState.h"
#include "model/state/InAppNotifications.h"
#include "model/state/StateServices.h"
#include "views/shell/MainWindow.h"
#include "views/style/Popover.h"

#include <QApplication>
#include <QCoreApplication>
#include <QThread>

using namespace korvane;

namespace {

VolumeInfo cloudScreenDisk()
{
    VolumeInfo v;
    v.url = QUrl::fromLocalFile(QStringLiteral("/"));
    v.name = QStringLiteral("Debian");
    v.total = 512'000'000'000;
    v.available = v.importantAvailable = 131'000'000'000;
    v.isRoot = v.isInternal = true;
    return v;
}

CloudDrive cloudScreenDrive(const QString& service, const QString& account, const QString& folder)
{
    const QString path = QStringLiteral("/home/ada/") + folder;
    return CloudDrive{path, service, account.isEmpty() ? service : service + QStringLiteral(" (") + account + QLatin1Char(')'),
                      QUrl::fromLocalFile(path)};
}

QList<CloudDrive> fiveCloudDrives()
{
    return {cloudScreenDrive(QStringLiteral("Google Drive"), QStringLiteral("gdrive"), QStringLiteral("gdrive")),
            cloudScreenDrive(QStringLiteral("Dropbox"), QString(), QStringLiteral("Dropbox")),
            cloudScreenDrive(QStringLiteral("Dropbox"), QStringLiteral("Work"), QStringLiteral("Dropbox (Work)")),
            cloudScreenDrive(QStringLiteral("Nextcloud"), QString(), QStringLiteral("Nextcloud")),
            cloudScreenDrive(QStringLiteral("OneDrive"), QString(), QStringLiteral("OneDrive"))};
}

QWidget* cloudStart(const QList<CloudDrive>& drives)
{
    StateServices s = gallery::quietServices({cloudScreenDisk()});
    s.cloudDrives = [drives] { return drives; };
    auto* app = new AppState(s);  // lives as long as the gallery process
    return new MainWindow(*app);
}

QWidget* makeStartCloudOne(gallery::Shot&)
{
    return cloudStart({fiveCloudDrives().at(1)});
}

QWidget* makeStartCloudFive(gallery::Shot&)
{
    return cloudStart(fiveCloudDrives());
}

// As "cloud-guide Synology BeeStation" does it: the start screen scrolls to
// the row, and 0.6 s later the popover opens with that guide expanded.
QWidget* makeCloudGuide(gallery::Shot& shot)
{
    QWidget* root = cloudStart({fiveCloudDrives().at(0)});
    shot.overlay = [](QImage& image, QWidget* r) {
        InAppNotifications::instance().post(InAppEvent::CloudGuide,
                                            {{QStringLiteral("object"), QStringLiteral("Synology BeeStation")}});
        for (int i = 0; i < 120; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(10);
        }
        image = r->grab().toImage();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* pop = qobject_cast<Popover*>(w); pop && pop->isVisible())
                gallery::paintWindowOnto(image, r, pop);
        }
    };
    return root;
}

}  // namespace

KORVANE_GALLERY_SCREEN("start-cloud-one", makeStartCloudOne);
KORVANE_GALLERY_SCREEN("start-cloud-five", makeStartCloudFive);
KORVANE_GALLERY_SCREEN("cloud-guide", makeCloudGuide);
