/*
 * Turns an add-on into its JSON file and back, and rates its risk. encode() builds a QJsonObject
 * and gives it to a writer that sorts the keys and fixes the spacing; decode() lets Qt parse the
 * bytes, then checks the fields and stops at the first problem. The raw() words of permissions and
 * risks are what the file stores, so each fromRaw() must stay the inverse of its raw(). A stored
 * review counts towards the risk only while its hash equals that of the present code.
 */
#include "model/addons/Addon.h"

#include "model/scan/JsonText.h"
#include "platform/FileDigest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>
#include <cstdio>
#include <algorithm>

namespace korvane {

namespace AddonPermissions {

// fromRaw() searches this list, so a permission missing here could be written by raw() but not
// read back.
const QList<AddonPermission>& all()
{
    static const QList<AddonPermission> list = {AddonPermission::Read, AddonPermission::Clean, AddonPermission::Ui,
                                                AddonPermission::Notify, AddonPermission::Ai, AddonPermission::Files,
                                                AddonPermission::Commands};
    return list;
}

// These words are stored in add-on files: changing one makes files that already hold it unreadable
// to decode(). A value outside the enum gives a null string.
QString raw(AddonPermission p)
{
    switch (p) {
    case AddonPermission::Read: return QStringLiteral("read");
    case AddonPermission::Clean: return QStringLiteral("clean");
    case AddonPermission::Ui: return QStringLiteral("ui");
    case AddonPermission::Notify: return QStringLiteral("notify");
    case AddonPermission::Ai: return QStringLiteral("ai");
    case AddonPermission::Files: return QStringLiteral("files");
    case AddonPermission::Commands: return QStringLiteral("commands");
    }
    return {};
}

// The match is exact, including case: "read" is found, "Read" gives nothing.
std::optional<AddonPermission> fromRaw(const QString& text)
{
    for (AddonPermission p : all())
        if (raw(p) == text)
            return p;
    return std::nullopt;
}

// Text for people; the file stores raw() instead, so a title can be reworded without touching
// saved add-ons.
QString title(AddonPermission p)
{
    switch (p) {
    case AddonPermission::Read: return QStringLiteral("See your scan");
    case AddonPermission::Clean: return QStringLiteral("Suggest things to remove");
    case AddonPermission::Ui: return QStringLiteral("Change how Korvane looks");
    case AddonPermission::Notify: return QStringLiteral("Send notifications");
    case AddonPermission::Ai: return QStringLiteral("Ask your AI");
    case AddonPermission::Files: return QStringLiteral("Read and change files");
    case AddonPermission::Commands: return QStringLiteral("Run terminal commands");  // any terminal, not a Mac app
    }
    return {};
}

QString detail(AddonPermission p)
{
    switch (p) {
    case AddonPermission::Read:
        return QStringLiteral("Sees file and folder names, sizes and dates from your scans. Never the contents of your files.");
    case AddonPermission::Clean:
        return QStringLiteral("Adds items to the Clean Up list and can ask to delete things. Deleting always goes through "
                              "Korvane's safety check and needs your OK.");
    case AddonPermission::Ui: return QStringLiteral("Adds its own tab, right-click menu items and chart colors.");
    case AddonPermission::Notify: return QStringLiteral("Can send you desktop notifications.");
    case AddonPermission::Ai:
        return QStringLiteral("Can ask your AI questions, which sends file names and sizes to it.");
    case AddonPermission::Files:
        return QStringLiteral("Can read text files and keep files small. Changing a file asks you first and keeps a backup.");
    case AddonPermission::Commands:
        return QStringLiteral("Can run Terminal commands as you. Korvane shows you each command and asks first, every time.");
    }
    return {};
}

// A permission without a case of its own counts as low, so a new one that can do more needs a line
// here.
AddonRisk risk(AddonPermission p)
{
    switch (p) {
    case AddonPermission::Ai:
    case AddonPermission::Files: return AddonRisk::Medium;
    case AddonPermission::Commands: return AddonRisk::High;
    default: return AddonRisk::Low;
    }
}

}  // namespace AddonPermissions

namespace AddonRisks {

QString raw(AddonRisk r)
{
    switch (r) {
    case AddonRisk::Low: return QStringLiteral("low");
    case AddonRisk::Medium: return QStringLiteral("medium");
    case AddonRisk::High: return QStringLiteral("high");
    }
    return {};
}

// An unknown word gives nothing rather than a default level, which makes AddonReview::fromJson()
// refuse the review.
std::optional<AddonRisk> fromRaw(const QString& text)
{
    for (AddonRisk r : {AddonRisk::Low, AddonRisk::Medium, AddonRisk::High})
        if (raw(r) == text)
            return r;
    return std::nullopt;
}

QString label(AddonRisk r)
{
    switch (r) {
    case AddonRisk::Low: return QStringLiteral("Low risk");
    case AddonRisk::Medium: return QStringLiteral("Medium risk");
    case AddonRisk::High: return QStringLiteral("High risk");
    }
    return {};
}

QString symbol(AddonRisk r)
{
    switch (r) {
    case AddonRisk::Low: return QStringLiteral("checkmark.shield.fill");
    case AddonRisk::Medium: return QStringLiteral("exclamationmark.shield.fill");
    case AddonRisk::High: return QStringLiteral("xmark.shield.fill");
    }
    return {};
}

}  // namespace AddonRisks

namespace {

QJsonArray addonStringArray(const QStringList& list)
{
    QJsonArray a;
    for (const QString& s : list)
        a.append(s);
    return a;
}

// A missing key arrives as an undefined value, which is no array, so missing and mistyped lists
// both give nothing; an empty array gives an empty list. One wrong element refuses the whole list:
// ["read", 3] isn't shortened to "read".
std::optional<QStringList> addonReadStrings(const QJsonValue& v)
{
    if (!v.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue& e : v.toArray()) {
        if (!e.isString())
            return std::nullopt;
        out << e.toString();
    }
    return out;
}

// JSON text of one string: "/" escaped as the file format has it.
void addonWriteString(QByteArray& out, const QString& s)
{
    appendJsonString(out, s, true);
}

// Declared ahead because objects and values write each other.
void addonWriteValue(QByteArray& out, const QJsonValue& v, int depth);

// Starts a new line with two spaces for each level: depth 2 gives four spaces.
void addonIndent(QByteArray& out, int depth)
{
    out += '\n';
    out += QByteArray(depth * 2, ' ');
}

// `depth` is the level of the line the opening brace stands on. The caller has already written
// what comes before the brace; members go one level deeper and the closing brace returns to
// `depth`.
void addonWriteObject(QByteArray& out, const QJsonObject& o, int depth)
{
    if (o.isEmpty()) {
        // An empty object still spans two lines: at depth 1 it is "{", a line break, two spaces
        // and "}".
        out += "{\n" + QByteArray(depth * 2, ' ') + "}";
        return;
    }
    QStringList keys = o.keys();
    std::sort(keys.begin(), keys.end());  // by UTF-16 code units, as sorted-key encoders do for these ASCII keys
    out += '{';
    for (int i = 0; i < keys.size(); ++i) {
        addonIndent(out, depth + 1);
        addonWriteString(out, keys[i]);
        out += " : ";
        addonWriteValue(out, o.value(keys[i]), depth + 1);
        if (i + 1 < keys.size())
            out += ',';
    }
    addonIndent(out, depth);
    out += '}';
}

void addonWriteValue(QByteArray& out, const QJsonValue& v, int depth)
{
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: out += "null"; break;
    case QJsonValue::Bool: out += v.toBool() ? "true" : "false"; break;
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Whole numbers are written without a point or exponent, so a version of 3.0 appears as 3.
        // Others get 17 significant digits, enough for a double to read back unchanged: 0.1
        // becomes 0.10000000000000001.
        if (d == double(qint64(d)))
            out += QByteArray::number(qint64(d));
        else
            out += QByteArray::number(d, 'g', 17);
        break;
    }
    case QJsonValue::String: addonWriteString(out, v.toString()); break;
    case QJsonValue::Array: {
        const QJsonArray a = v.toArray();
        // Laid out like the empty object, with a line break between the brackets.
        if (a.isEmpty()) {
            out += "[\n" + QByteArray(depth * 2, ' ') + "]";
            break;
        }
        out += '[';
        for (int i = 0; i < a.size(); ++i) {
            addonIndent(out, depth + 1);
            addonWriteValue(out, a.at(i), depth + 1);
            if (i + 1 < a.size())
                out += ',';
        }
        addonIndent(out, depth);
        out += ']';
        break;
    }
    case QJsonValue::Object: addonWriteObject(out, v.toObject(), depth); break;
    }
}

}  // namespace

