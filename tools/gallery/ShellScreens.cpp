// The main window on the start screen (this machine's kind of disks, made
// up) and on the scanning screen part-way through a scan; the "Add-ons" and
// "Google Photos" windows while their features are not there.
#include "Gallery.h"

#include "app/RealServices.h"
#include "model/guards/CheckupSummary.h"
#include "model/scan/Fmt.h"
#include "model/scan/Volumes.h"
#include "model/state/AppState.h"
#include "views/shell/MainWindow.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace korvane;

namespace {

VolumeInfo volume(const QString& path, const QString& name, double totalGB, double freeGB, bool root, bool eject,
                  bool image = false)
{
    VolumeInfo v;
    v.url = QUrl::fromLocalFile(path);
    v.name = name;
    v.total = int64_t(totalGB * 1e9);
    v.available = v.importantAvailable = int64_t(freeGB * 1e9);
    v.isRoot = root;
    v.isInternal = root;
    v.canEject = eject;
    v.isDiskImage = image;
    v.isReadOnly = image;
    return v;
}

AppState* fakeState(QList<VolumeInfo> volumes, bool access = true)
{
    StateServices s = realServices();
    s.listVolumes = [volumes] { return volumes; };
    s.fullDiskAccess = [access] { return access; };
    s.runEvictionLoop = false;
    s.arguments = {QStringLiteral("korvane")};
    return new AppState(s);  // lives as long as the gallery process
}

QWidget* makeStart(gallery::Shot&)
{
    AppState* app = fakeState({
        volume(QStringLiteral("/"), QStringLiteral("Debian"), 512, 131, true, false),
        volume(QStringLiteral("/media/ada/Backup"), QStringLiteral("Backup"), 2000, 310, false, true),
        volume(QStringLiteral("/media/ada/Photos 2024"), QStringLiteral("Photos 2024"), 256, 14, false, true),
        volume(QStringLiteral("/media/ada/Installer"), QStringLiteral("Installer"), 4.7, 0, false, true, true),
    });
    return new MainWindow(*app);
}

// The disks as this system names them: the system disk by the distribution
// (from os-release), a separate /home as "Home", drives by label or folder.
QWidget* makeStartLinux(gallery::Shot&)
{
    const auto named = [](const char* mount, std::optional<QString> label = std::nullopt) {
        return Volumes::displayName(QString::fromUtf8(mount), label);
    };
    AppState* app = fakeState({
        volume(QStringLiteral("/"), named("/"), 128, 41, true, false),
        volume(QStringLiteral("/home"), named("/home", QStringLiteral("home-part")), 900, 212, false, false),
        volume(QStringLiteral("/media/ada/USB STICK"), named("/media/ada/USB STICK"), 64, 22, false, true),
        volume(QStringLiteral("/run/media/ada/4C2A-1F0B"), named("/run/media/ada/4C2A-1F0B", QStringLiteral("Backup")),
               2000, 310, false, true),
        volume(QStringLiteral("/mnt/iso"), named("/mnt/iso", QStringLiteral("Debian 12.5.0 amd64 1")), 0.7, 0, false,
               true, true),
    });
    return new MainWindow(*app);
}

// Two disks mounted by hand at places with one last name ("mnt"), told
// apart by the part before it, beside one mounted where the home folder is
// (its card says it holds the home folder).
QWidget* makeStartMounts(gallery::Shot&)
{
    const auto named = [](const QString& mount) { return Volumes::displayName(mount, std::nullopt); };
    const QString homeParent = Fmt::home().section(QLatin1Char('/'), 0, -2);
    const QString homeDisk = homeParent.isEmpty() ? QStringLiteral("/home") : homeParent;
    AppState* app = fakeState({
        volume(QStringLiteral("/"), named(QStringLiteral("/")), 128, 41, true, false),
        volume(homeDisk, named(homeDisk), 900, 212, false, false),
        volume(QStringLiteral("/mnt/a/mnt"), named(QStringLiteral("/mnt/a/mnt")), 2000, 310, false, true),
        volume(QStringLiteral("/mnt/b/mnt"), named(QStringLiteral("/mnt/b/mnt")), 1000, 620, false, true),
    });
    return new MainWindow(*app);
}

QWidget* makeStartOneDisk(gallery::Shot&)
{
    AppState* app = fakeState({volume(QStringLiteral("/"), QStringLiteral("Debian"), 512, 131, true, false)});
    return new MainWindow(*app);
}

// First run without access, after a check-up that found a lot: the setup
// and result cards above the disks. The settings and the summary file live
// in a folder of this run only, never the person's own.
QWidget* makeStartSetup(gallery::Shot&)
{
    static QTemporaryDir folder;
    qputenv("XDG_DATA_HOME", (folder.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (folder.path() + QStringLiteral("/config")).toUtf8());
    QFile summary(Checkup::summaryPath());
    if (summary.open(QIODevice::WriteOnly)) {
        const QString date = QDateTime::currentDateTimeUtc().addDays(-2).toString(Qt::ISODate);
        summary.write(QStringLiteral(R"({"date":"%1","freeable":6400000000,"available":131000000000,)"
                                     R"("total":512000000000,"top":["Old Downloads","Browser caches","Trash"]})")
                          .arg(date)
                          .toUtf8());
    }
    summary.close();
    AppState* app = fakeState({volume(QStringLiteral("/"), QStringLiteral("Debian"), 512, 131, true, false),
                               volume(QStringLiteral("/media/ada/Backup"), QStringLiteral("Backup"), 2000, 310,
                                      false, true)},
                              false);
    return new MainWindow(*app);
}

QWidget* makeScanning(gallery::Shot&)
{
    AppState* app = fakeState({volume(QStringLiteral("/"), QStringLiteral("Debian"), 512, 131, true, false)});
    auto* window = new MainWindow(*app);
    app->scanTitle.set(QStringLiteral("Home"));
    app->scanFiles.set(128402);
    app->scanBytes.set(int64_t(48.2e9));
    app->scanExpected.set(int64_t(80e9));
    app->scanCurrent.set(Fmt::home() + QStringLiteral("/Pictures/2024/Summer trip/raw"));
    app->scanStarted.set(QDateTime::currentDateTime().addSecs(-75));
    app->phase.set(Phase::Scanning);
    return window;
}

QWidget* makeWrapUp(gallery::Shot&)
{
    AppState* app = fakeState({volume(QStringLiteral("/"), QStringLiteral("Debian"), 512, 131, true, false)});
    auto* window = new MainWindow(*app);
    app->scanTitle.set(QStringLiteral("Debian"));
    app->scanFiles.set(1204331);
    app->scanBytes.set(int64_t(381e9));
    app->scanCurrent.set(QStringLiteral("/usr/share/doc"));
    app->scanStarted.set(QDateTime::currentDateTime().addSecs(-185));
    app->scanWrapUp.set(true);
    app->phase.set(Phase::Scanning);
    return window;
}

}  // namespace

KORVANE_GALLERY_SCREEN("start", makeStart);
KORVANE_GALLERY_SCREEN("start-linux", makeStartLinux);
KORVANE_GALLERY_SCREEN("start-one-disk", makeStartOneDisk);
KORVANE_GALLERY_SCREEN("start-mounts", makeStartMounts);
KORVANE_GALLERY_SCREEN("start-setup", makeStartSetup);
KORVANE_GALLERY_SCREEN("scanning", makeScanning);
KORVANE_GALLERY_SCREEN("scanning-wrapup", makeWrapUp);
