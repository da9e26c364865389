#pragma once
// Runs one add-on: its own JavaScript context on its own thread
// ("korvane.addon.<id>") with a FIFO of work items. The host (main thread)
// only enqueues work and returns at once; script values never leave the
// add-on's thread. A script reaches the application only through the `korv`
// object, whose calls hop to the main thread and back, and every call into
// the script is ended when it runs for 10 seconds or when its add-on stops.
#include "model/addons/Addon.h"
#include "model/addons/AddonTypes.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QVariant>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace korvane {

class AddonHost;
class FileNode;

// What the runtimes of one host share with it: the way back to the main
// thread. `host` is read and written on the main thread only; `closed` ends
// every wait for the main thread at once (the host is going away).
struct AddonHostLink {
    AddonHost* host = nullptr;
    std::mutex mutex;
    std::condition_variable cv;
    bool closed = false;
};

class AddonRuntime {
public:
    // How long one call into the script may run, and how often the watchdog looks.
    static constexpr double kCallLimitSeconds = 10.0;
    static constexpr double kWatchdogSeconds = 0.25;

    AddonRuntime(const Addon& addon, std::shared_ptr<AddonHostLink> link);
    // Stops (see stop()) without waiting for the thread.
    ~AddonRuntime();
    AddonRuntime(const AddonRuntime&) = delete;
    AddonRuntime& operator=(const AddonRuntime&) = delete;

    const Addon& addon() const;
    QString queueLabel() const;  // "korvane.addon.<id>"

    // Each enqueues its work and returns at once.
    void start();
    void emitEvent(const QString& name, const QVariant& payload);
    void render(const QString& tabID);
    void click(const QString& action, const std::optional<QString>& rerenderTab);
    void runMenu(const QString& menuID, const QVariantMap& item);
    using ColorAnswer = QHash<const FileNode*, QString>;
    void colors(const QList<QPair<const FileNode*, QVariantMap>>& items, std::function<void(ColorAnswer)> done);
    // Whether the script set a colouriser (readable from any thread).
    bool hasColorizer() const;

    // Ends the running call and any command, drops waiting work; the thread
    // then releases the context and ends. Safe to call more than once.
    void stop();
    // Waits up to `ms` for the thread to end; true when it has.
    bool waitFinished(int ms);
    // Tells this runtime's posts apart from those of an earlier one of the add-on.
    const void* coreToken() const { return m_core.get(); }

    struct Core;

private:
    std::shared_ptr<Core> m_core;
};

// The item object scripts see of a node (path, name, size, isFolder, modified, files).
QVariantMap addonItemObject(const FileNode* node);

}  // namespace korvane
