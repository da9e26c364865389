/*
 * Carries out the photo commands of the automation mode and writes their reports as "gphotos-"
 * state files. Some functions only turn a raw answer, an argument or the model's state into values
 * or text; the commands call the model or its channel and hand the answers to those functions. A
 * report that depends on an answer is written in its callback, so a command can return before its
 * file is there. Raw answers are nested arrays read by position, and each position is tested for
 * length and type first, because rows can be shorter than expected.
 */
#include "model/automation/AutomationPhotos.h"

#include "model/automation/AutomationFiles.h"
#include "model/automation/AutomationForms.h"
#include "model/photos/GooglePhotos.h"
#include "model/photos/PhotoChannel.h"
#include "model/photos/PhotoRequests.h"
#include "model/photos/PreviewSession.h"
#include "model/scan/Fmt.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <memory>

namespace korvane::automation {

namespace {

std::function<GooglePhotos*()>& photoProvider()
{
    // Made on first use, so it exists whenever setPhotoModel or photoModel runs, whatever the
    // order of static initialisation. It stays empty until a provider is set.
    static std::function<GooglePhotos*()> provider;
    return provider;
}

QString photoPhaseName(GooglePhotos::Phase phase)
{
    // There is no default case, so a compiler that checks enum switches can point out a phase
    // added later. A value outside the list gives an empty name.
    switch (phase) {
    case GooglePhotos::Phase::Scanning: return QStringLiteral("scanning");
    case GooglePhotos::Phase::Failed: return QStringLiteral("failed");
    case GooglePhotos::Phase::Loading: return QStringLiteral("loading");
    case GooglePhotos::Phase::SignIn: return QStringLiteral("signIn");
    case GooglePhotos::Phase::Ready: return QStringLiteral("ready");
    case GooglePhotos::Phase::Done: return QStringLiteral("done");
    }
    return QString();
}

// scanning("Listing your library… 500 so far"), failed("…"), or the bare case name.
QString photoStateText(const GooglePhotos::State& state)
{
    const QString name = photoPhaseName(state.phase);
    if (state.phase == GooglePhotos::Phase::Scanning || state.phase == GooglePhotos::Phase::Failed)
        return name + QLatin1Char('(') + printedText(state.text) + QLatin1Char(')');
    return name;
}

QStringList sortedIds(const QSet<QString>& ids)
{
    // A QSet has no fixed order; sorting makes the same selection print the same way each time.
    QStringList list(ids.cbegin(), ids.cend());
    list.sort();
    return list;
}

// The trash listing's call, [null].
QFuture<QJsonValue> listTrash(GooglePhotos& photos)
{
    return photos.channel().call(PhotoRequests::kBinList, QJsonArray{QJsonValue()});
}

QStringList trashIds(const QList<TrashEntry>& entries)
{
    QStringList ids;
    // Entries without an id are left out, so this list can be shorter than the entries it came
    // from.
    for (const TrashEntry& e : entries)
        if (e.id)
            ids.append(*e.id);
    return ids;
}

// Milliseconds since 1970 as the printed date of that second.
QString photoTakenDate(double ms)
{
    // NaN and infinity become 0, the start of 1970, because turning them into an integer is
    // undefined.
    if (!std::isfinite(ms))
        ms = 0;
    // Rounds down instead of towards zero, so times before 1970 land in their own second: -1500 ms
    // gives -2, not -1. The clamp then keeps the value within what the cast and the four-digit
    // year can hold.
    const double seconds = std::floor(ms / 1000);
    constexpr double kFarSeconds = 253402300799.0;  // the last second of year 9999
    const qint64 clamped = qint64(std::clamp(seconds, -kFarSeconds, kFarSeconds));
    return printedDate(QDateTime::fromSecsSinceEpoch(clamped, QTimeZone::utc()));
}

// Runs `then` once the model's trash run has ended: at once (from the event
// loop) when none runs, else after the change that ends it, so the run's
// note is in place by then.
void afterTrashing(GooglePhotos& photos, const std::function<void()>& then)
{
    if (!photos.trashing()) {
        // The model is the timer's context object, so `then` is dropped if the model is destroyed
        // first. The same holds for the connection below.
        QTimer::singleShot(0, &photos, then);
        return;
    }
    // The handle sits behind a shared pointer because the lambda needs it to disconnect itself,
    // yet connect() returns it only after the lambda has been made.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&photos, &StateNotifier::changed, &photos,
                                   [p = &photos, connection, then](const StateValueBase* which) {
                                       // The signal reports changes of different values, so the
                                       // pointer picks out the trashing flag; a change that leaves
                                       // the flag set is passed over too.
                                       if (which != &p->trashing || p->trashing())
                                           return;
                                       // Disconnected first so that a later run cannot call `then`
                                       // again. The zero timer lets the code that ended the run
                                       // finish before `then` reads the model.
                                       QObject::disconnect(*connection);
                                       QTimer::singleShot(0, p, then);
                                   });
}

}  // namespace

