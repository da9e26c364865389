/*
 * Fills the apps lists from a background search of the scanned tree and turns removal requests
 * into items for the cleaning run. loadApps() hands the search to the thread pool, and its
 * callback publishes the result only if the tree and generation are unchanged. uninstall() and
 * trashLeftovers() take their rows out of the published lists first and call m_trash.clean() last.
 * reset() empties the lists and raises the generation, which is how a search still running loses
 * its right to publish.
 */
#include "model/apps/AppsState.h"

#include "model/apps/AppScan.h"
#include "model/cleanup/CleanupExceptions.h"
#include "model/cleanup/RunningApps.h"
#include "model/state/FeatureContext.h"
#include "model/state/FutureWatch.h"
#include "model/state/StateServices.h"
#include "model/state/TreeEffect.h"
#include "model/trash/TrashState.h"
#include "platform/FileStatus.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace korvane {

AppsState::AppsState(FeatureContext& context, TrashState& trash) : FeatureState(context), m_trash(trash) {}

void AppsState::loadApps()
{
    FileNode* root = context().root();
    const TreeHandle tree = context().tree();
    if (!root || appsLoading())
        return;
    appsLoading.set(true);
    // The search keeps the number it started under: if it starts at 3 and reset() raises the
    // counter to 4, the callback sees 3 != 4 and stores nothing.
    const int generation = m_generation;
    const AppScan::Places places = AppScan::Places::fromEnvironment();
    QPointer<StateNotifier> guard(notifier());
    whenFinished(notifier(), QtConcurrent::run([root, tree, places] { return AppScan::find(root, tree, places); }),
                 [this, guard, root, tree, generation](AppScan::Result result) {
                     // The guard must be tested first, because the other tests read members that
                     // may be gone once the notifier is.
                     if (!guard || generation != m_generation || context().root() != root || context().tree() != tree)
                         return;  // a new scan started: this list belongs to no tree shown
                     // The exemptions go in before the lists, so they are already in place when
                     // the new rows appear.
                     CleanupExceptions::setAppFiles(result.appFiles);
                     apps.set(result.apps);
                     appLeftovers.set(result.leftovers);
                     appsLoading.set(false);
                     appsDidRun.set(true);
                 });
}

void AppsState::showInApps(FileNode* node)
{
    if (!node)
        return;
    appsFocus.set(node->path());
    context().showPanelTab(PanelTab::Apps);
    // A finished search is reused until reset(); if one is still running, loadApps() returns at
    // once.
    if (!appsDidRun())
        loadApps();
}

bool AppsState::isRunning(const InstalledApp& target, const RunningApps& running)
{
    const QString id = target.bundleID.toLower();
    const QString desktop = target.desktopID.toLower();
    for (const RunningApps::App& a : running.apps()) {
        // Only the target's side is lowercased, so a.id has to arrive in lower case to match. The
        // empty checks keep two missing identifiers from counting as the same app.
        if (!a.id.isEmpty() && (a.id == id || (!desktop.isEmpty() && a.id == desktop)))
            return true;
        if (!a.path.isEmpty() && a.path == target.path)
            return true;
    }
    return false;
}

bool AppsState::isRunning(const InstalledApp& target) const
{
    return isRunning(target, RunningApps::now());
}

bool AppsState::scanCovers() const
{
    return AppScan::covers(context().root(), AppScan::Places::fromEnvironment());
}

void AppsState::uninstall(const InstalledApp& target, const QList<AppFile>& files)
{
    if (isRunning(target))
        return;
    QList<TrashState::RunItem> items;
    switch (target.kind) {
    case AppKind::UserFlatpak:
    case AppKind::SystemFlatpak:
        items.append({target.node, CleanAction::FlatpakUninstall});
        break;
    case AppKind::AppImage:
        if (target.node)
            items.append({target.node, appImageAction(target.node->pathBytes())});
        break;
    case AppKind::Package:
        break;  // the package manager removes it; only the files go here
    }
    for (const AppFile& f : files) {
        if (f.node && !context().inUse(f.node->path()))
            items.append({f.node, CleanAction::Trash});
    }
    // A package's row stays because only its files are sent off. Other kinds lose every row with
    // the target's path.
    if (target.kind != AppKind::Package) {
        QList<InstalledApp> list = apps();
        list.erase(std::remove_if(list.begin(), list.end(), [&](const InstalledApp& a) { return a.path == target.path; }),
                   list.end());
        apps.set(list);
    }
    m_trash.clean(items, false);
}

CleanAction AppsState::appImageAction(const QByteArray& path)
{
    // Moving the AppImage (or a link to it: the link itself goes) to the
    // Trash only takes its own folder; what a link points to plays no part.
    return platform::mayMoveEntry(path) ? CleanAction::Trash : CleanAction::AdminTrash;
}

void AppsState::trashLeftovers(const QList<AppLeftover>& leftovers)
{
    if (leftovers.isEmpty())
        return;
    QList<TrashState::RunItem> items;
    QSet<QString> ids;
    for (const AppLeftover& l : leftovers) {
        ids.insert(l.bundleID);
        for (const AppFile& f : l.files) {
            if (f.node && !context().inUse(f.node->path()))
                items.append({f.node, CleanAction::Trash});
        }
    }
    QList<AppLeftover> list = appLeftovers();
    list.erase(std::remove_if(list.begin(), list.end(), [&](const AppLeftover& l) { return ids.contains(l.bundleID); }),
               list.end());
    appLeftovers.set(list);
    // Removed identifiers also leave the selection, so it names no row that is gone; other
    // selected rows stay selected.
    QSet<QString> selected = appLeftoverSelected();
    for (const QString& id : std::as_const(ids))
        selected.remove(id);
    appLeftoverSelected.set(selected);
    m_trash.clean(items, false);
}

void AppsState::reset()
{
    ++m_generation;
    apps.set({});
    appLeftovers.set({});
    appLeftoverSelected.set({});
    appsDidRun.set(false);
    // A dropped result returns before clearing this flag, so without this line loadApps() would
    // refuse to start for the next tree.
    appsLoading.set(false);
    // The exemptions name the last tree's items: a new scan starts without them.
    CleanupExceptions::setAppFiles({});
}

}  // namespace korvane
