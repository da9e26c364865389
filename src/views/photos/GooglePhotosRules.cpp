/*
 * Turns the photo model's current values into the window's words and choices, without setting
 * anything in the model, so an answer is only as fresh as the call. The match functions build on
 * each other: tickedMatches filters the list by the ticks, tickedMatchGoogleIDs drops repeated ids
 * from that, and the sum, the footer line and the button state start from these two. Footer and
 * label choices depend on whether a report exists as well as on the tab.
 */
#include "views/photos/GooglePhotosRules.h"

#include "model/photos/PhotoHosts.h"
#include "model/scan/Fmt.h"

#include <QSet>

namespace korvane::GooglePhotosRules {

namespace {

using Phase = GooglePhotos::Phase;

QString counted(const QString& label, qsizetype count)
{
    // A plain integer, no grouping, between the parentheses.
    return label + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')');
}

bool scanning(const GooglePhotos& photos)
{
    return photos.state().phase == Phase::Scanning;
}

}  // namespace

int extras(const QList<PhotoGroup>& groups)
{
    // Counts what is left over when each group keeps one item: groups of 3, 1 and 0 items add 2, 0
    // and 0. The floor at 0 stops an empty group from taking one away from the others.
    int n = 0;
    for (const PhotoGroup& g : groups)
        n += int(std::max<qsizetype>(g.items.size() - 1, 0));
    return n;
}

QString tabLabel(const GooglePhotos& photos, GooglePhotosTab tab)
{
    // Similar, blurry and screenshot counts come from the report and read 0 until there is one,
    // while copies are counted from the model's own duplicates. On the two grouped tabs the number
    // is the spare items, not the groups: two groups of 3 give "Copies (4)".
    const std::optional<PhotoReport>& report = photos.report();
    switch (tab) {
    case GooglePhotosTab::Duplicates:
        return counted(QStringLiteral("Copies"), extras(photos.duplicates()));
    case GooglePhotosTab::Similar:
        return counted(QStringLiteral("Similar"), report ? extras(report->similar) : 0);
    case GooglePhotosTab::Failed:
        return counted(QStringLiteral("Blurry or dark"), report ? report->failed.size() : 0);
    case GooglePhotosTab::Screenshots:
        return counted(QStringLiteral("Screenshots"), report ? report->screenshots.size() : 0);
    case GooglePhotosTab::Big:
        return QStringLiteral("Big photos & videos");
    case GooglePhotosTab::Mac:
        // Without a list of matches the label carries no number, while an empty list gives "(0)",
        // so the two cases look different.
        if (const auto& matches = photos.macMatches())
            return counted(QStringLiteral("On this computer"), matches->size());
        return QStringLiteral("On this computer");
    case GooglePhotosTab::Storage:
        return QStringLiteral("Storage");
    case GooglePhotosTab::Page:
        return QStringLiteral("Google Photos");
    }
    // With no default in the switch, a compiler can warn about a tab that was added without a
    // label.
    return {};
}

QString status(const GooglePhotos& photos)
{
    const GooglePhotos::State& state = photos.state();
    switch (state.phase) {
    case Phase::Loading:
        return QStringLiteral("Opening Google Photos…");
    case Phase::SignIn:
        return QStringLiteral("Sign in below with your Google account. Korvane never sees your password: you're on "
                              "Google's own page.");
    case Phase::Ready: {
        QString line = QStringLiteral("Signed in");
        if (const auto& account = photos.account())
            line += QStringLiteral(" as ") + *account;
        return line + QStringLiteral(". Korvane looks at small previews of your pictures on this computer; nothing "
                                     "is changed until you say so.");
    }
    // These two phases show the text stored in the state itself, so whoever sets one of them has
    // to supply the words, or the line stays blank.
    case Phase::Scanning:
    case Phase::Failed:
        return state.text;
    case Phase::Done:
        // A trash note takes the place of the standing hint for as long as the model holds one.
        if (const auto& note = photos.trashNote())
            return *note;
        return QStringLiteral("Done. Tick what should go, then move it to Google Photos' trash.");
    }
    return {};
}

