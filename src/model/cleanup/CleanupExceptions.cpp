/*
 * Answers whether a path is in one of two mutex-guarded sets, each filled by swapping in a whole
 * new set, so a reader sees either the old list or the new one.
 */
#include "model/cleanup/CleanupExceptions.h"

#include <mutex>

namespace korvane::CleanupExceptions {

namespace {
struct LockedSet {
    std::mutex lock;
    QSet<QString> paths;
};
LockedSet& mail()
{
    static LockedSet s;
    return s;
}
LockedSet& apps()
{
    static LockedSet s;
    return s;
}
void replace(LockedSet& s, QSet<QString> paths)
{
    std::lock_guard guard(s.lock);
    s.paths.swap(paths);
    // the old set is freed outside the lock when `paths` goes out of scope
}
// Only an exact match counts: with /a/b in the set, /a/b/c is not found.
bool contains(LockedSet& s, const QString& path)
{
    std::lock_guard guard(s.lock);
    return s.paths.contains(path);
}
}  // namespace

void setMailLeftovers(QSet<QString> paths) { replace(mail(), std::move(paths)); }
void setAppFiles(QSet<QString> paths) { replace(apps(), std::move(paths)); }
bool isMailLeftover(const QString& path) { return contains(mail(), path); }
bool isAppFile(const QString& path) { return contains(apps(), path); }

}  // namespace korvane::CleanupExceptions
