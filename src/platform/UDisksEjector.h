#pragma once
// The UDisks2 ejector (org.freedesktop.UDisks2 on the system bus).
#include "platform/VolumeEjector.h"

#include <QByteArray>
#include <QString>

namespace korvane::platform {

class UDisksEjector final : public VolumeEjector {
public:
    void eject(const QString& mountPoint, Done done) override;

    // UDisks2 error names → the failure the person sees (pure, tested).
    static Failure failureFor(const QString& errorName, const QString& errorMessage);
    // A mount point as UDisks2 lists it: the path's bytes ending in one NUL.
    static bool sameMountPoint(const QByteArray& listed, const QString& mountPoint);
};

}  // namespace korvane::platform