void setPhotoModel(std::function<GooglePhotos*()> provider)
{
    // Replaces the earlier provider; an empty function makes photoModel return null again.
    photoProvider() = std::move(provider);
}

GooglePhotos* photoModel()
{
    // The provider is asked at each call and its pointer is not kept here, so the model may be
    // made or replaced later.
    const auto& provider = photoProvider();
    return provider ? provider() : nullptr;
}

QList<TrashEntry> trashEntries(const QJsonValue& answer)
{
    QList<TrashEntry> entries;
    // toArray() gives an empty array for a value of another type, so a malformed answer and an
    // empty trash both return no entries.
    const QJsonArray top = answer.toArray();
    if (top.isEmpty() || !top.first().isArray())
        return entries;
    // Each row is an array with the id at 0, the number at 2 and the key at 3. The answer [[["a",
    // null, 12.5, "k"]]] gives one entry with length 4, id "a", number 12.5 and key "k". A row
    // ["a"] still gives an entry, with length 1 and no number or key; a row that is not an array
    // is skipped.
    for (const QJsonValue& value : top.first().toArray()) {
        if (!value.isArray())
            continue;
        const QJsonArray a = value.toArray();
        TrashEntry e;
        e.length = a.size();
        if (a.size() > 0 && a[0].isString())
            e.id = a[0].toString();
        if (a.size() > 2 && a[2].isDouble())
            e.number = a[2].toDouble();
        if (a.size() > 3 && a[3].isString())
            e.key = a[3].toString();
        entries.append(e);
    }
    return entries;
}

double restoreNumber(const QString& argument)
{
    // A number as written, nothing around it.
    if (argument.isEmpty() || argument.trimmed() != argument)
        return -1;
    // Parsed by the C locale's rules: "12.5" gives 12.5 and "12,5" gives -1. As -1 also marks a
    // failure, an argument written as "-1" cannot be told from one.
    bool ok = false;
    const double n = argument.toDouble(&ok);
    return ok ? n : -1;
}

std::optional<RpcArguments> rpcArguments(const QString& argument)
{
    // Leading blanks are skipped, the next word is the id, and what follows the one blank after it
    // is kept untouched. For "  abc [1, 2]" the start is 2 and the blank 5, which gives the id
    // "abc" and the json "[1, 2]".
    qsizetype start = 0;
    while (start < argument.size() && argument[start] == QLatin1Char(' '))
        ++start;
    if (start == argument.size())
        return std::nullopt;
    const qsizetype blank = argument.indexOf(QLatin1Char(' '), start);
    RpcArguments out;
    out.id = argument.mid(start, blank < 0 ? -1 : blank - start);
    // With "abc" or "abc " the json stays unset, and gphotosRpc then sends an empty array.
    if (blank >= 0 && blank + 1 < argument.size())
        out.json = argument.mid(blank + 1);
    return out;
}

