#pragma once
// Runs the person's JavaScript add-ons against the scan. The state object
// owns one host and links it back weakly. The add-on runtime comes with the
// add-ons feature: until then the host has no add-ons, starts none and the
// scan event reaches nobody.
#include "model/scan/ScanTree.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace korvane {

class AppState;

struct Addon {
    QString id;
    QString name;
    QString description;
    bool enabled = false;
    bool operator==(const Addon&) const = default;
};

class AddonHost : public QObject {
    Q_OBJECT
public:
    // Makes the host and loads every saved add-on file; starts none.
    explicit AddonHost(QObject* parent = nullptr);

    QPointer<AppState> app;  // weak link back to the state object

    const QList<Addon>& addons() const { return m_addons; }
    // Starts every enabled add-on and the check of live-edited folders.
    void startEnabled();
    // Sends the "scan" event with the new root to every running add-on.
    void scanFinished(FileNode* root, const TreeHandle& tree);
    int colorVersion() const { return m_colorVersion; }

private:
    QList<Addon> m_addons;
    int m_colorVersion = 0;
};

}  // namespace korvane
