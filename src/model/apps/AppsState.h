#pragma once
// The apps area's part of the application state: the installed applications
// and the leftovers of removed ones, their loading in the background, and
// uninstalling an app or trashing leftovers through the cleaning run.
//
// Threads: main thread only; the finder runs on the thread pool and its
// result is stored only while the tree it read is still the current one.
#include "model/apps/InstalledApp.h"
#include "model/cleanup/CleanupVocabulary.h"
#include "model/state/FeatureState.h"
#include "model/state/Observable.h"

#include <QList>
#include <QSet>
#include <optional>

namespace korvane {

class RunningApps;
class TrashState;

class AppsState : public FeatureState {
public:
    // Removing an app's leftovers is a clean of the cleaning part.
    AppsState(FeatureContext& context, TrashState& trash);

    StateValue<QList<InstalledApp>> apps{notifier(), "apps"};
    StateValue<QList<AppLeftover>> appLeftovers{notifier(), "appLeftovers"};
    StateValue<QSet<QString>> appLeftoverSelected{notifier(), "appLeftoverSelected"};
    StateValue<bool> appsLoading{notifier(), "appsLoading", false};
    StateValue<bool> appsDidRun{notifier(), "appsDidRun", false};
    StateValue<std::optional<QString>> appsFocus{notifier(), "appsFocus"};
    StateValue<bool> leftoversChecking{notifier(), "leftoversChecking", false};

    // Runs the finder over the current tree; nothing without a tree or while
    // a load runs. A result that comes back after a new scan is dropped.
    void loadApps();
    // Opens the Apps tab singled out on `node` (loads the apps once).
    void showInApps(FileNode* node);
    // Sends the app with the given files to the cleaning run: a Flatpak
    // through Flatpak's own uninstall, an AppImage to the Trash (as the
    // administrator when its folder does not let the person move it), a package's app
    // never (only its files go; the row stays). Nothing when it runs.
    void uninstall(const InstalledApp& app, const QList<AppFile>& files);
    // How an AppImage at these exact bytes leaves: the plain Trash when its
    // own folder lets the person move it (a link goes as itself, whatever
    // it points to), else the administrator's Trash, which refuses places
    // in the home folder with a sentence saying what stops the move.
    static CleanAction appImageAction(const QByteArray& path);
    // Moves every file of the leftovers to the Trash (files a job uses stay).
    void trashLeftovers(const QList<AppLeftover>& leftovers);
    // Whether the app is open now (asked of the running applications).
    bool isRunning(const InstalledApp& app) const;
    static bool isRunning(const InstalledApp& app, const RunningApps& running);
    // Whether the current tree holds the home folder or an app root.
    bool scanCovers() const;

    void reset() override;

private:
    TrashState& m_trash;
    int m_generation = 0;  // raised by reset(): an older load stores nothing
};

}  // namespace korvane
