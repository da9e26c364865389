#include "Gallery.h"

#include "ai/AIError.h"
#include "app/RealServices.h"
#include "model/cloud/CloudDrive.h"
#include "model/cleanup/UserRule.h"
#include "model/scan/VolumeInfo.h"
#include "model/state/StateServices.h"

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

}  // namespace korvane::gallery
