#pragma once
// The cloud storage clients of this desktop and the folders they keep: rclone
// mounts, GNOME's Google Drive, and the sync folders of Nextcloud, Dropbox,
// OneDrive, pCloud and MEGA. Found from the mount table, the clients' config
// files and the home folder's own entries only: nothing inside a FUSE mount is
// ever examined, since a hung remote would block whoever asked.
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace korvane::platform {

// The ending of a Nextcloud virtual file's name: "<name>.nextcloud".
inline constexpr std::string_view kNextcloudPlaceholderSuffix = ".nextcloud";

struct CloudRoot {
    enum class Client { Rclone, Gnome, Nextcloud, Dropbox, OneDrive, PCloud, Mega };
    Client client = Client::Rclone;
    QString service;  // the service's display name ("Google Drive", "Dropbox", …)
    QString account;  // empty when the client names none
    QString path;     // the folder or mount point, without a trailing "/"
    // Reading a file here fetches it from the remote; nothing is stored here.
    bool fuse = false;
    // Nextcloud virtual files: online-only files are 1-byte "*.nextcloud" placeholders.
    bool placeholders = false;
    bool operator==(const CloudRoot&) const = default;
};

class CloudClients {
public:
    virtual ~CloudClients() = default;
    // The cloud folders of the person whose home folder is `home`: rclone,
    // gvfs, then the folder clients, each in its source's order.
    virtual QList<CloudRoot> discover(const QString& home) = 0;
    // Reads at most one byte of `path` (the read makes a FUSE client fetch
    // it); false when the open or the read failed. Blocks.
    virtual bool readOneByte(const QString& path) = 0;
    // Sends one line to the Nextcloud client's socket and, when `answerPrefix`
    // is not empty, returns its first answer line that starts with it (the
    // socket also carries lines meant for file managers); empty when nothing
    // fits within `waitMs`. None when the client cannot be reached.
    virtual std::optional<QByteArray> askNextcloud(const QByteArray& line, const QByteArray& answerPrefix,
                                                   int waitMs) = 0;

    // The clients every caller uses (the Linux one until a test installs a
    // fake); install(nullptr) puts the Linux one back. Returns the old one.
    static std::shared_ptr<CloudClients> install(std::shared_ptr<CloudClients> clients);
    static std::shared_ptr<CloudClients> current();
    // What the last discover() through current() found (empty before the first).
    static QList<CloudRoot> lastDiscovery();
    // discover() through current(), remembered as the last discovery.
    static QList<CloudRoot> discoverNow(const QString& home);
};

class LinuxCloudClients : public CloudClients {
public:
    // `mountInfo` gives the text of /proc/self/mountinfo (replaceable in tests).
    explicit LinuxCloudClients(std::function<QByteArray()> mountInfo = {});
    QList<CloudRoot> discover(const QString& home) override;
    bool readOneByte(const QString& path) override;
    std::optional<QByteArray> askNextcloud(const QByteArray& line, const QByteArray& answerPrefix,
                                           int waitMs) override;

    // The Nextcloud client's socket: $XDG_RUNTIME_DIR/Nextcloud/socket.
    static QString nextcloudSocket();

private:
    std::function<QByteArray()> m_mountInfo;
};

// rclone's backend type as a display name; empty when it is none of ours.
QString rcloneServiceName(const QString& type, const QString& vendor);

}  // namespace korvane::platform
