/*
 * Works out which Trash items are listed, in what order, which are ticked, and the sentences that
 * describe them. facts() condenses the inputs into per-item arrays plus a sort order and keeps
 * them in m_facts; the lists and counts read from there. The person's `choice` stays outside that
 * cache and is laid over it by tickedAt() at read time, so a click never forces a new sort. Labels
 * and bulk texts are then built from the resulting counts. The functions for the origin line, the
 * symbol and the name check are static and depend on their arguments alone.
 */
#include "views/results/EmptyTrashReviewRules.h"

#include "model/scan/FileNode.h"
#include "model/scan/Fmt.h"

#include <QFontMetrics>

#include <algorithm>
#include <numeric>
#include <vector>

namespace korvane {

// Turns a risk into a number that grows with severity, so that facts() can sort on it without
// relying on the enum's own order.
static int rank(Risk r)
{
    return r == Risk::Danger ? 2 : r == Risk::Warn ? 1 : 0;
}

// An item without a tree node counts as 0 bytes, so the totals cover just the items whose node is
// known.
static int64_t sizeOf(const TrashItem& item)
{
    return item.node ? item.node->size : 0;
}

// Falls back to the last part of the item's URL when there is no tree node to ask.
static QString nameOf(const TrashItem& item)
{
    return item.node ? item.node->name() : item.url.fileName();
}

// Having a value here is what "flagged" means to isFlagged() and isTicked(). A stored result of
// Risk::Ok is therefore returned as nothing, the same as a path that has no result.
std::optional<TrashCheck> TrashReview::check(const TrashItem& item) const
{
    // Tested before the lookup so that a shrunk original is not flagged even if the check stored a
    // warning or danger for its path. facts() applies the same rule and has to stay in step with
    // this.
    if (shrunkOriginal(item))
        return std::nullopt;
    const auto it = checks.constFind(item.path());
    if (it == checks.constEnd() || it->first == Risk::Ok)
        return std::nullopt;
    return TrashCheck{it->first, it->second};
}

Risk TrashReview::risk(const TrashItem& item) const
{
    const auto c = check(item);
    return c ? c->risk : Risk::Ok;
}

// The cache is filled from const methods, which is why m_facts is mutable. The returned reference
// points into it, so a later call after an input changed rewrites what the caller is holding.
const TrashReview::Facts& TrashReview::facts() const
{
    Facts& f = m_facts;
    // f.items and f.checks are implicitly shared copies of the inputs. Any write to an input
    // detaches it from the copy, so comparing storage spots a change without comparing elements.
    // The test function can't be compared, hence its revision number: if its answers change, it
    // must be assigned again to be noticed.
    if (f.valid && items.isSharedWith(f.items) && checks.isSharedWith(f.checks)
        && isShrunkOriginal.revision() == f.shrunkRevision)
        return f;
    // The values follow the field order in Facts, so a new field there must be placed here too.
    // The empty braces clear the arrays of the previous round before the loop appends to them.
    f = Facts{items, checks, isShrunkOriginal.revision(), true, {}, {}, {}, {}};
    const qsizetype n = items.size();
    f.paths.reserve(n);
    f.risks.reserve(n);
    f.shrunk.reserve(n);
    std::vector<int> ranks;
    ranks.reserve(size_t(n));
    for (const TrashItem& item : items) {
        const QString path = item.path();
        const bool shrunk = shrunkOriginal(item);
        // Using the end iterator for a shrunk original makes it fall through to Risk::Ok below,
        // which matches what check() and risk() say about it.
        const auto it = shrunk ? checks.constEnd() : checks.constFind(path);
        const Risk risk = it == checks.constEnd() ? Risk::Ok : it->first;
        f.paths.append(path);
        f.risks.append(risk);
        f.shrunk.append(shrunk);
        ranks.push_back(rank(risk));
    }
    // Each item's risk is worked out once above; the sort compares numbers.
    f.order.resize(n);
    // The items stay where they are; what gets sorted is a list of their indexes, so paths, risks
    // and shrunk keep lining up with items.
    std::iota(f.order.begin(), f.order.end(), 0);
    // Higher rank first, then the later `added`. For ranks 0, 2, 0 and added 5, 1, 9 the order
    // becomes 1, 2, 0. Being stable, the sort leaves items equal in both in their input order, so
    // rows don't swap places between rebuilds.
    std::stable_sort(f.order.begin(), f.order.end(), [&](int a, int b) {
        if (ranks[size_t(a)] != ranks[size_t(b)])
            return ranks[size_t(a)] > ranks[size_t(b)];
        return items.at(a).added > items.at(b).added;
    });
    return f;
}

// An explicit choice wins in both directions; without one, an item is ticked exactly when its risk
// is Ok. The index i is a position in f.items, not a row of the sorted list.
bool TrashReview::tickedAt(const Facts& f, int i) const
{
    const auto it = choice.constFind(f.paths.at(i));
    return it != choice.constEnd() ? *it : f.risks.at(i) == Risk::Ok;
}

// Gives the same answer as tickedAt() for a single item, without needing its index or building the
// cache. The two must change together, or a row's tick and the totals would disagree.
bool TrashReview::isTicked(const TrashItem& item) const
{
    const auto it = choice.constFind(item.path());
    if (it != choice.constEnd())
        return *it;
    return !check(item).has_value();
}

// Turning a tick off always goes through and is stored as an explicit false, which also overrides
// the default tick of an unflagged item.
bool TrashReview::tick(const TrashItem& item, bool on)
{
    // A danger item can be set to on here only if `choice` already holds true for its path, so the
    // caller has to enter that itself once the name was typed. Unticking replaces the true with
    // false, and the next attempt is refused again.
    if (on && isDanger(item) && !choice.value(item.path(), false))
        return false;
    choice.insert(item.path(), on);
    return true;
}

QList<TrashItem> TrashReview::selectable() const
{
    const Facts& f = facts();
    QList<TrashItem> out;
    for (int i : f.order)
        if (f.risks.at(i) != Risk::Danger)
            out.append(f.items.at(i));
    return out;
}

// With one Ok, one Warn and one Danger item and no explicit choices, this gives ticked 1,
// selectable 2 and selectableTicked 1. A ticked danger item adds to ticked and tickedSize but not
// to the selectable pair.
TrashReview::Counts TrashReview::counts() const
{
    const Facts& f = facts();
    Counts c;
    for (qsizetype i = 0; i < f.items.size(); ++i) {
        const bool on = tickedAt(f, int(i));
        if (on) {
            ++c.ticked;
            c.tickedSize += sizeOf(f.items.at(i));
        }
        if (f.risks.at(i) != Risk::Danger) {
            ++c.selectable;
            c.selectableTicked += on ? 1 : 0;
        }
    }
    return c;
}

std::pair<int, int> TrashReview::selectableCounts() const
{
    const Counts c = counts();
    return {c.selectable, c.selectableTicked};
}

// Writes an explicit choice even where it equals the default, so these items keep their tick if
// their risk changes later. Danger items are passed over both ways: switching everything off
// leaves a ticked one ticked. Since `choice` is not an input of facts(), f stays valid during the
// loop.
void TrashReview::setAllSelectable(bool on)
{
    const Facts& f = facts();
    for (int i : f.order)
        if (f.risks.at(i) != Risk::Danger)
            choice.insert(f.paths.at(i), on);
}

QList<TrashItem> TrashReview::listed() const
{
    const Facts& f = facts();
    QList<TrashItem> out;
    out.reserve(f.order.size());
    for (int i : f.order)
        out.append(f.items.at(i));
    return out;
}

QList<TrashItem> TrashReview::ticked() const
{
    const Facts& f = facts();
    QList<TrashItem> out;
    for (int i : f.order)
        if (tickedAt(f, i))
            out.append(f.items.at(i));
    return out;
}

// Sums the inputs directly, because neither the order nor the risks matter for a total.
int64_t TrashReview::listedSize() const
{
    int64_t sum = 0;
    for (const TrashItem& item : items)
        sum += sizeOf(item);
    return sum;
}

int64_t TrashReview::tickedSize() const
{
    return counts().tickedSize;
}

int TrashReview::flaggedCount() const
{
    const Facts& f = facts();
    return int(std::count_if(f.risks.begin(), f.risks.end(), [](Risk r) { return r != Risk::Ok; }));
}

int TrashReview::shrunkCount() const
{
    const Facts& f = facts();
    return int(std::count(f.shrunk.begin(), f.shrunk.end(), true));
}

bool TrashReview::anyDanger() const
{
    const Facts& f = facts();
    return std::find(f.risks.begin(), f.risks.end(), Risk::Danger) != f.risks.end();
}

QString TrashReview::title() const
{
    if (items.isEmpty())
        return QStringLiteral("The Trash is empty");
    return Fmt::bytes(listedSize()) + QStringLiteral(" in the Trash");
}

// The states are tried in order of precedence: an unreadable Trash hides the checking text, and
// that hides the result. An empty, finished list gives an empty string rather than claiming
// something was checked.
QString TrashReview::subtitle(bool checking, bool unreadable) const
{
    if (unreadable)
        return QStringLiteral("Some of the Trash is locked (system or other people's files). Only what Korvane put "
                              "there is shown.");
    const int n = int(items.size());
    if (checking)
        return QStringLiteral("Checking %1 item%2 for anything you might still want…")
            .arg(n)
            .arg(n == 1 ? QString() : QStringLiteral("s"));
    const int f = flaggedCount();
    if (f == 0)
        return n == 0 ? QString() : QStringLiteral("Checked: nothing here looks like something you'd miss.");
    // The plural s travels with the verb: " item" joins " looks" for one and "s look" for more, as
    // in "2 items look".
    const bool one = f == 1;
    return QString::number(f) + QStringLiteral(" item") + (one ? QStringLiteral(" looks") : QStringLiteral("s look"))
           + QStringLiteral(" worth a second look. ") + (one ? QStringLiteral("It's") : QStringLiteral("They're"))
           + QStringLiteral(" on top and unticked; tick ") + (one ? QStringLiteral("it") : QStringLiteral("them"))
           + QStringLiteral(" if you're sure.");
}

QString TrashReview::shrunkNote() const
{
    const int m = shrunkCount();
    if (m == 0)
        return QString();
    if (m == 1)
        return QStringLiteral("1 item is the original of a file you shrunk. The smaller version is already in its "
                              "place, so deleting the original changes nothing: everything keeps working as before.");
    return QString::number(m)
           + QStringLiteral(" items are originals of files you shrunk. The smaller versions are already in their "
                            "place, so deleting the originals changes nothing: everything keeps working as before.");
}

QString TrashReview::deleteLabel(bool checking) const
{
    if (checking)
        return QStringLiteral("Checking…");
    // Zero is handled before the comparison with the list size below, otherwise an empty list,
    // with 0 of 0 ticked, would read "Delete all".
    const Counts c = counts();
    if (c.ticked == 0)
        return QStringLiteral("Tick what to delete");
    return QStringLiteral("Delete ") + (c.ticked == items.size() ? QStringLiteral("all") : QString::number(c.ticked))
           + QStringLiteral(" for good · ") + Fmt::bytes(c.tickedSize) + QStringLiteral("…");
}

bool TrashReview::deleteEnabled(bool checking, bool cleaning, bool unreadable) const
{
    if (checking || cleaning || unreadable)
        return false;
    // Stops at the first ticked item instead of calling counts(), as no total is needed.
    const Facts& f = facts();
    for (qsizetype i = 0; i < f.items.size(); ++i)
        if (tickedAt(f, int(i)))
            return true;
    return false;
}

QString TrashReview::bulkTitle() const
{
    const qsizetype k = ticked().size();
    return QStringLiteral("Delete %1 item%2 (%3) for good?")
        .arg(k)
        .arg(k == 1 ? QString() : QStringLiteral("s"))
        .arg(Fmt::bytes(tickedSize()));
}

QString TrashReview::bulkMessage() const
{
    const QList<TrashItem> chosen = ticked();
    int f = 0, s = 0;
    // A shrunk original is not flagged, so no item is counted in both f and s.
    for (const TrashItem& item : chosen) {
        f += isFlagged(item) ? 1 : 0;
        s += shrunkOriginal(item) ? 1 : 0;
    }
    QString text;
    if (f >= 1)
        text += QString::number(f) + QStringLiteral(" of them ") + (f == 1 ? QStringLiteral("was") : QStringLiteral("were"))
                + QStringLiteral(" flagged by the check. ");
    // The isEmpty() test matters because with nothing chosen s and the size are both 0 and would
    // match. Of 5 chosen items with 1 shrunk original, the other branch runs and says "1 is the
    // original of a file you shrunk; the smaller version stays in place."
    if (!chosen.isEmpty() && s == chosen.size())
        text += QStringLiteral("These are originals of files you shrunk. The smaller versions stay where they are, so "
                               "everything keeps working as before. ");
    else if (s >= 1)
        text += QString::number(s) + QStringLiteral(" ")
                + (s == 1 ? QStringLiteral("is the original of a file") : QStringLiteral("are originals of files"))
                + QStringLiteral(" you shrunk; the smaller version")
                + (s == 1 ? QStringLiteral(" stays") : QStringLiteral("s stay")) + QStringLiteral(" in place. ");
    return text + QStringLiteral("This can't be undone.");
}

QString TrashReview::singleTitle(const TrashItem& item) const
{
    return QStringLiteral("Delete “") + nameOf(item) + QStringLiteral("” for good?");
}

QString TrashReview::singleMessage(const TrashItem& item) const
{
    QString text;
    if (shrunkOriginal(item))
        text = QStringLiteral("This is the original of a file you shrunk. The smaller version stays where it is, so "
                              "everything keeps working as before. ");
    return text + Fmt::bytes(sizeOf(item)) + QStringLiteral(" is deleted permanently. This can't be undone.");
}

std::optional<QString> TrashReview::singleDeleteRefusal(bool cleaning)
{
    if (cleaning)
        return QStringLiteral("Wait until the cleanup or the Trash is done");
    return std::nullopt;
}

namespace {
// The origin line's words after the folder.
QString fromLineTail(bool unknownOrigin, const QString& since)
{
    QString tail;
    if (unknownOrigin)
        tail += QStringLiteral(" (unknown, goes to Desktop)");
    return tail + QStringLiteral(" · in the Trash since ") + since;
}
}  // namespace

QString TrashReview::fromLine(const QString& folder, bool unknownOrigin, const QString& since, const QFontMetrics& fm,
                              int width)
{
    const QString head = QStringLiteral("From ");
    const QString tail = fromLineTail(unknownOrigin, since);
    const QString whole = head + folder + tail;
    if (fm.horizontalAdvance(whole) <= width)
        return whole;
    // On one line when the folder keeps a few letters beside the words;
    // otherwise the folder fills the first line and the words wrap below.
    const int room = width - fm.horizontalAdvance(head + tail);
    // The sample text stands for the least folder width worth showing, measured in the current
    // font. If the words leave 50 pixels and the sample needs 60, the wrapped form is used; with
    // 80 left, the folder is elided to 80. Room can be negative when the words alone are too wide,
    // which also lands here.
    if (room < fm.horizontalAdvance(QStringLiteral("~/Doc…nts")))
        return wrappedFromLine(folder, unknownOrigin, since, fm, width);
    QString shortened = fm.elidedText(folder, Qt::ElideMiddle, std::max(0, room));
    if (shortened.isEmpty())
        shortened = QStringLiteral("…");
    return head + shortened + tail;
}

QString TrashReview::wrappedFromLine(const QString& folder, bool unknownOrigin, const QString& since,
                                     const QFontMetrics& fm, int width)
{
    const QString head = QStringLiteral("From ");
    // Only "From " is set off against the width, so the result is usually wider than one line. No
    // line break is inserted: the widget showing it has to wrap words. An empty folder is shown as
    // "…".
    QString shortened = fm.elidedText(folder, Qt::ElideMiddle, std::max(0, width - fm.horizontalAdvance(head)));
    if (shortened.isEmpty())
        shortened = QStringLiteral("…");
    return head + shortened + fromLineTail(unknownOrigin, since);
}

// Every risk other than Danger gets the triangle, Ok included, so ask for a symbol only when the
// item is flagged.
QString TrashReview::riskSymbol(Risk risk)
{
    return risk == Risk::Danger ? QStringLiteral("exclamationmark.octagon.fill")
                                : QStringLiteral("exclamationmark.triangle.fill");
}

// The name shown comes from nameOf(); the name handed to nameMatches() should be the same one, or
// the person can't type what is asked for.
QString TrashReview::namePrompt(const TrashItem& item)
{
    return QStringLiteral("To delete “") + nameOf(item) + QStringLiteral("” (") + Fmt::bytes(sizeOf(item))
           + QStringLiteral(") for good, type its name:");
}

bool TrashReview::nameMatches(const QString& typed, const QString& name)
{
    qsizetype from = 0, to = typed.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (from < to && blank(typed.at(from)))
        ++from;
    // The bound `to > from` keeps input of nothing but blanks from running past the start; it ends
    // as an empty core.
    while (to > from && blank(typed.at(to - 1)))
        --to;
    const QString core = typed.mid(from, to - from);
    // An empty name matches nothing, so leaving the field blank can't confirm a deletion. Both
    // sides are composed first, so "é" typed as one character equals a name that stores it as e
    // plus a combining accent.
    return !name.isEmpty()
           && core.normalized(QString::NormalizationForm_C) == name.normalized(QString::NormalizationForm_C);
}

}  // namespace korvane
