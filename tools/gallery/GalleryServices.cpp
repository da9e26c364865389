/*
 * Starts from the app's real services and replaces those a picture must not depend on, and
 * separately points the process at a temporary home. Neither function calls the other, so a screen
 * that needs both calls both.
 */
#include "Gallery.h"

#include "ai/AIError.h"
#include "app/RealServices.h"
#include "model/cloud/CloudDrive.h"
#include "model/cleanup/UserRule.h"
#include "model/scan/VolumeInfo.h"
#include "model/state/StateServices.h"

#include <QTemporaryDir>

namespace korvane::gallery {

StateServices quietServices(const QList<VolumeInfo>& volumes)
{
    StateServices services = realServices();
    services.listVolumes = [volumes] { return volumes; };
    services.cloudDrives = [] { return QList<CloudDrive>(); };
    services.fullDiskAccess = [] { return true; };
    services.detectCLIIfNeeded = [] {};
    services.makeBackend = []() -> std::unique_ptr<AIBackend> {
        throw AIError::notConfigured(QStringLiteral("AI not configured"));
    };
    services.loadUserRules = [] { return std::vector<UserRule>(); };
    services.saveUserRules = [](const std::vector<UserRule>&) {};
    services.runEvictionLoop = false;
    services.arguments = {QStringLiteral("korvane")};
    return services;
}

QString throwawayHome()
{
    // The folder object is never deleted, so the folder outlasts every screen; the variables are
    // set once, on the first call. Call this before creating anything that reads those paths.
    static QTemporaryDir* dir = [] {
        auto* d = new QTemporaryDir;
        qputenv("HOME", d->path().toLocal8Bit());
        for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            qputenv(v, (d->path() + QLatin1Char('/') + QLatin1String(v)).toLocal8Bit());
        return d;
    }();
    return dir->path();
}

}  // namespace korvane::gallery
