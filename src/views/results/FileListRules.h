#pragma once
// The file list's decisions, as plain functions tested without a window.
#include <QList>
#include <QString>
#include <optional>

namespace korvane {

class FileNode;

namespace FileListRules {

// The search text with spaces and tabs (not line breaks) trimmed at both ends.
QString trimmedSearch(const QString& text);
// "Searching…", or the hit count ("500+" at exactly 500) + " match"/" matches".
QString matchCount(int hits, bool running);
// The node or any folder above it is on the delete list (identity).
bool onDeleteList(const FileNode* node, const QList<FileNode*>& collector);
// The holding folder of a path, home-relative ("~", "~/…", else unchanged).
QString holdingFolder(const QString& path, const QString& home);

struct Placeholder {
    QString title, symbol, text;
};
// The placeholder over an empty folder list; nothing when the focus has children.
std::optional<Placeholder> emptyFolder(const FileNode* focus);

QString swatchTooltip(bool ownSlice);
QString iconTooltip(const FileNode* node);
// The row elements' other tooltips.
enum class RowPart { Verdict, Info, Finder, Trash, TakeOff, PutBack, SearchRow };
QString partTooltip(RowPart part);
QString removedTooltip(bool canPutBack);  // "In the Trash", else "Deleted"

// The context menu of a file row, in order; "-" marks a divider, a
// disabled item ends in " (disabled)". "Keep this file small…" needs the
// prevent sheet (`canPrevent`); add-on items follow a divider.
QStringList rowMenu(const FileNode* node, bool onList, bool canPrevent, const QStringList& addonTitles);

}  // namespace FileListRules
}  // namespace korvane
