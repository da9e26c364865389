/*
 * Sorts the found items into filters and words the menus and the footer around them. One
 * predicate, bigOldMatchesSince, decides membership; matches, count and filtered call it directly,
 * while visible and menuEntry go through count, so a menu number equals the length of the filtered
 * list for the same items and the same time. Titles and the order of the full filter list come
 * from a single table. moveMenu and footer turn destinations and ticked items into ready texts.
 * Nothing is kept between calls except three constant filter lists, each built on first use.
 */
#include "views/insights/BigOldPanelModel.h"

#include "model/scan/Fmt.h"

#include <algorithm>

namespace korvane::BigOldPanelModel {

namespace {

// The title is a plain UTF-8 literal so that the table can be constexpr; it becomes a QString when
// it is looked up.
struct BigOldFilterRow {
    Filter filter;
    const char* title;
};

// Row order is the order allFilters() returns. Titles also serve as lookup keys in
// filterFromTitle(), so they must differ from one another, and a new Filter value needs a row here
// or its title comes out empty.
constexpr BigOldFilterRow kBigOldFilterRows[] = {
    {Filter::All, "Everything"},
    {Filter::Old, "Not used in a year"},
    {Filter::Leftovers, "Leftovers & tests"},
    {Filter::Cloud, "In the cloud"},
    {Filter::Video, "Videos"},
    {Filter::Photo, "Photos"},
    {Filter::Music, "Music"},
    {Filter::Installers, "Installers & archives"},
    {Filter::Disks, "Disk images"},
    {Filter::Folders, "Folders"},
    {Filter::Other, "Other files"},
};

}  // namespace

const QList<Filter>& allFilters()
{
    // Built once from the table, which makes it cheap to ask for again and keeps the returned
    // reference valid for the life of the program.
    static const QList<Filter> all = [] {
        QList<Filter> out;
        for (const auto& r : kBigOldFilterRows)
            out.append(r.filter);
        return out;
    }();
    return all;
}

const QList<Filter>& worthChecking()
{
    static const QList<Filter> group{Filter::Old, Filter::Leftovers, Filter::Cloud};
    return group;
}

const QList<Filter>& byType()
{
    static const QList<Filter> group{Filter::Video,      Filter::Photo, Filter::Music, Filter::Installers,
                                     Filter::Disks,      Filter::Folders, Filter::Other};
    return group;
}

QString title(Filter f)
{
    for (const auto& r : kBigOldFilterRows) {
        if (r.filter == f)
            return QString::fromUtf8(r.title);
    }
    return {};
}

std::optional<Filter> filterFromTitle(const QString& text)
{
    // The text must equal the bare title, case included: "Videos" gives Filter::Video, while the
    // menu form "Videos (3)" gives nullopt because the count is not stripped.
    for (const auto& r : kBigOldFilterRows) {
        if (text == QString::fromUtf8(r.title))
            return r.filter;
    }
    return std::nullopt;
}

namespace {

// 365 days of 86,400 seconds; a leap day is not counted, so the cutoff can fall one calendar day
// later than the same date last year.
constexpr qint64 kBigOldYearSecs = 31'536'000;

// Whether `item` is in filter `f`, with "a year ago" worked out once by the
// caller: a list's count asks it for every item.
bool bigOldMatchesSince(Filter f, const BigItem& item, const QDateTime& yearAgo)
{
    using K = BigItem::Kind;
    // There is no default case, so a compiler that checks enum switches can point out a Filter
    // value left unhandled.
    switch (f) {
    case Filter::All: return true;
    // Strictly before the cutoff: an item last used exactly 365 days ago is not yet old.
    case Filter::Old: return item.lastUsed < yearAgo;
    case Filter::Leftovers: return item.leftoverReason.has_value();
    case Filter::Cloud: return item.cloud.has_value();
    case Filter::Video: return item.kind == K::Video;
    case Filter::Photo: return item.kind == K::Photo;
    case Filter::Music: return item.kind == K::Music;
    case Filter::Installers: return item.kind == K::Archive || item.kind == K::Installer;
    case Filter::Disks: return item.kind == K::Disk;
    // The kind Leftover belongs here, whereas Filter::Leftovers looks only at the reason text; an
    // item can therefore match either filter or both.
    case Filter::Folders: return item.kind == K::Folder || item.kind == K::Leftover;
    case Filter::Other: return item.kind == K::Document || item.kind == K::Other;
    }
    return false;
}

}  // namespace

bool matches(Filter f, const BigItem& item, const QDateTime& now)
{
    // Only Filter::Old reads the date, so for the others the subtraction is skipped and `now` just
    // fills the parameter.
    return bigOldMatchesSince(f, item, f == Filter::Old ? now.addSecs(-kBigOldYearSecs) : now);
}

int count(Filter f, const QList<BigItem>& items, const QDateTime& now)
{
    // Worked out before the pass so that all items are measured against the same cutoff.
    const QDateTime yearAgo = now.addSecs(-kBigOldYearSecs);
    return int(std::count_if(items.begin(), items.end(),
                             [&](const BigItem& i) { return bigOldMatchesSince(f, i, yearAgo); }));
}

QList<BigItem> filtered(Filter f, const QList<BigItem>& items, const QDateTime& now)
{
    const QDateTime yearAgo = now.addSecs(-kBigOldYearSecs);
    QList<BigItem> out;
    for (const BigItem& b : items) {
        if (bigOldMatchesSince(f, b, yearAgo))
            out.append(b);
    }
    return out;
}

QList<Filter> visible(const QList<Filter>& group, Filter chosen, const QList<BigItem>& items, const QDateTime& now)
{
    QList<Filter> out;
    for (Filter f : group) {
        // The chosen filter stays even at zero, or the menu would lose its current entry once the
        // last match is gone. For the others this walks the whole item list once per filter.
        if (f == chosen || count(f, items, now) > 0)
            out.append(f);
    }
    return out;
}

QString menuEntry(Filter f, const QList<BigItem>& items, const QDateTime& now)
{
    return title(f) + QStringLiteral(" (") + QString::number(count(f, items, now)) + QLatin1Char(')');
}

MoveMenu moveMenu(const QList<Destination>& destinations)
{
    MoveMenu menu;
    for (const Destination& d : destinations) {
        // Each destination list and its entry list grow together, so index i in one belongs to
        // index i in the other. A drive with unknown free space is listed by name alone.
        if (d.kind == Destination::Kind::Drive) {
            menu.drives.append(d);
            menu.driveEntries.append(d.free ? d.name + QStringLiteral(" · ") + Fmt::bytes(*d.free) + QStringLiteral(" free")
                                            : d.name);
        } else if (d.canFreeLocalCopy) {
            // Moving into a folder whose client keeps every file here frees nothing.
            menu.clouds.append(d);
            menu.cloudEntries.append(d.name);
        }
    }
    // Also reached when destinations exist but none is a drive or can free local copies.
    if (menu.drives.isEmpty() && menu.clouds.isEmpty())
        menu.emptyLine = QStringLiteral(
            "Connect an external drive, or a cloud drive that keeps files online-only (rclone, pCloud Drive, "
            "Nextcloud virtual files)");
    return menu;
}

Footer footer(const QList<BigItem>& ticked, bool scanningCloudDrive, const std::function<bool(const BigItem&)>& canFree)
{
    Footer f;
    int64_t total = 0;
    // Points into `ticked`, which outlives this call; nothing in the returned Footer refers to it.
    QList<const BigItem*> cloud;
    for (const BigItem& i : ticked) {
        total += i.node ? i.node->size : 0;
        if (i.cloud)
            cloud.append(&i);
    }
    f.selectedLine = QString::number(ticked.size()) + QStringLiteral(" selected · ") + Fmt::bytes(total);
    // Leaves both optionals unset and the help text empty, so only the selected line remains.
    if (cloud.isEmpty() || scanningCloudDrive)
        return f;
    QString what;
    // One ticked item in the cloud gives "it", three of three give "them", and one of three gives
    // "1 of them".
    if (cloud.size() == ticked.size())
        what = cloud.size() == 1 ? QStringLiteral("it") : QStringLiteral("them");
    else
        what = QString::number(cloud.size()) + QStringLiteral(" of them");
    QStringList services;
    for (const BigItem* i : cloud) {
        if (!services.contains(*i->cloud))
            services.append(*i->cloud);
    }
    // Each service is named once, and sorting keeps the sentence the same whatever order the items
    // come in.
    services.sort();
    f.cloudWarning = QStringLiteral("Move to Trash also deletes ") + what + QStringLiteral(" from ")
        + services.join(QStringLiteral(", ")) + QLatin1Char('.');
    // An empty std::function throws when called, so it is tested first and counts as "cannot
    // free". One freeable item is enough for the button, whose wording follows the number of cloud
    // items.
    const bool anyFreeable = std::any_of(cloud.begin(), cloud.end(), [&](const BigItem* i) { return canFree && canFree(*i); });
    if (anyFreeable)
        f.freeButton = QStringLiteral("Free up space, keep ") + (cloud.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"))
            + QStringLiteral(" in the cloud");
    f.freeHelp = QStringLiteral(
        "Removes the copy on this computer; the file stays in the cloud and downloads again when you open it. Only "
        "works for files that finished uploading.");
    return f;
}

}  // namespace korvane::BigOldPanelModel
