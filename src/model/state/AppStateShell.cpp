// The eject of a volume from the start screen (the folder choice that sits
// beside it on screen is a view: views/shell/FolderPicker).
#include "model/scan/Fmt.h"
#include "model/scan/RunningApp.h"
#include "model/state/AppState.h"
#include "platform/VolumeEjector.h"

#include <QPointer>

namespace korvane {

void AppState::eject(const VolumeInfo& volume)
{
    if (!volume.canEject || ejecting().contains(volume.url))
        return;
    const QString path = volume.path();
    // The closing slash makes the match stop at a whole folder name: for /media/usb, a program
    // under /media/usb2 does not count as running from the volume.
    const QString prefix = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    if (RunningApp::realPath().startsWith(prefix))
        return;
    // The url stays in the set until the callback removes it, so a second call for the same volume
    // returns at the check above.
    ejecting.update([&](QSet<QUrl>& s) { s.insert(volume.url); });
    // The callback can outlive this object, so it holds a guarded pointer and its own copies of
    // the url and name.
    QPointer<AppState> self(this);
    const QUrl url = volume.url;
    const QString name = volume.name;
    platform::VolumeEjector::instance().eject(
        path, [self, url, name](std::optional<platform::VolumeEjector::Failure> failure) {
            if (!self)
                return;
            self->ejecting.update([&](QSet<QUrl>& s) { s.remove(url); });
            // Success also clears an error left by an earlier eject, even of another volume.
            if (!failure)
                self->ejectError.set(std::nullopt);
            else if (failure->busy)
                self->ejectError.set(QStringLiteral("\u201C") + name
                                     + QStringLiteral("\u201D is still in use. Close the apps or files that are using "
                                                      "it, then try again."));
            else
                self->ejectError.set(failure->message);
            self->refreshVolumes();
        });
}

}  // namespace korvane
