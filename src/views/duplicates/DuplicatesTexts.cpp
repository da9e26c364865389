/*
 * Turns counts, byte amounts and DuplicateGroup flags into the finished English wording for the
 * duplicates search, its results, the merge and trash offers, the clone explainer and the folder
 * compression offer. Each function builds its string from its arguments alone and keeps nothing
 * between calls, so they can be called in any order. Byte amounts are formatted by Fmt::bytes, and
 * the caller works out the amounts and passes them in. For a group, verified decides whether the
 * wording claims identical copies or only a likeness, while canMerge and oneDrive decide which
 * reason is given for not sharing storage.
 */
#include "views/duplicates/DuplicatesTexts.h"

#include "model/duplicates/DuplicateGroup.h"
#include "model/scan/Fmt.h"

#include <cmath>

namespace korvane::DuplicatesTexts {

namespace {
// Joins the number straight to the chosen words, so both forms must begin with a space. Only 1
// takes the singular; 0 takes the plural, as in "0 files have identical copies".
QString dupTextPlural(int n, const char* one, const char* many)
{
    return QString::number(n) + QLatin1String(n == 1 ? one : many);
}
}  // namespace

// Out-of-range fractions are held to 0–100.
QString searchProgress(double fraction)
{
    // Truncating rather than rounding means 100% appears only once the fraction reaches 1: 0.999
    // gives 99, where rounding would already claim the search was done.
    const auto percent = int(std::trunc(std::clamp(fraction, 0.0, 1.0) * 100.0));
    return QStringLiteral("Comparing what's inside your files… %1%").arg(percent);
}

QString startTitle()
{
    return QStringLiteral("Find duplicate files");
}

QString startText()
{
    return QStringLiteral(
        "Korvane compares what's inside your files, not just their names, in your home folder, cloud folders and "
        "other drives. App data and system files are left out. It takes a minute or two.");
}

QString noDuplicatesTitle()
{
    return QStringLiteral("No duplicates");
}

QString searchFailedTitle()
{
    return QStringLiteral("Couldn't search for duplicates");
}

QString noDuplicatesText(bool cloud)
{
    return cloud ? QStringLiteral("No two files bigger than 1\u00A0MB have the same size and type.")
                 : QStringLiteral("No files bigger than 1\u00A0MB have an identical copy.");
}

QString sharedCopiesTitle()
{
    return QStringLiteral("Nothing more to free");
}

// For copies that already share their storage. The sentence puts the smaller figure first, so
// together is passed before apart, the reverse of the parameter order.
QString sharedCopiesText(int sets, int64_t apart, int64_t together)
{
    // In the plural form arg(sets) fills %1, the lowest marker, and the two-argument arg then
    // fills %2 and %3 in one pass. The singular form has no count, so its amounts start at %1;
    // adding a marker to either form shifts the ones after it.
    const QString which =
        sets == 1 ? QStringLiteral("The identical copies of 1 file bigger than 1\u00A0MB share their storage, so they "
                                   "take the room of one file: %1 instead of %2.")
                        .arg(Fmt::bytes(together), Fmt::bytes(apart))
                  : QStringLiteral("The identical copies of %1 files bigger than 1\u00A0MB share their storage, so each "
                                   "set takes the room of one file: %2 instead of %3.")
                        .arg(sets)
                        .arg(Fmt::bytes(together), Fmt::bytes(apart));
    return which + QStringLiteral(" No other files have an identical copy.");
}

QString filesHaveCopies(int n)
{
    return dupTextPlural(n, " file has identical copies", " files have identical copies");
}

// A group that isn't verified must not be called identical, so it is described as files of the
// same size and type. The size given is that of one file, not of the whole group.
QString groupDetail(const DuplicateGroup& group)
{
    const int n = int(group.files.size());
    const QString size = Fmt::bytes(group.size);
    if (group.verified)
        return QStringLiteral("%1 identical copies · %2 each").arg(n).arg(size);
    return QStringLiteral("%1 files · %2 each · same size and type, not compared yet").arg(n).arg(size);
}

// Gives the folder part of the path, as shortened by Fmt::tilde.
QString folderOf(const QString& filePath)
{
    const int slash = filePath.lastIndexOf(QLatin1Char('/'));
    // lastIndexOf gives 0 for a file directly under the root and -1 when there is no slash; both
    // yield "/", because left(0) would be empty and left(-1) would return the whole path.
    // "/data/a.txt" has its last slash at 5, giving "/data".
    const QString folder = slash <= 0 ? QStringLiteral("/") : filePath.left(slash);
    return Fmt::tilde(folder);
}

QString keeperLine(const QString& keeperPath)
{
    return QStringLiteral("★ if trashing: keeps the one in ") + folderOf(keeperPath);
}

// "Up to" marks the amount as an upper bound while the files haven't been compared: any that turn
// out to differ free nothing.
QString groupGain(const DuplicateGroup& group)
{
    return (group.verified ? QStringLiteral("Free ") : QStringLiteral("Up to ")) + Fmt::bytes(group.reclaimable);
}

QString mergeButton(int64_t mergeable)
{
    return QStringLiteral("Free ") + Fmt::bytes(mergeable);
}

QString mergeButtonSub()
{
    return QStringLiteral("every copy stays where it is");
}

// Takes its own amount, which can differ from the one shown by mergeButton.
QString trashLink(int64_t reclaimable)
{
    return QStringLiteral("Or free ") + Fmt::bytes(reclaimable)
           + QStringLiteral(" by trashing the extra copies (keeps ★)");
}

QString mergeAlertTitle()
{
    return QStringLiteral("Free the space and keep every file?");
}

QString mergeAlertText()
{
    return QStringLiteral(
        "Nothing is deleted or moved. Every copy stays in its folder and opens as usual; your computer just stores "
        "the identical data once (a file-system feature called “clones”). If you later edit one copy, only that "
        "copy changes. Korvane double-checks each file right before.");
}

// Words the amount exactly as mergeButton does, so given the same figure the confirmation repeats
// what the person just pressed.
QString mergeAlertConfirm(int64_t mergeable)
{
    return QStringLiteral("Free ") + Fmt::bytes(mergeable);
}

QString rowMerge(int64_t reclaimable)
{
    return QStringLiteral("Free ") + Fmt::bytes(reclaimable) + QStringLiteral(", keep every copy");
}

// Meant for a group that can't merge: canMerge isn't looked at, so a mergeable group would get a
// reason too. When all copies are on one drive the file system is the obstacle; otherwise it's the
// separate drives.
QString rowCannotMerge(const DuplicateGroup& group)
{
    if (group.oneDrive)
        return QStringLiteral("This drive's file system can't share storage between copies.");
    return QStringLiteral("On different drives, so they can't share storage.");
}

// Sums up, for the whole list, the reasons rowCannotMerge gives for single groups.
QString mergeUnavailable(const QList<DuplicateGroup>& groups)
{
    bool oneDrive = false, apart = false;
    // Mergeable groups are skipped, and every other group sets one of the two flags through the
    // conditional, which yields the variable itself. Two groups on one drive and one across drives
    // set both flags and reach the combined sentence at the end. An empty list sets neither and
    // gets that same sentence.
    for (const DuplicateGroup& g : groups) {
        if (g.canMerge)
            continue;
        (g.oneDrive ? oneDrive : apart) = true;
    }
    const QString lead = QStringLiteral("Keeping every copy frees nothing here: ");
    if (oneDrive && !apart)
        return lead + QStringLiteral("this drive's file system can't share storage between copies.");
    if (apart && !oneDrive)
        return lead + QStringLiteral("the copies are on different drives, so they can't share storage.");
    return lead + QStringLiteral("the copies are on different drives or on a file system that can't share storage.");
}

QString rowCompare(int copies)
{
    return QStringLiteral("Compare these %1").arg(copies);
}

// Verified groups take precedence: with 2 verified and 5 look-alikes the title counts only the 2,
// and the 5 are left to cloudCompareButton.
QString cloudTitle(int verified, int lookAlikes)
{
    if (verified > 0)
        return filesHaveCopies(verified);
    return dupTextPlural(lookAlikes, " file looks like it's stored more than once",
                         " files look like they're stored more than once");
}

// The precedence is the opposite of cloudTitle's: while any look-alike is left the text explains
// comparing, even if some groups are verified. The instructions for trashing appear only once none
// remain.
QString cloudExplanation(int lookAlikes)
{
    if (lookAlikes > 0)
        return QStringLiteral(
            "Files with the same size and type are almost always copies. To be sure, Korvane compares what's inside "
            "them before anything is removed.");
    return QStringLiteral(
        "These are identical, byte for byte. Keep the copy marked ★ and move the others to the Trash; open a row to "
        "choose which one stays.");
}

QString cloudTrashTitle(int64_t reclaimable, const QString& service)
{
    return QStringLiteral("Free ") + Fmt::bytes(reclaimable) + QStringLiteral(" in ") + service;
}

QString cloudTrashSub(int extras)
{
    return extras == 1 ? QStringLiteral("keeps ★ of each · 1 extra copy goes to the Trash")
                       : QStringLiteral("keeps ★ of each · %1 extra copies go to the Trash").arg(extras);
}

// "Other" sets the look-alikes apart from the verified groups already counted in the title: 2
// verified and 5 look-alikes give "Compare the Other 5". With nothing verified the button names
// possible copies, with its own form for one.
QString cloudCompareButton(int verified, int lookAlikes)
{
    if (verified > 0)
        return QStringLiteral("Compare the Other %1").arg(lookAlikes);
    return lookAlikes == 1 ? QStringLiteral("Compare 1 Possible Copy")
                           : QStringLiteral("Compare %1 Possible Copies").arg(lookAlikes);
}

QString cloudDownloadNote(int64_t toDownload)
{
    return Fmt::bytes(toDownload)
           + QStringLiteral(" is only in the cloud: downloaded one file at a time to compare, then online-only again.");
}

QString explainerTitle()
{
    return QStringLiteral("How the space is freed without deleting");
}

// Each entry is a symbol name, a heading and a body, in reading order: the later points build on
// names and contents being separate. The first body spells out the matching steps, down to
// SHA-256, so it has to change whenever the search does.
QList<ExplainerPoint> explainerPoints()
{
    return {
        {"magnifyingglass", "Copies are matched by contents, never by name",
         "Files only count as copies if every single byte is the same: same size, then a quick check of the start "
         "and end, then a full fingerprint (SHA-256) of the whole file. Files with the same name but different "
         "contents are never matched; identical files with different names are."},
        {"doc.on.doc", "A file has a name and its contents",
         "On your computer, a file's name and its contents are stored separately. Normally 3 copies means 3 sets of "
         "contents, so 3× the space."},
        {"link", "Copies point to the same contents",
         "Korvane turns the extra copies into “clones”: each keeps its own name, folder and dates, but they share "
         "one set of contents on disk. It's the same thing “cp --reflink” does when it copies a file, which is why "
         "that's instant."},
        {"equal.circle", "There's no “original”",
         "After this, all copies are equal. Delete any of them, even the ★ one, and the others stay intact; the "
         "data is only gone when the last copy is deleted. The ★ only matters if you choose to trash the other "
         "copies."},
        {"pencil", "Editing stays separate",
         "If you later change one copy, your computer stores just the changed part for that copy. The other copies "
         "stay exactly as they were."},
        {"info.circle", "Good to know",
         "Your file manager still shows every copy at its full size, even though they share space. This only works "
         "for copies on the same disk."},
    };
}

QString explainerClosing()
{
    return QStringLiteral("This is a built-in feature of your drive's file system (Btrfs or XFS), not a trick.");
}

QString foldersIntro()
{
    return QStringLiteral(
        "Let your computer compress folders you don't use anymore. Nothing is deleted or changed; files open "
        "exactly as before.");
}

// The second arg supplies only the plural ending, and an empty string removes the marker: 1 gives
// "1 folder", 3 gives "3 folders". The two-month limit is fixed wording here and in foldersEmpty,
// so both must change together.
QString foldersSummary(int count, int64_t saving)
{
    return QStringLiteral("%1 folder%2 untouched for 2+ months · about %3 to save")
        .arg(count)
        .arg(count == 1 ? "" : "s")
        .arg(Fmt::bytes(saving));
}

QString foldersEmpty(bool searching)
{
    return searching ? QStringLiteral("Still looking…")
                     : QStringLiteral("No old folders that would compress well. Folders count once nothing inside "
                                      "has changed for two months.");
}

// With nothing ticked the button shows an instruction and the saving is ignored, so no zero amount
// is offered.
QString foldersButton(int ticked, int64_t saving)
{
    if (ticked == 0)
        return QStringLiteral("Tick folders to compress");
    return QStringLiteral("Compress %1 · save about %2").arg(ticked).arg(Fmt::bytes(saving));
}

QString foldersAlertTitle(int ticked)
{
    return QStringLiteral("Compress %1 folder%2?").arg(ticked).arg(ticked == 1 ? "" : "s");
}

QString foldersAlertText()
{
    return QStringLiteral(
        "Your computer compresses each file in place. Nothing moves and every file stays exactly the same. Big "
        "folders take a few minutes; you can stop any time and keep what's done.");
}

QString foldersUnavailable()
{
    return QStringLiteral("Compression isn't available on this drive's file system.");
}

// The current time is passed in rather than read from a clock, so the caller decides what the age
// is measured against.
QString folderChanged(double lastChanged, double now, int64_t saving)
{
    return QStringLiteral("Last changed ") + Fmt::relativeDate(lastChanged, now) + QStringLiteral(" · about ")
           + Fmt::bytes(saving) + QStringLiteral(" smaller");
}

}  // namespace korvane::DuplicatesTexts