// Writes all seven keys even when their values are empty, because fromJson() refuses a review that
// lacks one.
QJsonObject AddonReview::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("summary"), summary);
    o.insert(QStringLiteral("does"), addonStringArray(does));
    o.insert(QStringLiteral("touches"), addonStringArray(touches));
    o.insert(QStringLiteral("risk"), AddonRisks::raw(risk));
    o.insert(QStringLiteral("riskReason"), riskReason);
    o.insert(QStringLiteral("matchesDescription"), matchesDescription);
    o.insert(QStringLiteral("codeHash"), codeHash);
    return o;
}

// All or nothing: a missing or mistyped field, or an unknown risk word, gives no review instead of
// a half-filled one. Keys it doesn't know are ignored.
std::optional<AddonReview> AddonReview::fromJson(const QJsonObject& o)
{
    const QJsonValue summary = o.value(QStringLiteral("summary"));
    const QJsonValue riskValue = o.value(QStringLiteral("risk"));
    const QJsonValue reason = o.value(QStringLiteral("riskReason"));
    const QJsonValue matches = o.value(QStringLiteral("matchesDescription"));
    const QJsonValue hash = o.value(QStringLiteral("codeHash"));
    const auto does = addonReadStrings(o.value(QStringLiteral("does")));
    const auto touches = addonReadStrings(o.value(QStringLiteral("touches")));
    if (!summary.isString() || !riskValue.isString() || !reason.isString() || !matches.isBool() || !hash.isString()
        || !does || !touches)
        return std::nullopt;
    const auto risk = AddonRisks::fromRaw(riskValue.toString());
    if (!risk)
        return std::nullopt;
    AddonReview r;
    r.summary = summary.toString();
    r.does = *does;
    r.touches = *touches;
    r.risk = *risk;
    r.riskReason = reason.toString();
    r.matchesDescription = matches.toBool();
    r.codeHash = hash.toString();
    return r;
}

