/*
 * Runs a modal directory dialog and, once it is accepted, hands the single chosen path to
 * AppState::scanFolder().
 */
#include "views/shell/FolderPicker.h"

#include "model/scan/Fmt.h"
#include "model/state/AppState.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

namespace korvane {

void pickFolder(AppState& state, QWidget* parent)
{
    QFileDialog dialog(parent ? parent : QApplication::activeWindow(), QStringLiteral("Choose a folder to analyze"),
                       Fmt::home());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Scan"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QStringList chosen = dialog.selectedFiles();
    // The folder can vanish while the dialog is open, and a typed path may name something else;
    // then isDir() is false and no scan starts.
    if (chosen.size() == 1 && QFileInfo(chosen.first()).isDir())
        state.scanFolder(chosen.first());
}

}  // namespace korvane
