#pragma once
// Which of the executable's launch modes the arguments choose, decided
// before any window or application state exists. Each test asks whether one
// argument equals the text exactly, anywhere in the list (the executable's
// own name included); the first match in the order below wins (arguments
// naming two modes are refused first, by answerArguments).
#include <QString>
#include <QStringList>
#include <optional>

namespace korvane {

enum class LaunchMode {
    Checkup,    // "--checkup": one scheduled check-up, then exit 0
    Watch,      // "--watch": one guard pass, then exit 0
    AdminScan,  // "--admin-scan": the privileged scan (0 written, 2 no "--out", 3 not encodable)
    Windowed,   // anything else: the application with its windows
};

LaunchMode chooseLaunchMode(const QStringList& arguments);

// What the process says instead of starting a mode: its texts for standard
// output and standard error and the status to exit with.
struct LaunchAnswer {
    int status = 0;
    QString out;
    QString err;
};

// Asked before any mode starts, as command-line programs do: "--help"
// prints the modes and "--version" the version (status 0). Each mode takes
// only its own options: an option Korvane doesn't know, a word no option
// takes, an option without its value, an option of another mode (a second
// mode too), a report run without a folder or a privileged scan without its
// result file is refused with one line (status 2). Nothing when the
// arguments are fine. Qt's own options ("-platform", "-style", …) are let
// through where the application object starts (the window, the report and
// the automation mode).
std::optional<LaunchAnswer> answerArguments(const QStringList& arguments);

// A report run's "--scan" folder or a check-up's "--checkup-root" folder
// that the scan can't open where it really is (missing, not a folder,
// closed to this account; a link to a folder is the folder): one line
// naming it and the reason (status 1), before anything runs. Nothing when
// it can be read or the mode names none.
std::optional<LaunchAnswer> refuseUnreadableFolder(LaunchMode mode, const QStringList& arguments);

// Writes the answer's texts to standard output and standard error; its status.
int tell(const LaunchAnswer& answer);

// The two waiting modes: runs the check-up or the guard pass in one
// background task, blocks until it has finished, stays (at most 30 minutes)
// while a notification it posted is open so a click still reaches Korvane,
// and returns the status to exit with (always 0: what they find goes to
// notifications and files).
int runWaitingMode(LaunchMode mode, const QStringList& arguments);

}  // namespace korvane
