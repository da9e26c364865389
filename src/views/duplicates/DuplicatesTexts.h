#pragma once
// Every sentence the duplicates panel, the cloud look-alike results, the
// clone explainer and the Folders tab show, as plain functions of what they
// count, so they are tested without a window.
#include <QList>
#include <QString>
#include <cstdint>

namespace korvane {

struct DuplicateGroup;

namespace DuplicatesTexts {

// ---- Duplicates panel ----
// "Comparing what's inside your files… 99%" (the percentage cut, never rounded up).
QString searchProgress(double fraction);
QString startTitle();
QString startText();
QString noDuplicatesTitle();
QString noDuplicatesText(bool cloud);
// The empty list when the copies found are all there, sharing their storage
// (merged, or found so): nothing more to free, and not "no copies". `sets`
// files have identical copies; stored apart they would take `apart` bytes,
// shared they take `together`.
QString sharedCopiesTitle();
QString sharedCopiesText(int sets, int64_t apart, int64_t together);
// The title when the search could not run (its reason is the text).
QString searchFailedTitle();
// "1 file has identical copies" / "n files have identical copies".
QString filesHaveCopies(int n);
// "<n> identical copies · <size> each" or the look-alike form.
QString groupDetail(const DuplicateGroup& group);
// A folder as the rows show it: "~", "~/Documents", or the full path.
QString folderOf(const QString& filePath);
QString keeperLine(const QString& keeperPath);
// "Free 3 MB" (verified) or "Up to 3 MB".
QString groupGain(const DuplicateGroup& group);
QString mergeButton(int64_t mergeable);
QString mergeButtonSub();
// Said in the merge button's place when no group can share storage: why
// keeping every copy frees nothing here.
QString mergeUnavailable(const QList<DuplicateGroup>& groups);
QString trashLink(int64_t reclaimable);
QString mergeAlertTitle();
QString mergeAlertText();
QString mergeAlertConfirm(int64_t mergeable);
QString rowMerge(int64_t reclaimable);
QString rowCannotMerge(const DuplicateGroup& group);
QString rowCompare(int copies);

// ---- Cloud look-alike results ----
QString cloudTitle(int verified, int lookAlikes);
QString cloudExplanation(int lookAlikes);
QString cloudTrashTitle(int64_t reclaimable, const QString& service);
QString cloudTrashSub(int extras);
QString cloudCompareButton(int verified, int lookAlikes);
QString cloudDownloadNote(int64_t toDownload);

// ---- The clone explainer: (symbol, title, text) ----
struct ExplainerPoint {
    QString symbol, title, text;
};
QString explainerTitle();
QList<ExplainerPoint> explainerPoints();
QString explainerClosing();

// ---- Folders tab ----
QString foldersIntro();
QString foldersSummary(int count, int64_t saving);
QString foldersEmpty(bool searching);
QString foldersButton(int ticked, int64_t saving);
QString foldersAlertTitle(int ticked);
QString foldersAlertText();
QString foldersUnavailable();
// "Last changed last month · about 3 MB smaller".
QString folderChanged(double lastChanged, double now, int64_t saving);

}  // namespace DuplicatesTexts
}  // namespace korvane
