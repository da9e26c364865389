#pragma once
// The installed applications and the leftovers of removed ones, as the Apps
// tab lists them. The search that fills them belongs to the apps feature.
#include "model/scan/ScanTree.h"

#include <QList>
#include <QString>

namespace korvane {

struct InstalledApp {
    QString name;
    QString bundleID;
    FileNode* node = nullptr;
    QList<FileNode*> data;  // what it keeps in the Library
    TreeHandle tree;
    double lastUsed = 0;
    bool operator==(const InstalledApp& o) const { return node == o.node && name == o.name; }
};

struct AppLeftover {
    QString path;
    QString appName;
    FileNode* node = nullptr;
    TreeHandle tree;
    bool operator==(const AppLeftover& o) const { return path == o.path && node == o.node; }
};

}  // namespace korvane
