#include "model/cloud/PlaceholderSizes.h"

#include "platform/CloudClients.h"
#include "platform/NextcloudJournal.h"

#include <QFile>
#include <QFileInfo>
#include <memory>
#include <mutex>
#include <string>

namespace korvane::PlaceholderSizes {

namespace {

struct JournalSizes {
    std::string root;  // the synced folder's real path (bytes)
    JournalReader read;
    QString rootPath;
    std::once_flag loaded;
    platform::PathSizes sizes;
};

// The folder's real path, so it compares with the scanner's (link-free) paths.
QString placeholderRealPath(const QString& path)
{
    const QString real = QFileInfo(path).canonicalFilePath();
    return real.isEmpty() ? path : real;
}

}  // namespace

DiskScanner::SizeOverride forScan(const QString& scanPath, const QList<platform::CloudRoot>& roots,
                                  JournalReader read)
{
    for (const platform::CloudRoot& r : roots) {
        if (!r.placeholders)
            continue;
        const QString root = placeholderRealPath(r.path);
        if (scanPath != root && !scanPath.startsWith(root + QLatin1Char('/')))
            continue;
        auto journal = std::make_shared<JournalSizes>();
        journal->root = QFile::encodeName(root).toStdString();
        journal->rootPath = root;
        journal->read = std::move(read);
        return [journal](std::string_view folder, std::string_view name, int64_t length) -> std::optional<int64_t> {
            // A placeholder is exactly one byte; anything else is a real file.
            if (length != 1 || name.size() <= platform::kNextcloudPlaceholderSuffix.size()
                || !name.ends_with(platform::kNextcloudPlaceholderSuffix))
                return std::nullopt;
            std::call_once(journal->loaded, [&] { journal->sizes = journal->read(journal->rootPath); });
            if (journal->sizes.isEmpty())
                return std::nullopt;
            // The path relative to the synced folder, in a buffer each
            // scanning thread keeps: millions of look-ups allocate nothing.
            thread_local std::string relative;
            relative.clear();
            if (folder.size() > journal->root.size()) {
                // folder = root + "/" + the rest
                relative.append(folder.substr(journal->root.size() + 1));
                relative.push_back('/');
            }
            relative.append(name);
            return journal->sizes.find(relative);
        };
    }
    return {};
}

DiskScanner::SizeOverride forScan(const QString& scanPath)
{
    return forScan(scanPath, platform::CloudClients::lastDiscovery(),
                   [](const QString& root) { return platform::NextcloudJournal::placeholderSizes(root); });
}

}  // namespace korvane::PlaceholderSizes
