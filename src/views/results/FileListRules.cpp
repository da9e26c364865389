/*
 * Holds the small decisions behind the file list: cleaning the search text, wording counts and
 * tooltips, shortening paths, and choosing the placeholder and the context menu. The functions
 * keep no state and don't call one another, apart from trimmedSearch() and its helper, so each
 * result follows from the arguments and the nodes they point at.
 */
#include "views/results/FileListRules.h"

#include "model/scan/FileNode.h"

namespace korvane::FileListRules {

// The category covers more than the plain space, such as the no-break space; tab is a control
// character and has to be named separately.
static bool isTrimmed(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// Blanks inside the text stay: "  a b " becomes "a b". Text made of blanks alone becomes empty.
QString trimmedSearch(const QString& text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && isTrimmed(text.at(from)))
        ++from;
    while (to > from && isTrimmed(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

QString matchCount(int hits, bool running)
{
    if (running)
        return QStringLiteral("Searching…");
    // The count is compared for equality, so 499 and 501 are printed as they are. Zero takes the
    // plural, "0 matches".
    const QString number = hits == 500 ? QStringLiteral("500+") : QString::number(hits);
    return number + QStringLiteral(" match") + (hits == 1 ? QString() : QStringLiteral("es"));
}

bool onDeleteList(const FileNode* node, const QList<FileNode*>& collector)
{
    // Walking up through the parents means that a file inside a listed folder counts as listed
    // too. A null node gives false.
    for (const FileNode* n = node; n; n = n->parent)
        if (collector.contains(const_cast<FileNode*>(n)))
            return true;
    return false;
}

// With home "/home/me", "/home/me/Docs/a.txt" becomes "~/Docs" and "/home/me/a.txt" becomes "~". A
// path directly under the root gives "/", and one without a slash gives an empty string. Pass home
// without a trailing slash, or neither comparison below fits.
QString holdingFolder(const QString& path, const QString& home)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    QString folder = slash > 0 ? path.left(slash) : (slash == 0 ? QStringLiteral("/") : QString());
    // An empty home must skip this block: the prefix would be just "/", and every absolute folder
    // would gain a "~".
    if (!home.isEmpty()) {
        if (folder == home)
            return QStringLiteral("~");
        // The added slash keeps "/home/me2" from being taken for a folder inside "/home/me".
        if (folder.startsWith(home + QLatin1Char('/')))
            return QStringLiteral("~") + folder.mid(home.size());
    }
    return folder;
}

std::optional<Placeholder> emptyFolder(const FileNode* focus)
{
    // Children are looked at before access, so a locked folder that still lists something gets no
    // placeholder.
    if (!focus || focus->childCount() > 0)
        return std::nullopt;
    if (focus->accessDenied())
        return Placeholder{QStringLiteral("Korvane isn't allowed in here"), QStringLiteral("lock"),
                           QStringLiteral("It's locked (system or other people's files). Use “Look Inside "
                                          "with Admin Password” at the top.")};
    return Placeholder{QStringLiteral("Nothing inside"), QStringLiteral("folder"), QString()};
}

QString swatchTooltip(bool ownSlice)
{
    return ownSlice ? QStringLiteral("Color of this item's slice in the chart")
                    : QStringLiteral("Too small for its own slice: it's part of the grey “smaller objects” slice in "
                                     "the chart");
}

// The node must not be null. Locked is tested first and wins for a node that is both; an ordinary
// node gets an empty string.
QString iconTooltip(const FileNode* node)
{
    if (node->accessDenied())
        return QStringLiteral("Locked: the system doesn't let Korvane look inside. Use “Look Inside with Admin "
                              "Password” at the top.");
    if (node->isSynthetic())
        return QStringLiteral("Space in use that isn't in any file Korvane could see");
    return QString();
}

QString partTooltip(RowPart part)
{
    // There is no default case, so a compiler with switch warnings can point out a RowPart added
    // without a text.
    switch (part) {
    case RowPart::Verdict: return QStringLiteral("Why? Click to see the reasoning");
    case RowPart::Info: return QStringLiteral("What is this? Can I delete it?");
    case RowPart::Finder: return QStringLiteral("Show in Folder");
    case RowPart::Trash: return QStringLiteral("Move to the Trash (you can put it back from the bar at the bottom)");
    case RowPart::TakeOff: return QStringLiteral("On the delete list. Click to take it off again");
    case RowPart::PutBack: return QStringLiteral("Take it out of the Trash and put it back here");
    case RowPart::SearchRow: return QStringLiteral("Click to show it in the chart");
    }
    return {};
}

QString removedTooltip(bool canPutBack)
{
    return canPutBack ? QStringLiteral("In the Trash") : QStringLiteral("Deleted");
}

// For a file not yet on the list, with canPrevent and one add-on, the entries are: What is this?,
// Show in Folder, "-", Add to delete list, Keep this file small…, "-", and the add-on's title.
QStringList rowMenu(const FileNode* node, bool onList, bool canPrevent, const QStringList& addonTitles)
{
    QStringList menu{QStringLiteral("What is this?")};
    // A synthetic node has nothing to show in a folder or delete, so its menu ends after the first
    // entry, add-ons included.
    if (node->isSynthetic())
        return menu;
    menu << QStringLiteral("Show in Folder") << QStringLiteral("-")
         << (onList ? QStringLiteral("Add to delete list (disabled)") : QStringLiteral("Add to delete list"));
    if (!node->isDirectory() && canPrevent)
        menu << QStringLiteral("Keep this file small…");
    // The divider is added only together with add-ons, so the menu doesn't end in one.
    if (!addonTitles.isEmpty()) {
        menu << QStringLiteral("-");
        menu << addonTitles;
    }
    return menu;
}

}  // namespace korvane::FileListRules
