/*
 * Puts the Admin calls behind the Elevation interface, holding no state of its own. Each call that
 * can fail catches Admin::Failure and rethrows it as ElevationFailure, so callers of the interface
 * meet one error type; log passes straight through.
 */
#include "model/scan/AdminElevation.h"

#include "model/scan/Admin.h"

namespace korvane {

namespace {

// Keeps a dismissed prompt distinct from a failed run; only the failed run carries text.
ElevationFailure translate(const Admin::Failure& failure)
{
    return failure.isCancelled() ? ElevationFailure::cancel() : ElevationFailure::failed(failure.description());
}

}  // namespace

Elevation::TrashOutcome AdminElevation::trash(const QList<Item>& items)
{
    try {
        const Admin::TrashResult result = Admin::trash(items);
        // The sentences in result.reasons are dropped here: the outcome takes just the failed
        // sources and the destinations.
        return {result.failed, result.destinations};
    } catch (const Admin::Failure& failure) {
        throw translate(failure);
    }
}

QStringList AdminElevation::deleteFromTrash(const QList<Item>& items)
{
    try {
        return Admin::deleteFromTrash(items);
    } catch (const Admin::Failure& failure) {
        throw translate(failure);
    }
}

void AdminElevation::runProgram(const QString& program, const QStringList& arguments)
{
    // The runner takes one command line: every word is quoted whole, so no
    // argument is ever read as shell syntax.
    QString command = Admin::quote(program);
    for (const QString& word : arguments)
        command += QLatin1Char(' ') + Admin::quote(word);
    try {
        Admin::run(command);
    } catch (const Admin::Failure& failure) {
        throw translate(failure);
    }
}

void AdminElevation::log(const QStringList& lines)
{
    Admin::log(lines);
}

}  // namespace korvane
