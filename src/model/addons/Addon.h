#pragma once
// One add-on: the plain record the host keeps, the runtime runs and the
// store writes as a file, with the permissions it declares, its risk and the
// AI's review of one version of its code. An add-on file is data from
// anywhere (an import, a folder someone else can write): decoding checks
// every key and type and rejects the whole file on any fault.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QByteArray;
class QJsonObject;

namespace korvane {

enum class AddonPermission { Read, Clean, Ui, Notify, Ai, Files, Commands };
enum class AddonRisk { Low, Medium, High };

namespace AddonPermissions {
// Every permission, in the order pages list them.
const QList<AddonPermission>& all();
QString raw(AddonPermission p);
std::optional<AddonPermission> fromRaw(const QString& raw);
QString title(AddonPermission p);   // "See your scan", …
QString detail(AddonPermission p);  // the add-on page's description
AddonRisk risk(AddonPermission p);
}  // namespace AddonPermissions

namespace AddonRisks {
QString raw(AddonRisk r);
std::optional<AddonRisk> fromRaw(const QString& raw);
QString label(AddonRisk r);   // "Low risk", …
QString symbol(AddonRisk r);  // "checkmark.shield.fill", …
}  // namespace AddonRisks

struct AddonReview {
    QString summary;
    QStringList does;
    QStringList touches;
    AddonRisk risk = AddonRisk::Low;
    QString riskReason;
    bool matchesDescription = true;
    QString codeHash;
    bool operator==(const AddonReview&) const = default;

    // The JSON object of the add-on file (and of the examples' review cache).
    QJsonObject toJson() const;
    // Nothing unless all seven keys are there with their types.
    static std::optional<AddonReview> fromJson(const QJsonObject& o);
};

struct Addon {
    QString id;
    QString name;
    QString description;
    QString author;
    qint64 version = 1;
    QList<AddonPermission> permissions;
    QString code;
    std::optional<AddonReview> review;
    bool enabled = false;
    QDateTime createdAt;  // UTC, whole seconds once it went through a file
    std::optional<QString> devPath;
    bool operator==(const Addon&) const = default;

    // SHA-256 of the code's UTF-8 bytes, 64 lowercase hex digits; empty when
    // the digest can't be made (platform::sha256Hex).
    QString codeHash() const;
    // The highest risk of the permissions, raised by a review of this very code.
    AddonRisk risk() const;
    bool has(AddonPermission p) const { return permissions.contains(p); }
    // Whether the review was made of the current code: never when the code's
    // hash can't be made, so no review, whatever its stamp, vouches for code
    // that wasn't hashed.
    bool reviewIsCurrent() const;
};

namespace AddonFile {
// The add-on file's bytes: pretty-printed, keys sorted, "/" escaped,
// whole-second UTC dates, absent review and devPath left out.
QByteArray encode(const Addon& addon);
// Reads both that form and any other valid JSON of the same shape. On a
// fault returns nothing and puts a sentence in *error.
std::optional<Addon> decode(const QByteArray& bytes, QString* error = nullptr);
// The encoder's JSON writer, shared by the manifest and the review cache:
// sorted keys, two-space indent with " : ", "\/", non-ASCII kept as UTF-8.
QByteArray writeJson(const QJsonObject& object);
// "2025-03-01T09:30:00Z"; reading also takes fractions and offsets.
QString isoDate(const QDateTime& when);
std::optional<QDateTime> parseIsoDate(const QString& text);
}  // namespace AddonFile

}  // namespace korvane
