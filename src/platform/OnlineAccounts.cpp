/*
 * Finds GNOME's settings program afresh on each call, and either reports that it exists or starts
 * it on its online-accounts page.
 */
#include "platform/OnlineAccounts.h"

#include <QProcess>
#include <algorithm>
#include <QStandardPaths>
#include <QStringList>

namespace korvane::platform::OnlineAccounts {

namespace {

// GNOME's settings program, when this session is GNOME (it refuses to run in
// other desktops).
QString onlineAccountsProgram()
{
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // The variable is a colon-separated list, so "ubuntu:GNOME" matches on its second entry;
    // entries are compared whole.
    const bool gnome = std::any_of(desktops.begin(), desktops.end(), [](const QString& d) {
        return d.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0;
    });
    return gnome ? QStandardPaths::findExecutable(QStringLiteral("gnome-control-center")) : QString();
}

}  // namespace

bool available()
{
    return !onlineAccountsProgram().isEmpty();
}

bool open()
{
    const QString program = onlineAccountsProgram();
    // True means the program was started, not that the page appeared.
    return !program.isEmpty() && QProcess::startDetached(program, {QStringLiteral("online-accounts")});
}

}  // namespace korvane::platform::OnlineAccounts
