#pragma once
// The words and small decisions of the add-on screens, kept out of the
// widgets so they are tested without a window: the turn-on alert, the code
// and log sections, the chat card's "Can: …" line, the Claude Code command,
// the add-on tab's item paths and node kinds.
#include "model/addons/Addon.h"

#include <QString>
#include <QStringList>

namespace korvane::AddonTexts {

// The confirmation before an add-on is turned on.
struct TurnOnAlert {
    QString title;    // "Turn on “<name>”?"
    QString message;  // "<risk label>. It will be able to: …" (+ "\n\n" + review summary)
    QString confirm;  // "Turn On", or "Turn On Anyway" for a high risk
    bool destructive = false;
};
TurnOnAlert turnOnAlert(const Addon& addon);

// "The code (N lines)": N counts the lines that are not empty.
int codeLineCount(const QString& code);
QString codeSectionTitle(const QString& code);
// The activity log as shown: its last 50 lines, oldest first.
QString logShown(const QStringList& log);
// "Live-reloading from ~/…".
QString liveReloadNotice(const QString& devPath);
// "Can: see your scan, read and change files" / "Can: nothing beyond reacting to scans".
QString canLine(const Addon& addon);
// The symbol the add-on page shows for a permission ("eye", "trash", …).
QString permissionSymbol(AddonPermission p);
// "By <author> · version <n>".
QString byline(const Addon& addon);

// The command that starts Claude Code in the folder: cd '<path>' && claude,
// each ' of the path written '\''.
QString claudeCommand(const QString& folder);

// The absolute path an add-on tab's item names: "~" and "~/…" against the
// home folder, anything else unchanged.
QString itemPath(const QString& path);

// How an add-on tab draws a node of this type.
enum class NodeKind { Column, Row, Section, Button, Progress, Divider, Item, Text };
NodeKind nodeKind(const QString& type);

// The file the add-on export proposes: the display name + ".korvane-addon".
QString exportFileName(const Addon& addon);
// The bytes of an exported add-on: off, without the person's folder path.
QByteArray exportBytes(const Addon& addon);

}  // namespace korvane::AddonTexts