QString gphotosDump(const GooglePhotos& photos)
{
    int videos = 0;
    int sized = 0;
    int64_t total = 0;
    int64_t counted = 0;
    for (const GPhotoItem& item : photos.items()) {
        // An item with a duration counts as a video. The total covers just the items whose size is
        // known, which is why their number is printed beside it as "sized".
        videos += item.duration ? 1 : 0;
        if (item.size) {
            ++sized;
            total += *item.size;
        }
        counted += item.spaceTaken.value_or(0);
    }
    const auto& quota = photos.quota();
    const QString quotaText = quota ? Fmt::bytes(quota->used) + QLatin1Char('/') + Fmt::bytes(quota->total)
                                          + QStringLiteral(" photos=") + Fmt::bytes(quota->photos)
                                    : QStringLiteral("nil");
    // Group sizes, not ids: groups of 2 and 3 items print as [2, 3].
    QList<int64_t> dups;
    for (const PhotoGroup& g : photos.duplicates())
        dups.append(g.items.size());
    const auto& report = photos.report();
    QList<int64_t> similar;
    if (report)
        for (const PhotoGroup& g : report->similar)
            similar.append(g.items.size());
    // The member pointer picks which list of the report to count. -1 means that there is no
    // report, 0 that its list is empty; "similar" prints [] in both cases.
    const auto reportCount = [&report](const QList<PhotoItem> PhotoReport::*list) {
        return report ? QString::number(((*report).*list).size()) : QStringLiteral("-1");
    };
    // The two lines are filled in separately, each with its own markers from %1. The note goes in
    // last, so a percent sign in it is not read as a marker.
    return QStringLiteral("state=%1 account=%2 items=%3 videos=%4 sized=%5 total=%6 counted=%7 quota=%8\n")
               .arg(photoStateText(photos.state()), printedFlag(photos.account().has_value()))
               .arg(photos.items().size())
               .arg(videos)
               .arg(sized)
               .arg(Fmt::bytes(total), Fmt::bytes(counted), quotaText)
        + QStringLiteral("dups=%1 similar=%2 failed=%3 screenshots=%4 videos=%5 selected=%6 note=%7")
              .arg(printedList(dups), printedList(similar), reportCount(&PhotoReport::failed),
                   reportCount(&PhotoReport::screenshots), reportCount(&PhotoReport::videos))
              .arg(photos.selected().size())
              .arg(photos.trashNote().value_or(QString()));
}

QString noPickLine(const GooglePhotos& photos)
{
    const auto& report = photos.report();
    // Takes the extras of the first similar group, the same ones that gphotosTrashOne compares
    // with the selection, so the line shows both sides of a comparison that gave no pick.
    QStringList extras;
    if (report && !report->similar.isEmpty())
        for (const PhotoItem& p : report->similar.first().extras())
            extras.append(p.id);
    return QStringLiteral("no pick: similar=%1 extras=%2 selected=%3")
        .arg(report ? QString::number(report->similar.size()) : QStringLiteral("-1"), printedList(extras),
             printedList(sortedIds(photos.selected())));
}

QString trashListText(const QList<TrashEntry>& entries, const QJsonValue& details)
{
    QStringList taken;
    // One date for each entry, with or without an id, so "taken" can hold more than "count" says.
    // An entry that is too short or has no number prints the start of 1970.
    for (const TrashEntry& e : entries)
        taken.append(photoTakenDate(e.length >= 3 && e.number ? *e.number : 0));
    QStringList rows;
    const QJsonArray answer = details.toArray();
    const QJsonArray first = !answer.isEmpty() ? answer.first().toArray() : QJsonArray();
    // The rows lie at [0][1] of the answer, and each row keeps its fields in the array at its own
    // index 1: the name at 3, the size at 9. An undefined or null answer leaves the rows empty,
    // and the text ends after the dates.
    if (first.size() >= 2 && first[1].isArray()) {
        for (const QJsonValue& row : first[1].toArray()) {
            const QJsonArray r = row.toArray();
            if (r.size() <= 1 || !r[1].isArray()) {
                // A row without that inner array still gets a line, so the lines stay in step with
                // the rows of the answer.
                rows.append(QStringLiteral("? ") + Fmt::bytes(0));
                continue;
            }
            const QJsonArray d = r[1].toArray();
            const QString name = d.size() > 3 && d[3].isString() ? d[3].toString() : QStringLiteral("?");
            // Index 9 needs at least ten elements; a shorter row, or a size that is not a number,
            // prints as 0 bytes.
            const int64_t size = d.size() >= 10 && d[9].isDouble() ? int64_t(d[9].toDouble()) : 0;
            rows.append(name + QLatin1Char(' ') + Fmt::bytes(size));
        }
    }
    // Dates print bare in the list, as the platform prints a list of dates.
    return QStringLiteral("count=%1\ntaken=[%2]\n").arg(trashIds(entries).size()).arg(taken.join(QLatin1String(", ")))
        + rows.join(QLatin1Char('\n'));
}

