// The command-line report run: "--scan PATH --print-report" prints what the
// Clean Up list holds once the advisor (or its absence) has decided, then
// says reportFinished (the application ends the process); with "--clean" it
// first cleans the ticked entries as one visible clean and prints what that
// freed and what is left. Emptying the Trash and administrator moves are
// left out of that clean.
#include "model/advisor/AdvisorState.h"
#include "model/scan/FileNode.h"
#include "model/scan/Fmt.h"
#include "model/state/AppState.h"
#include "model/trash/TrashState.h"
#include "model/state/CommandLineReport.h"

#include <QTimer>
#include <cstdio>

namespace korvane {

namespace {
void writeLines(const QStringList& lines)
{
    for (const QString& line : lines) {
        const QByteArray bytes = line.toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    }
    std::fflush(stdout);
}
}  // namespace

void AppState::printReportIfTesting(const std::optional<QString>& error)
{
    const QStringList& args = m_services.arguments;
    // A report run prints once: a later advisor run (after an administrator
    // scan, say) must not print or clean a second time.
    if (!args.contains(QStringLiteral("--print-report")) || m_reportStarted)
        return;
    m_reportStarted = true;
    writeLines(CommandLineReport::reportLines(
        error, m_advisor->aiSummary(), m_advisor->suggestions(), m_advisor->selected(), [this](const Suggestion& s) { return effectiveAction(s); },
        Fmt::home()));
    if (!args.contains(QStringLiteral("--clean"))) {
        Q_EMIT reportFinished();
        return;
    }

    // Emptying the Trash and administrator moves never run without the
    // window's review: those entries are left out, and the line says so.
    QList<TrashState::RunItem> pairs;
    QStringList leftOut;
    for (const Suggestion& s : m_advisor->suggestions()) {
        if (!s.node || !m_advisor->selected().contains(s.id))
            continue;
        const CleanAction action = effectiveAction(s);
        if (CommandLineReport::leftOutOfCommandLineClean(action))
            leftOut << CommandLineReport::homeRelative(s.node->path(), Fmt::home());
        else
            pairs.append({s.node, action});
    }
    auto finish = [this, leftOut](const CleanResult& result) {
        writeLines({CommandLineReport::cleanedLine(result, leftOut),
                    CommandLineReport::treeLine(root() ? root()->size : 0, int(m_advisor->suggestions().size()))});
        Q_EMIT reportFinished();
    };
    // Nothing to clean: no clean starts, so no result would ever come.
    if (pairs.isEmpty()) {
        finish(CleanResult{});
        return;
    }
    // Only this run's own result counts, never one left from before.
    const std::optional<QUuid> earlier = trash().cleanResult() ? std::optional<QUuid>(trash().cleanResult()->id) : std::nullopt;
    trash().clean(pairs, false);
    auto* poll = new QTimer(this);
    poll->setInterval(100);
    connect(poll, &QTimer::timeout, this, [this, poll, finish, earlier] {
        if (!trash().cleaning() && trash().cleanResult() && trash().cleanResult()->id != earlier) {
            poll->stop();
            poll->deleteLater();
            finish(*trash().cleanResult());
        }
    });
    poll->start();
}

}  // namespace korvane
