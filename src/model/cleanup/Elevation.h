#pragma once
// What the cleaner needs of the administrator runner: moving items to the
// Trash and deleting Trash items with administrator rights (one password
// prompt per call) and appending to the administrator log. The application
// wires the real runner in at start-up; until then (and in builds without
// it) the stand-in below reports that administrator rights are unavailable.
// Tests install a fake. Calls block; run them off the main thread.
#include "platform/NoFollowWalk.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <exception>
#include <memory>

namespace korvane {

// Failure of an administrator operation: the person dismissed the prompt, or
// the operation failed with a sentence.
struct ElevationFailure : std::exception {
    ElevationFailure(bool isCancelled, QString sentence) : cancelled(isCancelled), text(std::move(sentence)) {}
    bool cancelled = false;
    QString text;
    static ElevationFailure cancel() { return {true, {}}; }
    static ElevationFailure failed(QString t) { return {false, std::move(t)}; }
    QString description() const
    {
        return cancelled ? QStringLiteral("You cancelled the password prompt.") : text;
    }
    const char* what() const noexcept override { return "administrator operation failed"; }
};

class Elevation {
public:
    // One item handed to the administrator: its exact path bytes (never a
    // path decoded to text) and the device and inode it had when it was
    // listed. The administrator acts on it only while that name still holds
    // that very entry.
    struct Item {
        QByteArray path;
        platform::ItemIdentity identity;
    };
    struct TrashOutcome {
        QList<QByteArray> failed;                 // items that could not be moved
        QHash<QByteArray, QString> destinations;  // moved item → its place in the Trash
    };
    virtual ~Elevation() = default;
    // Throws ElevationFailure.
    virtual TrashOutcome trash(const QList<Item>& items) = 0;
    // Deletes items lying directly in the person's Trash for good. Returns a
    // sentence for each item left alone (changed since it was listed, or not
    // one the administrator may be handed). Throws ElevationFailure.
    virtual QStringList deleteFromTrash(const QList<Item>& items) = 0;
    // Appends one time-stamped block to the administrator log; never fails.
    virtual void log(const QStringList& lines) = 0;
    // Runs one program with its arguments as the administrator (each word
    // passed as itself, never read as shell syntax). Throws ElevationFailure
    // when the prompt was dismissed or the program failed; the stand-in
    // refuses.
    virtual void runProgram(const QString& program, const QStringList& arguments);

    // The runner in use (the stand-in until one is installed). Thread-safe.
    static std::shared_ptr<Elevation> current();
    static void install(std::shared_ptr<Elevation> runner);  // null restores the stand-in
};

}  // namespace korvane
