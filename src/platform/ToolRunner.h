#pragma once
// Runs one outside program with an argument list (never through a command
// string of ours), standard input and output on the null device, standard
// error collected. Blocks until the program ends; call it off the main thread.
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace korvane::platform {

struct ToolRun {
    bool started = false;
    QString startError;  // why it did not start
    bool missing = false;  // the program file does not exist
    int exitStatus = -1;   // exit status (128 + signal when killed by one)
    QByteArray standardError;
};

ToolRun runTool(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment);

// Whether a regular file at the path is executable by us.
bool isExecutableFile(const QString& path);

}  // namespace korvane::platform