std::optional<StateButton> stateButton(const GooglePhotos::State& state)
{
    switch (state.phase) {
    case Phase::Scanning:
        return StateButton{QStringLiteral("Stop"), StateAction::Stop};
    case Phase::Failed:
        return StateButton{QStringLiteral("Try Again"), StateAction::TryAgain};
    // Ready and Done word the button differently but share one action. The view tests the action,
    // not the text, for the Return key and for the primary style.
    case Phase::Ready:
        return StateButton{QStringLiteral("Scan Library"), StateAction::Scan};
    case Phase::Done:
        return StateButton{QStringLiteral("Scan Again"), StateAction::Scan};
    case Phase::Loading:
    case Phase::SignIn:
        break;
    }
    return std::nullopt;
}

bool summaryShown(const GooglePhotos& photos)
{
    // Items alone are enough, so the row can also show in another phase, such as during a repeated
    // scan, if the library already holds some.
    return photos.state().phase == Phase::Done || !photos.items().isEmpty();
}

QString summary(const QList<GPhotoItem>& items)
{
    qint64 stills = 0;
    qint64 videos = 0;
    int64_t space = 0;
    for (const GPhotoItem& item : items) {
        ++(item.duration ? videos : stills);
        // An item whose space isn't known adds 0 here. The sums for ticked items use bytes()
        // instead, so the two kinds of total needn't agree.
        space += item.spaceTaken.value_or(0);
    }
    return photoNumber(stills) + QStringLiteral(" photos · ") + photoNumber(videos) + QStringLiteral(" videos · ")
           + Fmt::bytes(space) + QStringLiteral(" of your storage");
}

std::optional<QString> quotaLine(const std::optional<GooglePhotos::Quota>& quota)
{
    if (!quota)
        return std::nullopt;
    // The dot at the front joins this line to the counts, which the view places to its left.
    return QStringLiteral("· Google storage ") + Fmt::bytes(quota->used) + QStringLiteral(" of ")
           + Fmt::bytes(quota->total) + QStringLiteral(" used");
}

ListTexts listTexts(GooglePhotosTab tab)
{
    switch (tab) {
    case GooglePhotosTab::Duplicates:
        return {QStringLiteral("The same picture more than once: saved twice, sent back by a messenger, or uploaded "
                               "from two phones. The best copy stays (a favorite, else the biggest)."),
                QStringLiteral("No copies")};
    case GooglePhotosTab::Similar:
        return {QStringLiteral("Pictures taken moments apart that look nearly the same. The smallest file stays; "
                               "favorites are never ticked."),
                QStringLiteral("No similar shots")};
    case GooglePhotosTab::Failed:
        return {QStringLiteral("Almost black, blown out, or without any sharp detail: usually taken by accident. "
                               "Look before you tick: nothing here is ticked for you."),
                QStringLiteral("Nothing blurry or dark")};
    case GooglePhotosTab::Screenshots:
        return {QStringLiteral("Oldest first. Screenshots are often only needed for a day."),
                QStringLiteral("No screenshots")};
    case GooglePhotosTab::Big:
        return {QStringLiteral("Biggest first: what takes the most of your Google storage. Nothing here is ticked "
                               "for you."),
                QStringLiteral("Nothing takes up your storage")};
    // makeList asks for the texts before it branches on the tab, so these tabs need an answer too:
    // two empty strings.
    case GooglePhotosTab::Mac:
    case GooglePhotosTab::Storage:
    case GooglePhotosTab::Page:
        break;
    }
    return {};
}

bool backBarShown(const std::optional<QString>& pageHost)
{
    // An unknown or empty host is treated like the home page, which keeps the bar hidden until the
    // page has a real host.
    if (!pageHost || pageHost->isEmpty())
        return false;
    // The whole host has to match, so a subdomain of the home host counts as away, while a
    // difference in case does not.
    return pageHost->compare(PhotoHosts::current().home().host(), Qt::CaseInsensitive) != 0;
}

Footer footer(const GooglePhotos& photos, GooglePhotosTab tab)
{
    // Before there is a report no tab has a footer, and that includes the back bar of the page
    // tab.
    if (!photos.report())
        return Footer::None;
    switch (tab) {
    case GooglePhotosTab::Duplicates:
    case GooglePhotosTab::Similar:
    case GooglePhotosTab::Failed:
    case GooglePhotosTab::Screenshots:
    case GooglePhotosTab::Big:
        return Footer::Trash;
    case GooglePhotosTab::Mac: {
        const auto& matches = photos.macMatches();
        // This depends on the matches listed, not on the ticks, so the footer stays and reads
        // "Nothing ticked" when none is chosen.
        return matches && !matches->isEmpty() ? Footer::Match : Footer::None;
    }
    case GooglePhotosTab::Storage:
        return Footer::None;
    case GooglePhotosTab::Page:
        return backBarShown(photos.pageHost()) ? Footer::BackBar : Footer::None;
    }
    return Footer::None;
}

