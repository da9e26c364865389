#pragma once
// A snapshot of the person's running applications and who owns a cache or
// data folder. Immutable; pass it between threads freely. now() reads the
// system (the person's processes mapped to their desktop entries); tests and
// the automation mode replace that source.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace korvane {

class RunningApps {
public:
    struct App {
        QString id;    // the application's identifier, lower case
        QString name;  // its display name
        QString path;  // an AppImage's file, for one that runs from it
    };

    RunningApps() = default;
    explicit RunningApps(std::vector<App> apps) : m_apps(std::move(apps)) {}

    // A fresh snapshot: the fixed recording entry while the automation mode
    // records, else the installed source (the system's by default).
    static RunningApps now();
    // Replaces the system source (null restores it). For tests.
    static void setSource(std::function<RunningApps()> source);
    // The automation mode's recording setup: now() answers one fixed entry.
    static void setRecording(bool recording);

    const std::vector<App>& apps() const { return m_apps; }
    QStringList names() const;
    // The name of the running application that owns a folder in the
    // person's Library caches, application support or containers.
    std::optional<QString> owner(const QString& path) const;

private:
    std::vector<App> m_apps;
};

}  // namespace korvane
