/*
 * Turns the account folders belonging to a folder into ready-made display lines. MailAccounts
 * supplies the folders and tells which are leftovers; titles, sizes and dates are read from the
 * nodes.
 */
#include "views/insights/MailAccountLinesModel.h"

#include "model/insights/MailAccounts.h"
#include "model/scan/Fmt.h"

#include <QDateTime>

namespace korvane {

QString mailAccountMonth(double seconds, const QLocale& locale)
{
    // The cast drops fractions of a second, and the date is in local time, so a change near
    // midnight at a month's end counts for the user's own month.
    const QDate day = QDateTime::fromSecsSinceEpoch(qint64(seconds)).date();
    return locale.toString(day, QStringLiteral("MMMM yyyy"));
}

QList<MailAccountLine> mailAccountLines(const FileNode* folder, const QLocale& locale)
{
    QList<MailAccountLine> out;
    for (const FileNode* account : MailAccounts::accountFolders(folder)) {
        // Counts the lines kept, not the folders looked at.
        if (out.size() == 4)
            break;
        // A folder of exactly 50,000,000 bytes is still listed.
        if (account->size < kMailLineMinSize)
            continue;  // the list is largest first: the rest are smaller still
        MailAccountLine line;
        line.folder = account;
        line.removed = MailAccounts::isLeftover(account->path());
        line.symbol = line.removed ? QStringLiteral("envelope.badge") : QStringLiteral("envelope");
        line.title = account->hasDisplayTitle() ? account->displayTitle() : account->name();
        line.details = QStringLiteral("· ") + Fmt::bytes(account->size) + QStringLiteral(" · last changed ")
            + mailAccountMonth(account->mtime, locale)
            + (line.removed ? QStringLiteral(" · no longer set up") : QString());
        out.append(line);
    }
    return out;
}

}  // namespace korvane
