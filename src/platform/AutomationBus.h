#pragma once
// The automation mode's command channel on the session bus. Only a run with
// "--test-window" opens it: it owns "org.korvane.Korvane.Automation" and
// serves "/org/korvane/Korvane/Automation" with the interface
// "com.korvane.test", methods do(s) and snapshot(s). A call from another
// account is refused (AccessDenied) and a call without exactly one string
// (InvalidArgs); both run nothing. Otherwise the handler runs on the main
// thread and an empty reply follows, so a driver may wait for the command's
// immediate part. Main thread.
#include <QDBusConnection>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace korvane::platform {

class AutomationBusObject;

class AutomationBus {
public:
    static constexpr const char* kService = "org.korvane.Korvane.Automation";
    static constexpr const char* kPath = "/org/korvane/Korvane/Automation";
    static constexpr const char* kInterface = "com.korvane.test";

    using Handler = std::function<void(const QString& text)>;
    // The account of a bus client (its unique name); nullopt when unknown.
    using UidLookup = std::function<std::optional<unsigned>(const QString& sender)>;

    AutomationBus(const QDBusConnection& bus, Handler onDo, Handler onSnapshot);
    ~AutomationBus();
    AutomationBus(const AutomationBus&) = delete;
    AutomationBus& operator=(const AutomationBus&) = delete;

    // Serves the object and takes the name. False with a sentence in *error
    // when there is no bus or the name is taken; then nothing is served.
    bool open(QString* error = nullptr);
    bool isOpen() const { return m_open; }

    // Tests put another account's answer here; by default the bus daemon is
    // asked (once per unique name).
    void setUidLookup(UidLookup lookup);
    void setOwnUid(unsigned uid) { m_ownUid = uid; }

private:
    friend class AutomationBusObject;
    bool callerAllowed(const QString& sender);

    QDBusConnection m_bus;
    Handler m_onDo;
    Handler m_onSnapshot;
    UidLookup m_lookup;
    unsigned m_ownUid;
    QHash<QString, std::optional<unsigned>> m_uids;
    std::unique_ptr<AutomationBusObject> m_object;
    bool m_open = false;
};

}  // namespace korvane::platform
