#pragma once
// The local half of the safety check: how risky removing one item of the
// tree would be, and why, without any AI. Looks for whole media libraries,
// applications, virtual-machine disks, coding projects and folders full of
// personal photos, videos, documents or music. Pure reads of the tree (at
// most 200,000 nodes per inspection); run it while the tree does not change.
#include "model/cleanup/CleanupVocabulary.h"
#include "model/scan/FileNode.h"

#include <QSet>
#include <QStringList>

namespace korvane {

struct CleanJob;

namespace RiskScan {

struct Finding {
    Risk risk = Risk::Ok;
    QStringList warnings;
};

Finding inspect(const FileNode* node, CleanAction action);
// A danger found for this job must never be softened.
bool isAlwaysDangerous(const CleanJob& job);

const QSet<QString>& photo();
const QSet<QString>& video();
const QSet<QString>& docs();
const QSet<QString>& audio();
const QSet<QString>& vmDisks();
const QSet<QString>& libraries();

}  // namespace RiskScan
}  // namespace korvane
