#pragma once
// Everything that needs administrator rights, each call behind one password
// prompt: running a shell command, moving items into and out of the person's
// Trash, deleting Trash items for good, the privileged scan of folders the
// ordinary scan could not open (both its sides), and the log of such runs.
//
// Every operation blocks its thread for the whole prompt and child process
// (no time limit): call them off the main thread. Nothing is kept between
// calls; concurrent log entries may interleave.
#include "model/cleanup/Elevation.h"
#include "model/scan/ScanTree.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>

namespace korvane::Admin {

// The error of an administrator run. Callers tell a dismissed prompt apart
// from every other failure with isCancelled().
class Failure : public std::exception {
public:
    enum class Kind { Failed, Cancelled };
    static Failure failed(const QString& text) { return Failure(Kind::Failed, text); }
    static Failure cancelled() { return Failure(Kind::Cancelled, {}); }

    Kind kind() const { return m_kind; }
    bool isCancelled() const { return m_kind == Kind::Cancelled; }
    // "You cancelled the password prompt." or the run's own error text.
    QString description() const;
    const char* what() const noexcept override { return m_what.constData(); }

private:
    Failure(Kind kind, const QString& text);
    Kind m_kind;
    QString m_text;
    QByteArray m_what;
};

// One shell word for any text: wrapped in single quotes, each single quote
// inside written as '\'' (blanks, quotes, backslashes, $ and newlines stay literal).
QString quote(const QString& text);

// Runs one shell command as the administrator and returns its standard
// output (UTF-8, invalid bytes replaced, not trimmed). Throws Failure:
// cancelled when the person dismissed the prompt, failed with the trimmed
// error text for a non-zero status or a prompt that cannot be started.
QString run(const QString& command);

// $XDG_STATE_HOME/Korvane/admin-scan.log (folder made on use).
QString logPath();
// "[2025-06-01 12:00:00 +0000]\n" + lines joined by "\n" + "\n\n".
QByteArray logEntry(const QStringList& lines, const QDateTime& when);
// Appends one entry stamped now; never fails its caller.
void log(const QStringList& lines);

// Where the item at `source` goes in the person's Trash: the Trash's files
// folder, the source's last component, a blank and "(stamp)" for the first
// item of a run, "(stamp-index)" for the others, so no two items of one run
// share a name.
QString trashDestination(const QString& source, qint64 stamp, int index = 0);

// What the administrator is handed: exact path bytes and the identity the
// item had when it was listed (see Elevation::Item). Every name reaches the
// privileged shell as its bytes, written as octal escapes, and that side
// checks the entry's device and inode (never following a link) before it acts.
using Item = Elevation::Item;

struct TrashResult {
    QList<QByteArray> failed;                 // sources not moved, in input order
    QHash<QByteArray, QString> destinations;  // source → Trash path, moved items only
    QHash<QByteArray, QString> reasons;       // source → sentence, failed items only
};
// Moves the items to the person's Trash in one administrator run, writing
// each item's put-back record (as the person, so it stays theirs). An item
// moves only while its source is the entry it was when listed (its identity;
// for an item listed without one, the entry the person's side sees now or,
// where it can't look, the one the administrator finds), and counts as moved
// only when, after the move, its source is gone and its Trash path holds
// that entry; an existing item is never replaced. A source whose name is
// not UTF-8 is refused with a sentence (its Trash record and name could
// not keep it exactly). One failed item neither stops the others nor fails
// the call. Throws Failure when the prompt is dismissed or the run fails;
// then nothing is reported as moved.
TrashResult trash(const QList<Item>& sources);

// Moves a Trash item back to its former path, never replacing an item there;
// removes its put-back record. The administrator moves it only while it is
// still the entry the person's side saw in the Trash. Throws Failure with a
// sentence when the item could not be put back (also when a name is not
// UTF-8: the checks of its former place read it as text).
void putBack(const QByteArray& trashPath, const QByteArray& formerPath);

// Deletes items for good that lie directly in the person's Trash files
// folder, each only while its name still holds the entry it was when listed;
// every other path is dropped silently (no prompt when none is left). The
// privileged side re-checks the Trash folder itself before it removes
// anything, and the put-back record of an item goes only when that item is
// gone. Returns a sentence for each item left alone. Throws Failure.
QStringList deleteFromTrash(const QList<Item>& items);

// The bytes as a printf format of three-digit octal escapes: only
// backslashes and digits, one literal shell word whatever the bytes are.
QString octalEscapes(const QByteArray& bytes);

// The privileged scan, reader side: runs this executable as the administrator
// on `paths` and rebuilds the trees it reports. Throws Failure (cancelled,
// the run failed, the result could not be read or decoded).
struct ScanResult {
    TreeHandle tree;                  // arena holding every rebuilt node
    QMap<QString, FileNode*> trees;   // requested path → rebuilt root
    QMap<QString, QString> errors;    // requested path → why it could not be opened
};
ScanResult scan(const QStringList& paths);

// The privileged scan, writer side ("--admin-scan … --out FILE PATH…").
// Returns the process's exit status: 0 done, 2 no result file after "--out",
// 3 the result cannot be encoded, kResultFileRefused when the result file
// could not be made (it exists, is a link, or its folder is not the
// person's own and closed to others; the reason goes to standard error).
inline constexpr int kResultFileRefused = 4;
int runScanAndExit(const QStringList& arguments);
// The same with the scan of one path replaced (tests reach the encoding
// failure through it); the returned root must stay valid until it returns.
int runScanAndExit(const QStringList& arguments, const std::function<FileNode*(const QString&)>& scanPath);

// The executable scan() runs; empty restores this process's own. For tests.
void setScanExecutableForTesting(const QString& path);

}  // namespace korvane::Admin
