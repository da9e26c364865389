// Every symbol name the code shows has a drawn icon: a name without one
// draws nothing (a blank history row, an empty chip). The sources are read
// as text, so a name added anywhere in src without its SVG fails here; names
// the code builds at run time are asked from the functions that build them.
#include "model/scan/FileNode.h"
#include "model/scan/ScanTree.h"
#include "model/trash/HistoryEntry.h"
#include "support/TestEnv.h"
#include "views/results/EmptyTrashReviewRules.h"
#include "views/results/HistoryWindowRules.h"
#include "views/results/ItemActionsRules.h"
#include "views/shell/SelectAllToggle.h"
#include "views/shell/SmallViews.h"
#include "views/style/Icons.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace korvane;

namespace {

const QString kSourceRoot = QStringLiteral(KORVANE_TEST_SOURCE_DIR "/../src");

// Dotted lower-case texts in the sources that are not symbols: reverse-domain
// identifiers, Thunderbird's preference keys, file names and mount types, a version pattern.
bool isDottedNonSymbol(const QString& text)
{
    static const QRegularExpression notSymbol(QStringLiteral(
        "^(com|org|io|net|ca|fuse|btrfs|korvane|mail)\\.|\\.(json|lock|lockb|bundle|conf|ini|svg|desktop|plist|txt|js|md|list|godot|mod|yaml|toml|gradle|xcassets)$|\\.so(\\.[0-9]+)*$|^major\\.minor$"));
    return notSymbol.match(text).hasMatch();
}

// A line that hands a text to the icon machinery (Icons::, a symbol field or
// argument, an empty state, a segment).
bool isSymbolLine(const QString& line)
{
    static const QRegularExpression context(QStringLiteral("Icons::|[sS]ymbol|EmptyState\\(|addSegment\\("));
    return context.match(line).hasMatch();
}

struct Use {
    QString name, where;
};

QList<Use> symbolNamesInSources()
{
    static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\\\n]|\\\\.)*)\""));
    static const QRegularExpression dotted(QStringLiteral("^[a-z][a-z0-9]*(\\.[a-z0-9]+)+$"));
    static const QRegularExpression word(QStringLiteral("^[a-z][a-z0-9]*$"));
    QList<Use> uses;
    QDirIterator it(kSourceRoot, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            const QString& line = lines.at(i);
            const bool context = isSymbolLine(line);
            for (auto m = literal.globalMatch(line); m.hasNext();) {
                const QString text = m.next().captured(1);
                // The key "symbol" of a stored record names no icon itself.
                const bool isName = (dotted.match(text).hasMatch() && !isDottedNonSymbol(text))
                                    || (context && word.match(text).hasMatch() && text != QLatin1String("symbol"));
                if (isName)
                    uses.append({text, path.mid(kSourceRoot.size() + 1) + QLatin1Char(':') + QString::number(i + 1)});
            }
        }
    }
    return uses;
}

// Names the code builds at run time, from every state that picks one.
QStringList symbolNamesBuiltAtRunTime()
{
    QStringList names;
    const QString inTrash = test::home() + QStringLiteral("/.local/share/Trash/files/a.mov");
    test::writeFileOfSize(inTrash, 1);
    using Kind = HistoryEntry::Kind;
    for (Kind kind : {Kind::Trashed, Kind::Cleaned, Kind::Merged, Kind::Moved, Kind::Offloaded, Kind::Emptied,
                      Kind::Shrunk, Kind::Compressed})
        for (bool restored : {false, true})
            for (const std::optional<QString>& trash : {std::optional<QString>(inTrash), std::optional<QString>()}) {
                HistoryEntry e = HistoryEntry::make(QStringLiteral("a.mov"), QStringLiteral("/h/a.mov"), 5, kind, trash);
                e.restored = restored;
                names << e.symbol();
            }
    QList<HistoryEntry> all;
    for (Kind kind : {Kind::Trashed, Kind::Cleaned, Kind::Merged, Kind::Moved})
        all << HistoryEntry::make(QStringLiteral("x"), QStringLiteral("/h/x"), 5, kind);
    all << HistoryEntry::make(QStringLiteral("y"), QStringLiteral("/h/y"), 5, Kind::Trashed, inTrash);
    for (const auto& g : HistoryWindowRules::breakdown(all))
        names << g.symbol;
    names << HistoryWindowRules::trashCard(false, TrashSize{0, 0}, 0).symbol
          << HistoryWindowRules::trashCard(false, TrashSize{5, 1}, 0).symbol;
    for (Verdict v : {Verdict::Safe, Verdict::Caution, Verdict::Keep})
        names << ItemActionsRules::verdictButtonLook(v).symbol;
    for (int selected : {0, 1, 2})
        names << selectAllLook(2, selected).symbol;
    for (Risk r : {Risk::Warn, Risk::Danger})
        names << TrashReview::riskSymbol(r);
    auto tree = ScanTree::create();
    FileNode* hidden = tree->makeNode(QStringLiteral("Hidden"), 1, false, 0);
    hidden->setIsSynthetic(true);
    names << FileIcon::symbolFor(hidden);
    return names;
}

}  // namespace

TEST(Symbols, EveryNameInTheSourcesHasAnIcon)
{
    const QList<Use> uses = symbolNamesInSources();
    // The scan itself works: it finds names we know are there.
    QSet<QString> found;
    for (const Use& u : uses)
        found.insert(u.name);
    for (const char* known : {"trash.slash", "exclamationmark.octagon.fill", "clock.arrow.circlepath", "folder"})
        EXPECT_TRUE(found.contains(QString::fromLatin1(known))) << known;

    QStringList missing;
    for (const Use& u : uses)
        if (!Icons::hasSymbol(u.name))
            missing << u.name + QStringLiteral(" (") + u.where + QLatin1Char(')');
    EXPECT_TRUE(missing.isEmpty()) << "no icon for: " << missing.join(QStringLiteral(", ")).toStdString();
}

TEST(Symbols, EveryNameBuiltAtRunTimeHasAnIcon)
{
    QStringList missing;
    for (const QString& name : symbolNamesBuiltAtRunTime())
        if (!name.isEmpty() && !Icons::hasSymbol(name) && !missing.contains(name))
            missing << name;
    EXPECT_TRUE(missing.isEmpty()) << "no icon for: " << missing.join(QStringLiteral(", ")).toStdString();
}

TEST(Symbols, EachIconDrawsSomething)
{
    // An SVG that parses but draws nothing would pass the checks above.
    int checked = 0;
    for (const QString& name : Icons::designSymbols() + QStringList{QStringLiteral("trash.slash")}) {
        const QImage img = Icons::pixmap(name, 20, Qt::black, 1).toImage();
        int inked = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                inked += qAlpha(img.pixel(x, y)) > 128 ? 1 : 0;
        EXPECT_GT(inked, 8) << name.toStdString();
        ++checked;
    }
    EXPECT_GT(checked, 50);
}
