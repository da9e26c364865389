/*
 * Turns counts, sizes, suggestions and rules into ready-made wording and yes/no answers, working
 * from the arguments and keeping no state. An empty string or an empty optional means that the
 * piece is not to be shown. The count labels share one plural helper, the caution label and the
 * footer share one byte total, and both growth details build on the same two parts, so the wording
 * stays alike between them. The functions need no order of calls.
 */
#include "views/advisor/CleanupPanelModel.h"

#include "model/scan/FileNode.h"
#include "model/scan/Fmt.h"

namespace korvane::CleanupPanelModel {

namespace {
// Adds a plain "s" for any count but 1, zero included ("0 items"), so it suits only nouns with a
// regular plural.
QString cleanupCounted(qsizetype n, const QString& noun)
{
    return QString::number(n) + QLatin1Char(' ') + noun + (n == 1 ? QString() : QStringLiteral("s"));
}
}  // namespace

QString ruleCountText(qsizetype rules)
{
    return rules < 1 ? QString() : cleanupCounted(rules, QStringLiteral("rule"));
}

QString progressText(int candidateCount, int remembered)
{
    // With nothing remembered the wording is general: 5 candidates give "AI is double-checking 5
    // things…", and 0 leaves the number out. With 3 candidates and 12 remembered it reads "AI is
    // checking 3 new things… (12 remembered from last time)".
    if (remembered < 1) {
        QString text = QStringLiteral("AI is double-checking ");
        if (candidateCount >= 1)
            text += QString::number(candidateCount) + QLatin1Char(' ');
        return text + (candidateCount == 1 ? QStringLiteral("thing\u2026") : QStringLiteral("things\u2026"));
    }
    return QStringLiteral("AI is checking ") + QString::number(candidateCount) + QStringLiteral(" new thing") +
           (candidateCount == 1 ? QString() : QStringLiteral("s")) + QStringLiteral("\u2026 (") +
           QString::number(remembered) + QStringLiteral(" remembered from last time)");
}

std::optional<QString> potentialText(int64_t potential)
{
    if (potential < 1)
        return std::nullopt;
    return QStringLiteral("Up to ") + Fmt::bytes(potential) + QStringLiteral(" can be freed");
}

bool showAskAI(const HeaderState& s)
{
    return !s.running && !s.didRun && s.backendCanBeMade;
}

bool showSummary(const HeaderState& s, const std::optional<QString>& summary)
{
    // The optional is tested before it is read; a summary that is present but empty counts as
    // none.
    return !s.running && summary && !summary->isEmpty();
}

bool showEmptyMessage(bool running, qsizetype safeCount, qsizetype cautionCount)
{
    return !running && safeCount == 0 && cautionCount == 0;
}

int64_t totalSize(const QList<Suggestion>& items)
{
    int64_t sum = 0;
    // A suggestion without a node adds 0 instead of being read through a null pointer.
    for (const Suggestion& s : items)
        sum += s.node ? s.node->size : 0;
    return sum;
}

QString cautionLabel(const QList<Suggestion>& items)
{
    return cleanupCounted(items.size(), QStringLiteral("item")) + QStringLiteral(" \u00B7 ") +
           Fmt::bytes(totalSize(items));
}

QString keepersLabel(qsizetype count)
{
    return QStringLiteral("AI recommends keeping ") + cleanupCounted(count, QStringLiteral("big item"));
}

QString keptLabel(qsizetype count)
{
    return QStringLiteral("You chose to keep ") + cleanupCounted(count, QStringLiteral("item"));
}

Footer footer(const QList<Suggestion>& selected)
{
    // Ticked items enable the button, not their bytes: a selection that totals 0 bytes can still
    // be cleaned.
    if (selected.isEmpty())
        return {QStringLiteral("Tick what you want to remove"), false};
    return {QStringLiteral("Clean Up ") + Fmt::bytes(totalSize(selected)), true};
}

std::optional<QString> lockNote(Verdict verdict, CleanAction effective, bool synthetic,
                                const std::optional<QString>& blockedReason)
{
    // The order matters: a row kept by its verdict or one that can be cleaned gets no note, and a
    // synthetic item gets its own note before any blocked reason is looked at.
    if (verdict == Verdict::Keep || effective != CleanAction::None)
        return std::nullopt;
    if (synthetic)
        return QStringLiteral("This isn't a regular file, so there's nothing to delete directly.");
    if (!blockedReason)
        return std::nullopt;
    // The case is chosen by the reason's wording, so rewording "home folder" where the reason is
    // made changes the note shown here.
    if (blockedReason->contains(QStringLiteral("home folder")))
        return QStringLiteral("\U0001F512 This is a system-wide folder, so the system asks for your password to "
                              "remove it. Korvane won't do that for you: click Show and drag it to the Trash in "
                              "the file manager.");
    // The reason is followed by a second sentence, so it has to bring its own full stop.
    return QStringLiteral("\U0001F512 ") + *blockedReason + QStringLiteral(" Korvane won't remove it.");
}

std::optional<UserRule> keepingRule(const std::vector<UserRule>& rules, const QString& path, double mtime)
{
    for (const UserRule& r : rules) {
        if (r.kind == UserRule::Kind::Keep && r.covers(path, mtime))
            return r;
    }
    return std::nullopt;
}

std::optional<QString> ruleLine(const std::optional<UserRule>& rule)
{
    // The rule is recognised by how its summary begins, curly quote included; that wording and
    // this prefix must change together.
    if (!rule || rule->summary.startsWith(QStringLiteral("Keep \u201C")))
        return std::nullopt;
    return QStringLiteral("Your rule: ") + rule->summary;
}

QString growthName(const Growth& g)
{
    const qsizetype slash = g.path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? g.path : g.path.mid(slash + 1);
}

QString growthAmount(const Growth& g)
{
    return QStringLiteral("+") + Fmt::bytes(g.after - g.before);
}

namespace {
// "<before> → <after> since <date> · " and the parent's place.
std::pair<QString, QString> growthDetailParts(const Growth& g)
{
    // "/data/media/raw" gives the parent "/data/media". For "/data" the slash is at 0, and cutting
    // there would leave nothing, so the root is written instead.
    const qsizetype slash = g.path.lastIndexOf(QLatin1Char('/'));
    const QString parent = slash > 0 ? g.path.left(slash) : QStringLiteral("/");
    // Without the earlier scan's date, no "since" with nothing after it.
    const QString since = g.since.isValid()
        ? QStringLiteral(" since ") + Fmt::abbreviatedDate(g.since.toLocalTime().date())
        : QString();
    return {Fmt::bytes(g.before) + QStringLiteral(" \u2192 ") + Fmt::bytes(g.after) + since + QStringLiteral(" \u00B7 "),
            Fmt::tilde(parent)};
}
}  // namespace

QString growthDetail(const Growth& g)
{
    const auto [figures, place] = growthDetailParts(g);
    return figures + place;
}

QString growthDetailFitted(const Growth& g, const QFontMetrics& metrics, int width)
{
    const auto [figures, place] = growthDetailParts(g);
    const int left = width - metrics.horizontalAdvance(figures);
    // When the figures alone are wider than the row, the room left is negative and both one-line
    // forms are passed over. At width 300 the place needs at least 120 pixels beside the figures:
    // 150 left cuts it on the same line, 100 left moves it to a second line.
    if (metrics.horizontalAdvance(place) <= left)
        return figures + place;
    // Cut in its middle beside the figures while enough of it stays to
    // read; else on a line of its own under them, cut in its middle there.
    if (left >= width * 2 / 5)
        return figures + metrics.elidedText(place, Qt::ElideMiddle, left);
    // The 3 is the length of the separator that growthDetailParts puts at the end of the figures;
    // change both together.
    const QString figuresAlone = figures.chopped(3);  // without " · "
    return metrics.elidedText(figuresAlone, Qt::ElideRight, width) + QLatin1Char('\n')
           + metrics.elidedText(place, Qt::ElideMiddle, width);
}

}  // namespace korvane::CleanupPanelModel