// Covers the UTF-8 bytes of the code alone. Any edit to the code outdates the review; a new name
// or description doesn't.
QString Addon::codeHash() const
{
    return QString::fromLatin1(platform::sha256Hex(code.toUtf8()));
}

bool Addon::reviewIsCurrent() const
{
    if (!review)
        return false;
    const QString hash = codeHash();
    // An empty hash never counts as a match; otherwise a review stored with an empty codeHash
    // would look current.
    return !hash.isEmpty() && review->codeHash == hash;
}

// Takes the highest level among the permissions, then lets a current review raise it, never lower
// it. Read and Files give medium; a current review saying high makes it high, one saying low
// leaves it medium. std::max compares the enum's values, so they must be declared in rising order.
AddonRisk Addon::risk() const
{
    AddonRisk r = AddonRisk::Low;
    for (AddonPermission p : permissions)
        r = std::max(r, AddonPermissions::risk(p));
    if (reviewIsCurrent())
        r = std::max(r, review->risk);
    return r;
}

namespace AddonFile {

QString isoDate(const QDateTime& when)
{
    // The "Z" is literal text, so the time has to be converted to UTC first: 14:30 at +02:00 is
    // written as 12:30:00Z. Fractions of a second are dropped.
    return when.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"));
}

std::optional<QDateTime> parseIsoDate(const QString& text)
{
    // A date-time with a zone: "Z" or an offset, seconds optional fractions.
    static const QRegularExpression shape(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(\\.\\d+)?(Z|[+-]\\d{2}:\\d{2})$"));
    // The zone is required because Qt would read a text without one as local time, and the same
    // file would then mean different moments on different machines.
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    QDateTime d = QDateTime::fromString(text, Qt::ISODateWithMs);
    // The pattern checks only digits and their places; this catches dates that don't exist, such
    // as 30 February.
    if (!d.isValid())
        return std::nullopt;
    return d.toUTC();
}

// Starts at depth 0 and adds no line break after the last brace.
QByteArray writeJson(const QJsonObject& object)
{
    QByteArray out;
    addonWriteObject(out, object, 0);
    return out;
}

// The order of the inserts doesn't matter, since the writer sorts the keys. An absent review or
// devPath is left out altogether, which decode() reads as unset.
QByteArray encode(const Addon& a)
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), a.id);
    o.insert(QStringLiteral("name"), a.name);
    o.insert(QStringLiteral("description"), a.description);
    o.insert(QStringLiteral("author"), a.author);
    o.insert(QStringLiteral("version"), double(a.version));
    QJsonArray perms;
    for (AddonPermission p : a.permissions)
        perms.append(AddonPermissions::raw(p));
    o.insert(QStringLiteral("permissions"), perms);
    o.insert(QStringLiteral("code"), a.code);
    if (a.review)
        o.insert(QStringLiteral("review"), a.review->toJson());
    o.insert(QStringLiteral("enabled"), a.enabled);
    o.insert(QStringLiteral("createdAt"), isoDate(a.createdAt));
    if (a.devPath)
        o.insert(QStringLiteral("devPath"), *a.devPath);
    return writeJson(o);
}

