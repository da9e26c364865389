#pragma once
// Unmounting and ejecting a mounted volume. The real one asks UDisks2 over
// the system bus: unmount the file system mounted at the path, then eject
// the drive's medium or power the drive off where it can. Tests install a
// fake. Main thread; the answer arrives later through the callback.
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace korvane::platform {

class VolumeEjector {
public:
    // Why an eject failed. Busy: something still uses the volume.
    struct Failure {
        bool busy = false;
        QString message;  // a sentence for the person (for other failures)
    };
    using Done = std::function<void(std::optional<Failure>)>;

    virtual ~VolumeEjector() = default;
    // `done` runs once on the main thread: nothing on success.
    virtual void eject(const QString& mountPoint, Done done) = 0;

    // The ejector in use (UDisks2 unless a test installed another).
    static VolumeEjector& instance();
    static void install(std::shared_ptr<VolumeEjector> ejector);  // null restores UDisks2
};

}  // namespace korvane::platform
