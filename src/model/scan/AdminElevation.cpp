#include "model/scan/AdminElevation.h"

#include "model/scan/Admin.h"

namespace korvane {

namespace {

ElevationFailure translate(const Admin::Failure& failure)
{
    return failure.isCancelled() ? ElevationFailure::cancel() : ElevationFailure::failed(failure.description());
}

}  // namespace

Elevation::TrashOutcome AdminElevation::trash(const QStringList& paths)
{
    try {
        const Admin::TrashResult result = Admin::trash(paths);
        return {result.failed, result.destinations};
    } catch (const Admin::Failure& failure) {
        throw translate(failure);
    }
}

void AdminElevation::deleteFromTrash(const QStringList& paths)
{
    try {
        Admin::deleteFromTrash(paths);
    } catch (const Admin::Failure& failure) {
        throw translate(failure);
    }
}

void AdminElevation::log(const QStringList& lines)
{
    Admin::log(lines);
}

}  // namespace korvane