// `error` may be null. It is written only on failure and left untouched on success, so a caller
// should go by the returned value.
std::optional<Addon> decode(const QByteArray& bytes, QString* error)
{
    auto fail = [error](const QString& why) -> std::optional<Addon> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parse);
    if (parse.error != QJsonParseError::NoError)
        return fail(QStringLiteral("The add-on file isn't valid JSON (%1).").arg(parse.errorString()));
    // A top-level array is valid JSON too, so it gets past the parser and is refused here.
    if (!doc.isObject())
        return fail(QStringLiteral("The add-on file doesn't hold an add-on."));
    const QJsonObject o = doc.object();
    // Keeps a missing or mistyped field apart from an empty one: an empty string counts as
    // present.
    auto str = [&o](const char* key) -> std::optional<QString> {
        const QJsonValue v = o.value(QLatin1String(key));
        return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
    };
    Addon a;
    const auto id = str("id"), name = str("name"), description = str("description"), author = str("author"),
               code = str("code"), created = str("createdAt");
    if (!id || !name || !description || !author || !code || !created)
        return fail(QStringLiteral("The add-on file is missing a required field."));
    a.id = *id;
    a.name = *name;
    a.description = *description;
    a.author = *author;
    a.code = *code;
    const QJsonValue version = o.value(QStringLiteral("version"));
    const double v = version.toDouble();
    if (!version.isDouble() || v != std::floor(v) || v < -9.0e15 || v > 9.0e15)
        return fail(QStringLiteral("The add-on file's version isn't a whole number."));
    a.version = qint64(v);
    const QJsonValue enabled = o.value(QStringLiteral("enabled"));
    // toBool() would turn a missing or mistyped value into false, and the add-on would load as
    // switched off without a word.
    if (!enabled.isBool())
        return fail(QStringLiteral("The add-on file is missing a required field."));
    a.enabled = enabled.toBool();
    const auto date = parseIsoDate(*created);
    if (!date)
        return fail(QStringLiteral("The add-on file's date can't be read."));
    a.createdAt = *date;
    const auto perms = addonReadStrings(o.value(QStringLiteral("permissions")));
    if (!perms)
        return fail(QStringLiteral("The add-on file's permissions can't be read."));
    // An unknown permission refuses the whole file instead of being skipped, so an add-on isn't
    // loaded with less than it asks for. Order and repeats are kept, and an empty list is
    // accepted.
    for (const QString& p : *perms) {
        const auto perm = AddonPermissions::fromRaw(p);
        if (!perm)
            return fail(QStringLiteral("The add-on file asks for an unknown permission “%1”.").arg(p));
        a.permissions << *perm;
    }
    const QJsonValue review = o.value(QStringLiteral("review"));
    // Absent and null both mean no review. A review that is there but can't be read fails the
    // file, so it isn't mistaken for an add-on that was never reviewed.
    if (review.isObject()) {
        a.review = AddonReview::fromJson(review.toObject());
        if (!a.review)
            return fail(QStringLiteral("The add-on file's review can't be read."));
    } else if (!review.isNull() && !review.isUndefined()) {
        return fail(QStringLiteral("The add-on file's review can't be read."));
    }
    // Follows the same rule as the review: text is taken, absent or null means unset, anything
    // else is refused.
    const QJsonValue dev = o.value(QStringLiteral("devPath"));
    if (dev.isString())
        a.devPath = dev.toString();
    else if (!dev.isNull() && !dev.isUndefined())
        return fail(QStringLiteral("The add-on file's folder path can't be read."));
    return a;
}

}  // namespace AddonFile

}  // namespace korvane
