#pragma once
// Cloud clients for tests: a fixed list of folders, a file-read stand-in and a
// Nextcloud socket stand-in, all replaceable per test.
#include "platform/CloudClients.h"

#include <functional>

namespace korvane::test {

class FakeCloudClients : public platform::CloudClients {
public:
    QList<platform::CloudRoot> roots;
    std::function<bool(const QString&)> read = [](const QString&) { return true; };
    std::function<std::optional<QByteArray>(const QByteArray&)> nextcloud = [](const QByteArray&) {
        return std::optional<QByteArray>();
    };

    QList<platform::CloudRoot> discover(const QString&) override { return roots; }
    bool readOneByte(const QString& path) override { return read(path); }
    std::optional<QByteArray> askNextcloud(const QByteArray& line, const QByteArray&, int) override
    {
        return nextcloud(line);
    }
};

// Installs `clients` for the lifetime of this object, then puts the old ones back.
class InstalledCloudClients {
public:
    explicit InstalledCloudClients(std::shared_ptr<platform::CloudClients> clients)
        : m_old(platform::CloudClients::install(std::move(clients)))
    {
    }
    ~InstalledCloudClients() { platform::CloudClients::install(m_old); }
    InstalledCloudClients(const InstalledCloudClients&) = delete;
    InstalledCloudClients& operator=(const InstalledCloudClients&) = delete;

private:
    std::shared_ptr<platform::CloudClients> m_old;
};

}  // namespace korvane::test