void gphotosScan(GooglePhotos& photos)
{
    photos.scan();
}

void gphotosPreviewTest(GooglePhotos& photos)
{
    // The first item without a duration is used. If there is none, or its preview address is not
    // valid, the command ends without writing a file.
    const GPhotoItem* still = nullptr;
    for (const GPhotoItem& item : photos.items()) {
        if (!item.duration) {
            still = &item;
            break;
        }
    }
    if (!still)
        return;
    const QUrl url = PreviewSession::previewUrl(*still, GooglePhotos::kPreviewSize);
    if (!url.isValid())
        return;
    // A copy, because `still` points into the model's list, which can change before the callbacks
    // below run.
    const GPhotoItem item = *still;
    // Sessions are objects of the main thread: they go from the event loop.
    const auto later = [](PreviewSession* s) { s->deleteLater(); };
    // Shared so that the callback can hold the session until its answer is in. The last reference
    // may be dropped inside that callback, which is why deletion waits for the event loop.
    std::shared_ptr<PreviewSession> withCookies(
        PreviewSession::withCookiesOf(&photos.services().cookies, nullptr).release(), later);
    // Shared by both callbacks: each step adds its line, and the file is written once, after the
    // second.
    auto text = std::make_shared<QString>(QStringLiteral("cookies=") + printedList(withCookies->cookieDomains()) +
                                          QLatin1Char('\n'));
    withCookies->fetchPlain(url).then(&photos, [&photos, item, text, withCookies, later](
                                                   const PreviewSession::PlainAnswer& a) {
        if (a.answered)
            *text += QStringLiteral("plain: %1 %2 %3\n").arg(a.status).arg(a.type).arg(a.bytes);
        else
            *text += QStringLiteral("plain error: ") + fullDescription(a.error, a.errorString) + QLatin1Char('\n');
        // Without cookies, the page's own fetch is what can still get it.
        std::shared_ptr<PreviewSession> bare(
            PreviewSession::withCookiesOf(nullptr, photos.services().pageFetch).release(), later);
        bare->setTimeoutForTests(photos.services().previewTimeoutMs);
        // The lambda does not use `bare`, but capturing it keeps the session alive until the bytes
        // arrive. An empty result prints as -1.
        bare->fetch(item, 300).then(&photos, [text, bare](const QByteArray& bytes) {
            *text += QStringLiteral("page: %1\n").arg(bytes.isEmpty() ? qsizetype(-1) : bytes.size());
            writeStateFile(QStringLiteral("gphotos-preview"), *text);
        });
    });
}

void gphotosTrashOne(GooglePhotos& photos)
{
    // Only an extra of the first similar group that is also selected can be picked, and the search
    // stops at the first such one, so at most one item goes to the trash.
    std::optional<QString> pick;
    if (const auto& report = photos.report(); report && !report->similar.isEmpty()) {
        for (const PhotoItem& extra : report->similar.first().extras()) {
            if (photos.selected().contains(extra.id)) {
                pick = extra.id;
                break;
            }
        }
    }
    // An id that the model no longer lists counts as no pick.
    const GPhotoItem* listed = pick ? photos.byID(*pick) : nullptr;
    if (!listed) {
        writeStateFile(QStringLiteral("gphotos-trash"), noPickLine(photos));
        return;
    }
    // Copied because trashing can change the model's list, and the report still needs the name,
    // size and id afterwards.
    const GPhotoItem item = *listed;
    photos.trash({item.id});
    // A run already under way ignores the request; the report then tells
    // where the picked item ended up after that run.
    afterTrashing(photos, [p = &photos, item] {
        // Sets the trash listing beside the model's own list. An item that was moved should show
        // inTrash=true with stillListed=false; a failed listing gives inTrash=false and
        // trashCount=0.
        const auto report = [p, item](const QList<TrashEntry>& entries) {
            const QStringList inTrash = trashIds(entries);
            writeStateFile(QStringLiteral("gphotos-trash"),
                           QStringLiteral("trashed=%1 %2 inTrash=%3 trashCount=%4 stillListed=%5 note=%6")
                               .arg(item.fileName.value_or(QStringLiteral("?")), Fmt::bytes(item.size.value_or(0)),
                                    printedFlag(inTrash.contains(item.id)))
                               .arg(inTrash.size())
                               .arg(printedFlag(p->byID(item.id) != nullptr), p->trashNote().value_or(QString())));
        };
        // A failed listing counts as an empty trash.
        whenAnswered(
            p, listTrash(*p), [report](const QJsonValue& answer) { report(trashEntries(answer)); },
            [report](const QString&) { report({}); });
    });
}

