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
#include <optional>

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

// One running add-on. The script engine lives in the script module
// (libkorvane_script.so), loaded the first time an add-on starts, so runs
// that never start one never load the engine; make() gives its runtime.
class AddonRuntime {
public:
    // How long one call into the script may run, and how often the watchdog looks.
    static constexpr double kCallLimitSeconds = 10.0;
    static constexpr double kWatchdogSeconds = 0.25;

    // A runtime of the add-on, its thread started and its script not yet
    // run (start() runs it). Throws platform::ModuleMissing when the script
    // module can't be loaded; its what() is the sentence for the person.
    static std::unique_ptr<AddonRuntime> make(const Addon& addon, std::shared_ptr<AddonHostLink> link);

    // Stops (see stop()) without waiting for the thread.
    virtual ~AddonRuntime() = default;
    AddonRuntime(const AddonRuntime&) = delete;
    AddonRuntime& operator=(const AddonRuntime&) = delete;

    virtual const Addon& addon() const = 0;
    virtual QString queueLabel() const = 0;  // "korvane.addon.<id>"

    // Each enqueues its work and returns at once.
    virtual void start() = 0;
    virtual void emitEvent(const QString& name, const QVariant& payload) = 0;
    virtual void render(const QString& tabID) = 0;
    virtual void click(const QString& action, const std::optional<QString>& rerenderTab) = 0;
    virtual void runMenu(const QString& menuID, const QVariantMap& item) = 0;
    using ColorAnswer = QHash<const FileNode*, QString>;
    virtual void colors(const QList<QPair<const FileNode*, QVariantMap>>& items,
                        std::function<void(ColorAnswer)> done) = 0;
    // Whether the script set a colouriser (readable from any thread).
    virtual bool hasColorizer() const = 0;

    // Ends the running call and any command, drops waiting work; the thread
    // then releases the context and ends. Safe to call more than once.
    virtual void stop() = 0;
    // Waits up to `ms` for the thread to end; true when it has.
    virtual bool waitFinished(int ms) = 0;
    // Tells this runtime's posts apart from those of an earlier one of the add-on.
    virtual const void* coreToken() const = 0;

protected:
    AddonRuntime() = default;
};

// The script module's table (korvane_script_entry).
struct AddonScriptTable {
    std::unique_ptr<AddonRuntime> (*make)(const Addon& addon, std::shared_ptr<AddonHostLink> link);
};

// The item object scripts see of a node (path, name, size, isFolder, modified, files).
QVariantMap addonItemObject(const FileNode* node);

}  // namespace korvane
