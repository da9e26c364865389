#pragma once
// An ejector that records what it was asked and holds each answer until the
// test gives it, and an ejectable USB stick to ask about.
#include "model/scan/VolumeInfo.h"
#include "platform/VolumeEjector.h"

#include <QUrl>

namespace korvane::test {

class FakeEjector : public platform::VolumeEjector {
public:
    QStringList asked;
    QList<Done> pending;
    void eject(const QString& mountPoint, Done done) override
    {
        asked.append(mountPoint);
        pending.append(std::move(done));
    }
};

inline VolumeInfo usbVolume()
{
    VolumeInfo v;
    v.url = QUrl::fromLocalFile(QStringLiteral("/media/ada/USB"));
    v.name = QStringLiteral("USB");
    v.total = 1000;
    v.canEject = true;
    return v;
}

}  // namespace korvane::test
