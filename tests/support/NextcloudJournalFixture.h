#pragma once
// Writes a Nextcloud sync journal the way the client lays it out (table
// `metadata` with `path` and `filesize` among its columns) for the tests of
// the cloud scan's placeholder sizes.
#include <QByteArray>
#include <QList>
#include <QString>
#include <sqlite3.h>
#include <utility>

namespace korvane::test {

// Makes `file` with one metadata row per (path, size); `wal` leaves it in
// write-ahead-log mode as the client does. False when SQLite refused.
inline bool writeNextcloudJournal(const QString& file, const QList<std::pair<QByteArray, qint64>>& rows,
                                  bool wal = true)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    bool ok = true;
    const auto exec = [&](const char* sql) {
        ok = ok && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    };
    if (wal)
        exec("PRAGMA journal_mode=WAL");
    exec("CREATE TABLE metadata(phash INTEGER(8), pathlen INTEGER, path VARCHAR(4096), inode INTEGER, "
         "modtime INTEGER(8), type INTEGER, md5 VARCHAR(32), fileid VARCHAR(128), filesize BIGINT, "
         "PRIMARY KEY(phash))");
    sqlite3_stmt* insert = nullptr;
    ok = ok
         && sqlite3_prepare_v2(db, "INSERT INTO metadata(phash, pathlen, path, type, filesize) VALUES(?1, ?2, ?3, 4, ?4)",
                               -1, &insert, nullptr)
                == SQLITE_OK;
    qint64 hash = 1;
    for (const auto& [path, size] : rows) {
        if (!ok)
            break;
        sqlite3_bind_int64(insert, 1, hash++);
        sqlite3_bind_int64(insert, 2, path.size());
        sqlite3_bind_text(insert, 3, path.constData(), int(path.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 4, size);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return ok;
}

}  // namespace korvane::test
