// Reading Nextcloud's sync journal with SQLite; the light
// platform/NextcloudJournal.cpp forwards here.
#include "platform/journal/Journal.h"

#include "platform/CheckedRead.h"
#include "platform/CloudClients.h"
#include "platform/DirReader.h"

#include <QFile>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace korvane::platform::journal {

namespace {

bool journalName(const QByteArray& name)
{
    return name.endsWith(".db") && (name.startsWith(".sync_") || name.startsWith("._sync_"));
}

// The journal files at the top of the open folder `dirFd`, the most recently
// written first (a folder set up twice may hold an old one beside the current).
std::vector<QByteArray> journalNames(int dirFd)
{
    std::vector<std::pair<int64_t, QByteArray>> found;
    const int listFd = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        return {};
    }
    while (dirent* e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (!journalName(name))
            continue;
        struct stat st {};
        if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        found.emplace_back(int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec, name);
    }
    ::closedir(dir);
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    std::vector<QByteArray> names;
    for (auto& f : found)
        names.push_back(std::move(f.second));
    return names;
}

}  // namespace

PathSizes placeholderSizesIn(QByteArray image)
{
    PathSizes sizes;
    // A database file starts with a 100-byte header.
    if (image.size() < 100 || !image.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return sizes;
    image.detach();  // our own bytes: SQLite reads them in place
    // The client keeps its journal in write-ahead-log mode (header bytes 18
    // and 19 are 2); an image in memory has no log beside it, so it is read
    // as a plain database. What is still only in the client's log is not seen
    // until the client writes it back, which it does as it syncs.
    if (image[18] == 2 && image[19] == 2) {
        image[18] = 1;
        image[19] = 1;
    }
    sqlite3* db = nullptr;
    // This thread alone uses the connection: no lock around every call.
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        return sizes;
    }
    // The file is another program's data: nothing in its schema runs with
    // more than plain reading.
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    const int rc = sqlite3_deserialize(db, "main", reinterpret_cast<unsigned char*>(image.data()), image.size(),
                                       image.size(), SQLITE_DESERIALIZE_READONLY);
    sqlite3_stmt* stmt = nullptr;
    // Sized once up front: growing a table of millions of rows step by step
    // places every path again several times.
    if (rc == SQLITE_OK && sqlite3_prepare_v2(db, "SELECT count(*) FROM metadata", -1, &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        sizes.reserve(size_t(std::clamp<int64_t>(sqlite3_column_int64(stmt, 0), 0, 50'000'000)));
    sqlite3_finalize(stmt);
    stmt = nullptr;
    if (rc == SQLITE_OK
        && sqlite3_prepare_v2(db, "SELECT path, filesize FROM metadata", -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            if (!text || sqlite3_column_type(stmt, 1) != SQLITE_INTEGER)
                continue;
            const std::string_view path(text, size_t(sqlite3_column_bytes(stmt, 0)));
            const int64_t size = sqlite3_column_int64(stmt, 1);
            // The first row of a path wins.
            if (size >= 0 && path.ends_with(kNextcloudPlaceholderSuffix))
                sizes.insert(path, size);
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return sizes;
}

PathSizes placeholderSizes(const QString& syncRoot)
{
    PathSizes sizes;
    const int dirFd = openDirectory(QFile::encodeName(syncRoot).toStdString());
    if (dirFd < 0)
        return sizes;
    for (const QByteArray& name : journalNames(dirFd)) {
        CheckedRead read = readCheckedFileAt(dirFd, name, NextcloudJournal::kMaxBytes);
        if (!read.ok())
            continue;
        PathSizes found = placeholderSizesIn(std::move(read.data));
        // Usually the folder has one journal: take its table as it is.
        if (sizes.isEmpty()) {
            sizes = std::move(found);
            continue;
        }
        // An older journal only fills in what the newer ones lack.
        sizes.reserve(sizes.size() + found.size());
        found.forEach([&](std::string_view path, int64_t size) { sizes.insert(path, size); });
    }
    closeDirectory(dirFd);
    return sizes;
}

}  // namespace korvane::platform::journal