int64_t tickedBytes(const GooglePhotos& photos)
{
    int64_t sum = 0;
    // Each id is looked up in the library, and one that no longer resolves adds nothing.
    for (const QString& id : photos.selected())
        if (const GPhotoItem* item = photos.byID(id))
            sum += item->bytes();
    return sum;
}

QString trashFooterText(const GooglePhotos& photos)
{
    const QSet<QString>& ticked = photos.selected();
    if (ticked.isEmpty())
        return QStringLiteral("Nothing ticked");
    return photoNumber(ticked.size()) + QStringLiteral(" ticked · ") + Fmt::bytes(tickedBytes(photos));
}

std::optional<QString> emptyTrashLabel(const GooglePhotos& photos)
{
    const auto& bin = photos.bin();
    // This test comes before the one for emptying, so "Emptying…" shows only while the bin still
    // reports at least one item. No value here makes the view hide the button.
    if (!bin || bin->count < 1)
        return std::nullopt;
    if (photos.emptyingBin())
        return QStringLiteral("Emptying…");
    return QStringLiteral("Empty Trash (") + Fmt::bytes(bin->bytes) + QStringLiteral(")…");
}

QString trashButtonLabel(const GooglePhotos& photos)
{
    return photos.trashing() ? QStringLiteral("Moving…") : QStringLiteral("Move to Google Photos Trash");
}

bool trashButtonEnabled(const GooglePhotos& photos)
{
    // These are the model's selected, trashing and state values, and the view refreshes its
    // footers when one of them changes. A further value read here would need the same treatment in
    // modelChanged.
    return !photos.selected().isEmpty() && !photos.trashing() && !scanning(photos);
}

QList<MacMatch> tickedMatches(const GooglePhotos& photos)
{
    QList<MacMatch> out;
    // Walks the matches rather than the ticks: that gives list order, and a tick whose match is no
    // longer listed drops out.
    if (const auto& matches = photos.macMatches()) {
        const QSet<QString>& ticked = photos.matchTicked();
        for (const MacMatch& m : *matches)
            if (ticked.contains(m.id))
                out.append(m);
    }
    return out;
}

QStringList tickedMatchGoogleIDs(const GooglePhotos& photos)
{
    QStringList out;
    // Several files can match one online photo. Ticked matches with the ids X, X and Y give X, Y:
    // the set remembers what was seen and the list keeps the order.
    QSet<QString> seen;
    for (const MacMatch& m : tickedMatches(photos))
        if (!seen.contains(m.googleID)) {
            seen.insert(m.googleID);
            out.append(m.googleID);
        }
    return out;
}

int64_t tickedMatchBytes(const GooglePhotos& photos)
{
    int64_t sum = 0;
    // The side decides what is counted. Take two ticked files of 4 MB and 3 MB that match one
    // online photo of 5 MB: the Google side gives 5 MB, as the photo counts once, and the computer
    // side gives 7 MB.
    if (photos.matchSide() == MatchSide::Google) {
        for (const QString& id : tickedMatchGoogleIDs(photos))
            if (const GPhotoItem* item = photos.byID(id))
                sum += item->bytes();
    } else {
        for (const MacMatch& m : tickedMatches(photos))
            sum += m.macSize;
    }
    return sum;
}

QString matchFooterText(const GooglePhotos& photos)
{
    const QList<MacMatch> ticked = tickedMatches(photos);
    if (ticked.isEmpty())
        return QStringLiteral("Nothing ticked");
    return photoNumber(ticked.size()) + QStringLiteral(" ticked · ") + Fmt::bytes(tickedMatchBytes(photos));
}

QString matchButtonLabel(const GooglePhotos& photos)
{
    // On this side the label stays the same during a move, but matchButtonEnabled turns the button
    // off on either side while trashing() is true.
    if (photos.matchSide() == MatchSide::Mac)
        return QStringLiteral("Move to Trash on This Computer");
    return photos.trashing() ? QStringLiteral("Moving…") : QStringLiteral("Move to Google Photos Trash");
}

