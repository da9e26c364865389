/*
 * Makes the wording and small conversions the add-on views need, without any widget or stored
 * state. Each function computes its result from its arguments alone, or with the Fmt, permission,
 * risk and file helpers. turnOnAlert and canLine word permissions alike through inSentence, while
 * nodeKind and itemPath interpret what an add-on put in its nodes.
 */
#include "views/addons/AddonTexts.h"

#include "model/scan/Fmt.h"

#include <QByteArray>

namespace korvane::AddonTexts {

namespace {
// A permission's title inside a sentence: its first letter small, the rest
// as written ("change how Korvane looks", not "change how korvane looks").
QString inSentence(const QString& title)
{
    return title.isEmpty() ? title : title.left(1).toLower() + title.mid(1);
}
}  // namespace

// Builds the question in order: the risk label, the permissions as a comma-separated list, then
// the review's summary as a separate paragraph if there is one. Only high risk makes it
// destructive, which also changes the confirm button's text.
TurnOnAlert turnOnAlert(const Addon& addon)
{
    TurnOnAlert a;
    a.title = QStringLiteral("Turn on \u201c") + addon.name + QStringLiteral("\u201d?");
    QStringList titles;
    for (AddonPermission p : addon.permissions)
        titles << inSentence(AddonPermissions::title(p));
    a.message = AddonRisks::label(addon.risk()) + QStringLiteral(". It will be able to: ")
        + titles.join(QStringLiteral(", "));
    // Any review, current or not, says in plain words what the code did.
    if (addon.review)
        a.message += QStringLiteral("\n\n") + addon.review->summary;
    a.destructive = addon.risk() == AddonRisk::High;
    a.confirm = a.destructive ? QStringLiteral("Turn On Anyway") : QStringLiteral("Turn On");
    return a;
}

// Counts lines that hold at least one character: "a\n\nb\n" splits into four pieces, two of them
// empty, and gives 2. A line of spaces alone still counts.
int codeLineCount(const QString& code)
{
    int n = 0;
    for (const QStringView line : QStringView(code).split(QLatin1Char('\n')))
        if (!line.isEmpty())
            ++n;
    return n;
}

QString codeSectionTitle(const QString& code)
{
    return QStringLiteral("The code (%1 lines)").arg(codeLineCount(code));
}

QString logShown(const QStringList& log)
{
    // Keeps the newest 50 entries: with 120 the slice starts at 70, and with 30 the negative start
    // is raised to 0, so all are shown.
    return log.mid(qMax<qsizetype>(0, log.size() - 50)).join(QLatin1Char('\n'));
}

QString liveReloadNotice(const QString& devPath)
{
    return QStringLiteral("Live-reloading from ") + Fmt::tilde(devPath);
}

QString canLine(const Addon& addon)
{
    if (addon.permissions.isEmpty())
        return QStringLiteral("Can: nothing beyond reacting to scans");
    QStringList titles;
    for (AddonPermission p : addon.permissions)
        titles << inSentence(AddonPermissions::title(p));
    return QStringLiteral("Can: ") + titles.join(QStringLiteral(", "));
}

QString permissionSymbol(AddonPermission p)
{
    switch (p) {
    case AddonPermission::Read: return QStringLiteral("eye");
    case AddonPermission::Clean: return QStringLiteral("trash");
    case AddonPermission::Ui: return QStringLiteral("paintbrush");
    case AddonPermission::Notify: return QStringLiteral("bell");
    case AddonPermission::Ai: return QStringLiteral("sparkles");
    case AddonPermission::Files: return QStringLiteral("doc.text");
    case AddonPermission::Commands: return QStringLiteral("terminal");
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new permission lacks a case.
    return QStringLiteral("eye");
}

QString byline(const Addon& addon)
{
    return QStringLiteral("By ") + addon.author + QStringLiteral(" \u00b7 version ") + QString::number(addon.version);
}

QString claudeCommand(const QString& folder)
{
    QString quoted = folder;
    // A single quote cannot be escaped inside a single-quoted shell string, so each one closes the
    // string, adds an escaped quote and reopens it: /tmp/it's becomes '/tmp/it'\''s'. Spaces and
    // dollar signs need no escaping there.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QStringLiteral("cd '") + quoted + QStringLiteral("' && claude");
}

QString itemPath(const QString& path)
{
    return Fmt::expandTilde(path);
}

NodeKind nodeKind(const QString& type)
{
    static const struct {
        const char* type;
        NodeKind kind;
    } kinds[] = {{"column", NodeKind::Column},     {"row", NodeKind::Row},         {"section", NodeKind::Section},
                 {"button", NodeKind::Button},     {"progress", NodeKind::Progress}, {"divider", NodeKind::Divider},
                 {"item", NodeKind::Item}};
    // Matching is exact and case-sensitive, so "Row" is not a row. Anything outside the table,
    // including "text" itself, becomes Text, and an unknown node still shows its text.
    for (const auto& k : kinds)
        if (type == QLatin1String(k.type))
            return k.kind;
    return NodeKind::Text;
}

QString exportFileName(const Addon& addon)
{
    return addon.name + QStringLiteral(".korvane-addon");
}

QByteArray exportBytes(const Addon& addon)
{
    // Changes are made to a copy, so exporting neither turns off the person's own add-on nor ends
    // its link to a folder.
    Addon shared = addon;
    shared.enabled = false;
    // A shared file must not carry the person's folder path.
    shared.devPath.reset();
    return AddonFile::encode(shared);
}

}  // namespace korvane::AddonTexts
