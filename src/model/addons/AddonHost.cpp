#include "model/addons/AddonHost.h"

namespace korvane {

AddonHost::AddonHost(QObject* parent) : QObject(parent) {}

void AddonHost::startEnabled() {}

void AddonHost::scanFinished(FileNode*, const TreeHandle&) {}

}  // namespace korvane