bool matchButtonEnabled(const GooglePhotos& photos)
{
    // Asks for listed matches, not bare ticks, so a tick without a listed match can't enable the
    // button.
    return !tickedMatches(photos).isEmpty() && !photos.trashing() && !scanning(photos);
}

Alert trashAlert(const GooglePhotos& photos)
{
    return {QStringLiteral("Move ") + photoNumber(photos.selected().size())
                + QStringLiteral(" to Google Photos' trash?"),
            QStringLiteral("They're removed from your library and from your phone's Google Photos. You can restore "
                           "them from Google Photos' trash until it's emptied (Google empties it after 30 days or "
                           "more)."),
            QStringLiteral("Move to Trash"), true};
}

Alert saverAlert()
{
    // The false at the end marks this as not destructive, unlike the other three alerts.
    return {QStringLiteral("Turn on Storage saver?"),
            QStringLiteral("New photos and videos are uploaded at a smaller size: photos up to 16 megapixels, videos "
                           "up to 1080p. What's already uploaded doesn't change. You can switch back in Google "
                           "Photos' settings."),
            QStringLiteral("Turn On"), false};
}

Alert emptyAlert(const GooglePhotos& photos)
{
    // With no bin known, a default one lets the alert still be put together.
    const GooglePhotos::Bin bin = photos.bin().value_or(GooglePhotos::Bin{});
    return {QStringLiteral("Empty Google Photos' trash?"),
            photoNumber(bin.count) + QStringLiteral(" items (") + Fmt::bytes(bin.bytes)
                + QStringLiteral(") are deleted for good, from every device. This can't be undone."),
            QStringLiteral("Empty Trash"), true};
}

QString matchTrashTitle(const GooglePhotos& photos)
{
    return QStringLiteral("Move ") + photoNumber(photos.matchTicked().size()) + QStringLiteral(" to ")
           + (photos.matchSide() == MatchSide::Mac ? QStringLiteral("the Trash on this computer?")
                                                   : QStringLiteral("Google Photos' trash?"));
}

Alert matchAlert(const GooglePhotos& photos)
{
    // matchSide names the side whose copies go, so the text promises that the other side's copies
    // stay.
    const QString text = photos.matchSide() == MatchSide::Mac
                             ? QStringLiteral("The copies in Google Photos stay. Put Back restores the files on this "
                                              "computer.")
                             : QStringLiteral("The files on this computer stay. You can restore the Google copies "
                                              "from Google Photos' trash until it's emptied.");
    return {matchTrashTitle(photos), text, QStringLiteral("Move to Trash"), true};
}

GooglePhotosTab tabForNewReport(const GooglePhotos& photos)
{
    // Copies come from the model and similar shots from the report, so the answer is right only
    // after both have been updated. The view therefore calls this from its queued refresh.
    if (!photos.duplicates().isEmpty())
        return GooglePhotosTab::Duplicates;
    if (photos.report() && !photos.report()->similar.isEmpty())
        return GooglePhotosTab::Similar;
    return GooglePhotosTab::Big;
}

std::optional<GooglePhotosTab> tabForWord(const QVariant& object)
{
    // Other types are turned away rather than converted, and a notification without the entry ends
    // here too, because an invalid variant has no string type.
    if (object.typeId() != QMetaType::QString)
        return std::nullopt;
    // Words must match exactly, case included. "big" and "videos" lead to the same tab.
    static const QList<std::pair<QString, GooglePhotosTab>> kWords{
        {QStringLiteral("duplicates"), GooglePhotosTab::Duplicates},
        {QStringLiteral("similar"), GooglePhotosTab::Similar},
        {QStringLiteral("failed"), GooglePhotosTab::Failed},
        {QStringLiteral("screenshots"), GooglePhotosTab::Screenshots},
        {QStringLiteral("big"), GooglePhotosTab::Big},
        {QStringLiteral("videos"), GooglePhotosTab::Big},
        {QStringLiteral("mac"), GooglePhotosTab::Mac},
        {QStringLiteral("storage"), GooglePhotosTab::Storage},
        {QStringLiteral("page"), GooglePhotosTab::Page},
    };
    const QString word = object.toString();
    for (const auto& [w, tab] : kWords)
        if (w == word)
            return tab;
    return std::nullopt;
}

}  // namespace korvane::GooglePhotosRules
