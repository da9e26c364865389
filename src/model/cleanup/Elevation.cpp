#include "model/cleanup/Elevation.h"

#include <QDebug>
#include <mutex>

namespace korvane {

namespace {
class Unavailable final : public Elevation {
public:
    // Throws even for an empty list.
    TrashOutcome trash(const QList<Item>&) override { throw ElevationFailure::failed(sentence()); }
    QStringList deleteFromTrash(const QList<Item>&) override { throw ElevationFailure::failed(sentence()); }
    void log(const QStringList& lines) override
    {
        // No administrator log exists without the runner; keep the lines
        // visible in the application's own output rather than losing them.
        for (const QString& line : lines)
            qWarning().noquote() << "admin:" << line;
    }

private:
    static QString sentence() { return QStringLiteral("Administrator rights aren't available in this version of Korvane."); }
};

}  // namespace

// A runner that doesn't override this inherits the refusal, as Unavailable does.
void Elevation::runProgram(const QString&, const QStringList&)
{
    throw ElevationFailure::failed(QStringLiteral("Administrator rights aren't available in this version of Korvane."));
}

namespace {
std::mutex g_lock;
// Call this only with g_lock held, since it hands out a reference to the shared pointer itself.
std::shared_ptr<Elevation>& currentRunner()
{
    static std::shared_ptr<Elevation> runner = std::make_shared<Unavailable>();
    return runner;
}
}  // namespace

std::shared_ptr<Elevation> Elevation::current()
{
    std::lock_guard guard(g_lock);
    // Returns a copy, so a caller keeps its runner alive even if install replaces it meanwhile.
    return currentRunner();
}

void Elevation::install(std::shared_ptr<Elevation> runner)
{
    std::lock_guard guard(g_lock);
    currentRunner() = runner ? std::move(runner) : std::make_shared<Unavailable>();
}

}  // namespace korvane
