/*
 * Builds the fixed instructions that TrashState sends to the AI with each batch of at most 60
 * items, which travel separately in the user prompt.
 */
#include "model/trash/TrashCheckPrompt.h"

#include "model/advisor/AdvisorPrompts.h"

#include <QStringList>

namespace korvane::TrashCheckPrompt {

QString system()
{
    // The index in the last line is how a verdict finds its item again: one outside the batch is
    // skipped. A verdict can only raise the local risk, so "ok" leaves a local "warn" standing.
    return Prompts::withAdvisorPreamble({
        QStringLiteral("FINAL SAFETY CHECK. The person is about to move these items to the Trash (or run the named cleanup). Look for anything they would regret. For each item answer:"),
        QStringLiteral("- \"danger\": losing it would really hurt: their own photos, videos, documents, music, code projects, game saves, virtual machines with data, wallets, license keys, mail, chat history, anything not backed up, or the action can't be undone."),
        QStringLiteral("- \"warn\": fine to do but worth knowing first: it signs them out, resets settings, an app must be quit, it's huge to download again, or an app must be reinstalled."),
        QStringLiteral("- \"ok\": cache, temporary files, logs, leftovers. Leave warning empty."),
        QStringLiteral("The warning is one short plain sentence saying exactly what they'd lose. Don't repeat the item's name. Judge every item, keeping its index."),
    });
}

}  // namespace korvane::TrashCheckPrompt
