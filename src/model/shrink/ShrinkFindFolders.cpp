// The folder part of filling the Shrink tab after a scan: the folder search
// runs on the thread pool, and its answer is kept only while the scan it was
// made for is still the current one.
#include "model/cloud/CloudState.h"
#include "model/duplicates/FolderCompressor.h"
#include "model/shrink/ShrinkState.h"
#include "model/state/AppState.h"
#include "model/state/FutureWatch.h"

#include <QDateTime>
#include <QtConcurrent/QtConcurrentRun>

namespace korvane {

void ShrinkState::findShrinkable(FileNode* root)
{
    shrinkChecking.set(true);
    auto end = [this] {
        shrinkChecking.set(false);
        shrinkDidRun.set(true);
    };
    if (!root || app().cloud().cloudDrive()) {
        if (root && app().root() == root)
            compressItems.set({});
        return end();
    }
    const TreeHandle tree = app().tree();
    const double now = double(QDateTime::currentSecsSinceEpoch());
    whenFinished(&app(), QtConcurrent::run([tree, root, now] { return FolderCompressor::candidates(tree, root, now); }),
                 [this, root, end](QList<CompressFolder> found) {
                     if (app().root() == root)
                         compressItems.set(std::move(found));
                     end();
                 });
}

}  // namespace korvane
