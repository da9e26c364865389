#pragma once
// Shared pieces of the state tests: services with fakes for every outside
// area, a notification fake, and waiting on the event loop for a condition.
#include "ai/AIError.h"
#include "app/RealServices.h"
#include "model/cleanup/Suggestion.h"
#include "model/state/AppState.h"
#include "model/trash/TrashItem.h"
#include "platform/DesktopNotifications.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <memory>
#include <vector>

namespace korvane::test {

class FakeNotifications : public platform::DesktopNotifications {
public:
    struct Posted {
        QString id, title, body, action;
    };
    bool isAllowed() override { return true; }
    void requestPermission() override { ++permissionRequests; }
    void post(const QString& id, const QString& title, const QString& body, const QString& action) override
    {
        posted.push_back({id, title, body, action});
    }
    std::vector<Posted> posted;
    int permissionRequests = 0;
};

struct StateFakes {
    std::shared_ptr<FakeNotifications> notifications = std::make_shared<FakeNotifications>();
    std::shared_ptr<QStringList> steps = std::make_shared<QStringList>();
    std::shared_ptr<QStringList> adminLog = std::make_shared<QStringList>();
};

inline StateServices fakeServices(StateFakes& fakes)
{
    StateServices s = realServices();
    s.listVolumes = [] { return QList<VolumeInfo>(); };
    s.cloudDrives = [] { return QList<CloudDrive>(); };
    s.fullDiskAccess = [] { return true; };
    s.measureUsage = [](const VolumeInfo& v) {
        DiskUsage u;
        u.totalUsed = std::max<int64_t>(0, v.total - v.available);
        u.expected = u.totalUsed;
        return u;
    };
    s.ruleSuggestions = [](FileNode*, const TreeHandle&) { return QList<Suggestion>(); };
    s.effectiveAction = [](const Suggestion& sg) { return sg.action; };
    s.makeBackend = []() -> std::unique_ptr<AIBackend> { throw AIError::notConfigured(QStringLiteral("AI not configured")); };
    s.detectCLIIfNeeded = [] {};
    s.scanTrash = [] { return std::optional<QList<TrashItem>>(QList<TrashItem>()); };
    s.adminScan = [](const QStringList&) {
        AdminScanOutcome o;
        o.failure = QStringLiteral("No administrator here.");
        return o;
    };
    s.notifications = fakes.notifications;
    s.appIsActive = [] { return false; };
    s.arguments = {QStringLiteral("korvane")};
    s.automationOn = false;
    s.noAI = false;
    s.runEvictionLoop = false;
    auto steps = fakes.steps;
    s.onFinishStep = [steps](const char* name) { steps->append(QString::fromLatin1(name)); };
    auto log = fakes.adminLog;
    s.adminLog = [log](const QString& line) { log->append(line); };
    return s;
}

// Runs the event loop until `done` holds; gives up (returning false) after a
// generous limit so a broken case fails instead of hanging.
inline bool waitUntil(const std::function<bool()>& done, int limitMs = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// Handles events for about `ms`, and always for a few passes: on a busy
// machine the time may be gone before the first pass, and events that post
// further events (a queued call whose handler queues the next) need one pass
// each.
inline void spinEvents(int ms)
{
    QElapsedTimer t;
    t.start();
    for (int pass = 0; pass < 5 || t.elapsed() < ms; ++pass) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

}  // namespace korvane::test
