/*
 * Matches a path against the folders where rclone, pCloud and Dropbox keep their own data, and
 * words a warning for a match. provider() builds the folder list anew on each call, so it follows
 * the current environment and the last discovery of cloud clients; context() only wraps its answer
 * in text.
 */
#include "model/cloud/CloudSync.h"

#include "model/scan/PersonalFiles.h"
#include "platform/CloudClients.h"

#include <QList>
#include <QPair>

namespace korvane::CloudSync {

std::optional<QString> provider(const QString& path)
{
    const QString home = PersonalFiles::home();
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    // Unset and empty both fall back to ~/.cache.
    if (cache.isEmpty())
        cache = home + QStringLiteral("/.cache");
    QList<QPair<QString, QString>> folders = {{cache + QStringLiteral("/rclone/vfs"), QStringLiteral("rclone")},
                                              {cache + QStringLiteral("/rclone/vfsMeta"), QStringLiteral("rclone")},
                                              {home + QStringLiteral("/.pcloud"), QStringLiteral("pCloud")}};
    for (const platform::CloudRoot& r : platform::CloudClients::lastDiscovery()) {
        if (r.client == platform::CloudRoot::Client::Dropbox)
            folders.append({r.path + QStringLiteral("/.dropbox.cache"), QStringLiteral("Dropbox")});
    }
    for (const auto& [folder, owner] : folders) {
        // The added slash keeps a sibling such as ~/.pcloudy/x from matching ~/.pcloud, and the
        // size test rejects the bare folder with a trailing slash. ~/.pcloud/x matches.
        if (path.startsWith(folder + QLatin1Char('/')) && path.size() > folder.size() + 1)
            return owner;
    }
    return std::nullopt;
}

std::optional<QString> context(const QString& path)
{
    const auto p = provider(path);
    if (!p)
        return std::nullopt;
    return QStringLiteral("This is ") + *p
           + QStringLiteral("'s own sync data: the copies of cloud files it keeps on this computer. Only ") + *p
           + QStringLiteral(" can free it safely ")
           + QStringLiteral("(from its own app or settings; the files stay in the cloud). Never delete this folder "
                            "itself.");
}

}  // namespace korvane::CloudSync
