/*
 * Changes single settings of other applications through the desktop's settings store and remembers
 * each change so that it can be undone. A proposal compares the wanted value with the current one;
 * applying it writes the value, reads it back and only then updates the record. Undoing writes the
 * old value by the same route and removes the record. The record is a JSON list in the
 * application's own settings, read and rewritten whole each time, while the store object is
 * created on first use and shared behind a mutex.
 */
#include "model/guards/AppSettingFix.h"

#include "model/guards/GuardsClock.h"
#include "model/state/StateSettings.h"
#include "platform/PreferenceStore.h"
#include "platform/RunningApplications.h"

#include <QJsonArray>
#include <QLocale>
#include <QJsonObject>
#include <QMutex>
#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>

namespace korvane::AppSettingFix {

namespace {
const QString kChangesKey = QStringLiteral("settingChanges");
const QString kRefused = QStringLiteral("Your computer didn't let Korvane change this setting. Change it in the app itself.");
// Dates as seconds since 1 January 2001 (the record's stored form).
constexpr qint64 kReferenceEpoch = 978'307'200;
// Guards only the pointer below, not calls on the store or updates of the change record.
QMutex g_storeLock;
std::shared_ptr<platform::PreferenceStore> g_store;

// Returns a shared pointer by value, so a store still in use stays alive when another one is put
// in its place.
std::shared_ptr<platform::PreferenceStore> settingsStore()
{
    QMutexLocker lock(&g_storeLock);
    if (!g_store)
        g_store = platform::gsettingsStore();
    return g_store;
}

// The line break keeps the two parts apart: without it, domain "a.bc" with key "d" and domain
// "a.b" with key "cd" would be the same identity.
QString changeId(const SettingChange& c)
{
    return c.domain + QLatin1Char('\n') + c.key;
}

// The GVariant text written for a value of the key's type.
QString settingText(const QString& type, bool isBool, double value)
{
    if (isBool)
        return value != 0 ? QStringLiteral("true") : QStringLiteral("false");
    // The shortest form that reads back as the same double, so 0.1 is written as "0.1" and the
    // later comparison can be exact.
    if (type == QLatin1String("d"))
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    // Drops a fraction, so the caller must have ruled one out beforehand.
    return QString::number(qint64(value));
}

// Shared by applying and undoing. An empty result means success; every failure gives the same
// sentence for the person.
std::optional<QString> writeSetting(const SettingChange& change, double value)
{
    auto store = settingsStore();
    const auto type = store->range(change.domain, change.key);
    if (!type)
        return kRefused;
    // A whole-number setting cannot hold a fraction: refused rather than rounded.
    if (!change.isBool && *type != QLatin1String("d") && std::trunc(value) != value)
        return kRefused;
    if (!store->set(change.domain, change.key, settingText(*type, change.isBool, value)))
        return kRefused;
    // An accepted write is not taken as proof: the value is read back and must equal the wanted
    // one exactly.
    const auto now = current(change.domain, change.key);
    if (!now || now->value != value)
        return kRefused;
    return std::nullopt;
}
}  // namespace

// Passing null drops the current store, and the next use creates the real one again.
void setStoreForTesting(std::shared_ptr<platform::PreferenceStore> store)
{
    QMutexLocker lock(&g_storeLock);
    g_store = std::move(store);
}

QList<SettingChange> applied()
{
    const auto stored = StateSettings::loadJson(kChangesKey);
    if (!stored || !stored->isArray())
        return {};
    QList<SettingChange> changes;
    for (const QJsonValue& v : stored->toArray()) {
        const QJsonObject o = v.toObject();
        const QJsonValue domain = o.value(QStringLiteral("domain")), key = o.value(QStringLiteral("key")),
                         isBool = o.value(QStringLiteral("isBool")), oldV = o.value(QStringLiteral("old")),
                         newV = o.value(QStringLiteral("new")), date = o.value(QStringLiteral("date"));
        // One entry with a missing or mistyped field makes the whole record read as empty; there
        // is no partial result.
        if (!domain.isString() || !key.isString() || !isBool.isBool() || !oldV.isDouble() || !newV.isDouble()
            || !date.isDouble())
            return {};
        SettingChange c;
        c.domain = domain.toString();
        c.key = key.toString();
        c.isBool = isBool.toBool();
        c.oldValue = oldV.toDouble();
        c.newValue = newV.toDouble();
        // A stored 86,400 becomes 2 January 2001, 00:00 UTC. The multiplication happens before the
        // cast, so fractions of a second survive as milliseconds.
        c.date = QDateTime::fromMSecsSinceEpoch(qint64((date.toDouble() + kReferenceEpoch) * 1000), Qt::UTC);
        changes.append(c);
    }
    return changes;
}

// Replaces the whole stored list, so callers read it, edit it and pass it back complete. The date
// is the exact reverse of the conversion used when reading.
void setApplied(const QList<SettingChange>& changes)
{
    QJsonArray list;
    for (const SettingChange& c : changes) {
        list.append(QJsonObject{{QStringLiteral("domain"), c.domain},
                                {QStringLiteral("key"), c.key},
                                {QStringLiteral("isBool"), c.isBool},
                                {QStringLiteral("old"), c.oldValue},
                                {QStringLiteral("new"), c.newValue},
                                {QStringLiteral("date"), double(c.date.toMSecsSinceEpoch()) / 1000.0 - kReferenceEpoch}});
    }
    StateSettings::saveJson(kChangesKey, list);
}

bool allowed(const QString& domain)
{
    // The checks use a lower-case copy, so capitals in a name cannot change the outcome. The
    // caller's spelling is left untouched.
    const QString d = domain.toLower();
    // Allows 3 to 121 characters starting with a letter or digit. The separate dot test then
    // refuses single words such as "editor".
    static const QRegularExpression shape(QStringLiteral("^[a-z0-9][a-z0-9._-]{2,120}$"));
    if (!shape.match(d).hasMatch() || !d.contains(QLatin1Char('.')))
        return false;
    // The desktop's and the system's own settings, and every macOS identifier.
    static const char* const kRefusedPrefixes[] = {
        "com.apple.", "org.gnome.desktop.", "org.gnome.system.", "org.gnome.settings-daemon.", "org.gnome.shell",
        "org.gnome.mutter", "org.freedesktop.", "org.gtk.", "ca.desrt.dconf", ".",
    };
    // Prefixes without a final dot also cover the bare name: "org.gnome.shell" is refused as well
    // as "org.gnome.shell.extensions".
    for (const char* prefix : kRefusedPrefixes) {
        if (d.startsWith(QLatin1String(prefix)))
            return false;
    }
    if (d == QLatin1String("nsglobaldomain") || d == QLatin1String("com.korvane.korvane") || d.contains(QLatin1String("korvane")))
        return false;
    static const char* const kRefusedWords[] = {"security", "firewall", "antivirus", "malware", "password",
                                                "keychain", "vpn", "littlesnitch", "lulu", "1password",
                                                "bitwarden", "authenticator", "objective-see", "bank", "wallet"};
    // A word counts wherever it occurs, even inside a longer one: "org.example.databank" is
    // refused because of "bank".
    for (const char* word : kRefusedWords) {
        if (d.contains(QLatin1String(word)))
            return false;
    }
    return true;
}

// Reads a value as a number, with booleans as 1 and 0. It is empty for a refused domain, a key
// that is empty or has 200 or more characters, an unsupported type, or text that cannot be parsed.
std::optional<Value> current(const QString& domain, const QString& key)
{
    if (!allowed(domain) || key.isEmpty() || key.size() >= 200)
        return std::nullopt;
    auto store = settingsStore();
    const auto type = store->range(domain, key);
    if (!type || type->isEmpty())
        return std::nullopt;
    const bool isBool = *type == QLatin1String("b");
    // Besides booleans, only 32-bit and 64-bit integers, signed or unsigned, and doubles are
    // handled. Strings, lists and other types give no value and so can never be proposed.
    if (!isBool && !QStringList{"i", "u", "x", "t", "d"}.contains(*type))
        return std::nullopt;
    const auto text = store->get(domain, key);
    if (!text)
        return std::nullopt;
    if (isBool) {
        if (*text == QLatin1String("true"))
            return Value{1, true};
        if (*text == QLatin1String("false"))
            return Value{0, true};
        return std::nullopt;
    }
    // Numbers other than int32 and double carry their type: "uint32 7".
    const QString number = text->section(QLatin1Char(' '), -1);
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return Value{value, false};
}

std::optional<SettingChange> proposal(const QString& domain, const QString& key, const QString& value)
{
    // A setting that cannot be read is not proposed, since there would be no old value to go back
    // to.
    const auto now = current(domain, key);
    if (!now)
        return std::nullopt;
    const QString text = value.trimmed().toLower();
    double wanted = 0;
    if (now->isBool) {
        if (QStringList{"true", "yes", "on", "1"}.contains(text))
            wanted = 1;
        else if (QStringList{"false", "no", "off", "0"}.contains(text))
            wanted = 0;
        else
            return std::nullopt;
    } else {
        bool ok = false;
        wanted = text.toDouble(&ok);
        // The finite test is needed beside the range, because a NaN compares false with both
        // bounds. A fraction for a whole-number setting still passes here and is refused when it
        // is written.
        if (!ok || !std::isfinite(wanted) || wanted < 0 || wanted > 1e12)
            return std::nullopt;
    }
    // A setting that already has the wanted value gives no proposal, so a change returned from
    // here always differs from the value just read.
    if (wanted == now->value)
        return std::nullopt;
    SettingChange c;
    c.domain = domain;
    c.key = key;
    c.isBool = now->isBool;
    c.oldValue = now->value;
    c.newValue = wanted;
    c.date = GuardsClock::now().toUTC();
    return c;
}

std::optional<QString> apply(const SettingChange& change)
{
    // The write comes first, so a failed one leaves the record as it was.
    if (const auto failure = writeSetting(change, change.newValue))
        return failure;
    QList<SettingChange> changes = applied();
    // Keeps the value from before the first change. If 10 was changed to 20 and is now changed to
    // 30, the record says old 10 and new 30, so one undo goes back to 10 instead of 20.
    double firstOld = change.oldValue;
    for (const SettingChange& c : changes) {
        if (changeId(c) == changeId(change)) {
            firstOld = c.oldValue;
            break;
        }
    }
    // Removing the earlier entry before appending leaves one record per setting, with the latest
    // change at the end of the list.
    changes.removeIf([&](const SettingChange& c) { return changeId(c) == changeId(change); });
    SettingChange record = change;
    record.oldValue = firstOld;
    record.date = GuardsClock::now().toUTC();
    changes.append(record);
    setApplied(changes);
    return std::nullopt;
}

std::optional<QString> undo(const SettingChange& change)
{
    // Restores the old value carried by the argument, so pass an entry from the record to reach
    // the original value. If the write fails, the entry stays and the undo can be tried again.
    if (const auto failure = writeSetting(change, change.oldValue))
        return failure;
    QList<SettingChange> changes = applied();
    changes.removeIf([&](const SettingChange& c) { return changeId(c) == changeId(change); });
    setApplied(changes);
    return std::nullopt;
}

// Looks for a desktop entry under ever shorter names: "org.example.app.window", then
// "org.example.app", "org.example" and "org". An entry with an empty name counts as not found.
QString appName(const QString& domain)
{
    QString id = domain;
    while (!id.isEmpty()) {
        if (const auto entry = platform::findDesktopEntry(id); entry && !entry->name.isEmpty())
            return entry->name.endsWith(QLatin1String(".app")) ? entry->name.chopped(4) : entry->name;
        const qsizetype dot = id.lastIndexOf(QLatin1Char('.'));
        // Stops when no dot is left or the only one is at the start; the full domain is then shown
        // instead of a name.
        if (dot <= 0)
            break;
        id.truncate(dot);
    }
    return domain;
}

}  // namespace korvane::AppSettingFix
