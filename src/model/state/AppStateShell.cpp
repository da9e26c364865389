// Minimal versions of the folder choice, the way back to the disks and the
// eject, used by the start and scanning screens until the navigation area
// brings its own (replace these then; the names and behaviour are the same).
#include "model/scan/Fmt.h"
#include "model/scan/RunningApp.h"
#include "model/state/AppState.h"
#include "platform/VolumeEjector.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>

namespace korvane {

void AppState::pickFolder()
{
    QFileDialog dialog(QApplication::activeWindow(), QStringLiteral("Choose a folder to analyze"), Fmt::home());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Scan"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.size() == 1 && QFileInfo(chosen.first()).isDir())
        scanFolder(chosen.first());
}

void AppState::eject(const VolumeInfo& volume)
{
    if (!volume.canEject || ejecting().contains(volume.url))
        return;
    const QString path = volume.path();
    const QString prefix = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    if (RunningApp::realPath().startsWith(prefix))
        return;
    ejecting.update([&](QSet<QUrl>& s) { s.insert(volume.url); });
    QPointer<AppState> self(this);
    const QUrl url = volume.url;
    const QString name = volume.name;
    platform::VolumeEjector::instance().eject(
        path, [self, url, name](std::optional<platform::VolumeEjector::Failure> failure) {
            if (!self)
                return;
            self->ejecting.update([&](QSet<QUrl>& s) { s.remove(url); });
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