void gphotosRestore(GooglePhotos& photos, const QString& argument)
{
    // An argument that is not a number arrives as -1 and is compared like any other value, so the
    // listing is requested in that case too.
    const double wanted = restoreNumber(argument);
    const auto write = [](const QString& text) { writeStateFile(QStringLiteral("gphotos-restore"), text); };
    const auto failed = [write](const QString& sentence) { write(QStringLiteral("error: ") + sentence); };
    whenAnswered(
        &photos, listTrash(photos),
        [p = &photos, wanted, write, failed](const QJsonValue& answer) {
            const QList<TrashEntry> entries = trashEntries(answer);
            QList<TrashEntry> matches;
            // The comparison is exact, so the argument has to be the number just as the listing
            // gives it, not a rounded one.
            for (const TrashEntry& e : entries)
                if (e.length > 2 && e.number && *e.number == wanted)
                    matches.append(e);
            // Restores only when exactly one entry carries the number and that entry has a key.
            // Otherwise nothing is sent and the counts are written: two hits among 14 entries give
            // "matches=2 of 14".
            if (matches.size() == 1 && matches.first().length > 3 && matches.first().key) {
                const QJsonArray request{QJsonValue(), 3, QJsonArray{*matches.first().key}, 2};
                whenAnswered(
                    p, p->channel().call(PhotoRequests::kTrash, request),
                    [write](const QJsonValue&) { write(QStringLiteral("restored")); }, failed);
                return;
            }
            write(QStringLiteral("matches=%1 of %2").arg(matches.size()).arg(entries.size()));
        },
        failed);
}

void gphotosRpc(GooglePhotos& photos, const QString& argument)
{
    const auto write = [](const QString& text) { writeStateFile(QStringLiteral("gphotos-rpc"), text); };
    const std::optional<RpcArguments> args = rpcArguments(argument);
    if (!args) {
        write(QStringLiteral("error: No call id was given."));
        return;
    }
    QString parseError;
    // Parsed before the call, so text that is not JSON ends in an error line and nothing is sent.
    // Without a json part the request is [].
    const std::optional<QJsonValue> request = jsonFragment(args->json.value_or(QStringLiteral("[]")), &parseError);
    if (!request) {
        write(QStringLiteral("error: The request is not JSON: ") + parseError);
        return;
    }
    // An undefined answer prints as "?", which sets it apart from a JSON null.
    whenAnswered(
        &photos, photos.channel().call(args->id, *request),
        [write](const QJsonValue& answer) { write(answer.isUndefined() ? QStringLiteral("?") : jsonText(answer)); },
        [write](const QString& sentence) { write(QStringLiteral("error: ") + sentence); });
}

void gphotosTrashList(GooglePhotos& photos)
{
    const auto write = [](const QString& text) { writeStateFile(QStringLiteral("gphotos-trashlist"), text); };
    // Two calls in a row, as the second needs the ids from the first. If the listing fails, just
    // the error is written; if the details fail, the count and the dates still are. Both inner
    // callbacks hold their own copy of the entries, since the local list is gone by the time they
    // run.
    whenAnswered(
        &photos, listTrash(photos),
        [p = &photos, write](const QJsonValue& answer) {
            const QList<TrashEntry> entries = trashEntries(answer);
            // All ids in one call; a failed call counts as an empty answer.
            whenAnswered(
                p, p->channel().call(PhotoRequests::kDetails, PhotoRequests::details(trashIds(entries))),
                [entries, write](const QJsonValue& details) { write(trashListText(entries, details)); },
                [entries, write](const QString&) { write(trashListText(entries, QJsonValue())); });
        },
        [write](const QString& sentence) { write(QStringLiteral("error: ") + sentence); });
}

}  // namespace korvane::automation
