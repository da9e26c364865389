/*
 * Checks how an add-on record rates its risk, hashes its code and survives the trip through its
 * JSON file form. Two builders supply the data: a complete record without review or folder, and a
 * review whose risk and code hash the caller picks. The format tests encode a record, look at the
 * raw text, then decode it and compare whole records. The rejection test goes the other way,
 * spoiling one thing at a time in a good object before decoding it. Each test builds its own
 * records, so none depends on another having run.
 */
#include "model/addons/Addon.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace korvane {
namespace {

// The strings are chosen to strain the encoder: a slash in the name, quotes in the description,
// and a slash, quotes, newlines and a non-ASCII letter in the code. Review and folder stay unset,
// which the test for absent keys relies on.
Addon recordSample()
{
    Addon a;
    a.id = QStringLiteral("tidy-1a2b");
    a.name = QStringLiteral("Tidy / Downloads");
    a.description = QStringLiteral("Says \"hi\"");
    a.author = QStringLiteral("You (made with AI)");
    a.version = 3;
    a.permissions = {AddonPermission::Read, AddonPermission::Files};
    a.code = QStringLiteral("korv.log(\"a/b\");\n// ü\n");
    a.enabled = true;
    a.createdAt = QDateTime(QDate(2025, 3, 1), QTime(9, 30, 0), Qt::UTC);
    return a;
}

// The hash is passed in, not computed, so a caller can make a review that is current (the record's
// own code hash) or stale (anything else).
AddonReview recordReview(AddonRisk risk, const QString& hash)
{
    AddonReview r;
    r.summary = QStringLiteral("Lists files.");
    r.does = {QStringLiteral("Reads names")};
    r.touches = {};
    r.risk = risk;
    r.riskReason = QStringLiteral("Only reads.");
    r.matchesDescription = true;
    r.codeHash = hash;
    return r;
}

// The riskiest permission sets the floor, and a review can lift it but not lower it. Commands
// gives High, and a current Low review leaves it High; Read gives Low, and a current Medium review
// lifts it to Medium.
TEST(AddonRecord, RiskComesFromPermissionsRaisedOnlyByACurrentReview)
{
    struct Case {
        const char* what;
        QList<AddonPermission> permissions;
        std::optional<AddonRisk> reviewRisk;
        bool reviewCurrent;
        AddonRisk expected;
    };
    const Case cases[] = {
        {"nothing declared", {}, std::nullopt, false, AddonRisk::Low},
        {"read", {AddonPermission::Read}, std::nullopt, false, AddonRisk::Low},
        {"ai", {AddonPermission::Ai}, std::nullopt, false, AddonRisk::Medium},
        {"files", {AddonPermission::Read, AddonPermission::Files}, std::nullopt, false, AddonRisk::Medium},
        {"commands beats a low review", {AddonPermission::Commands}, AddonRisk::Low, true, AddonRisk::High},
        {"current medium review raises read", {AddonPermission::Read}, AddonRisk::Medium, true, AddonRisk::Medium},
        {"stale review counts for nothing", {AddonPermission::Read}, AddonRisk::High, false, AddonRisk::Low},
    };
    for (const Case& c : cases) {
        Addon a = recordSample();
        a.permissions = c.permissions;
        // The hash is taken from this record's code, so the review counts as current. "0" can't
        // equal a 64-digit hash, so it makes the review stale.
        if (c.reviewRisk)
            a.review = recordReview(*c.reviewRisk, c.reviewCurrent ? a.codeHash() : QStringLiteral("0"));
        EXPECT_EQ(a.risk(), c.expected) << c.what;
    }
}

// Reviews are matched to code through this hash, so a change of algorithm or letter case would
// turn every saved review stale.
TEST(AddonRecord, CodeHashIsTheSha256OfTheCode)
{
    Addon a = recordSample();
    a.code = QStringLiteral("abc");
    // The well-known SHA-256 test value for "abc", in lower-case hex: 32 bytes give the 64 digits
    // checked below.
    EXPECT_EQ(a.codeHash(), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    Addon b = a;
    b.code = QStringLiteral("abd");
    EXPECT_NE(a.codeHash(), b.codeHash());
    EXPECT_EQ(b.codeHash().size(), 64);
    // Records differing only in their reviews are different records.
    b = a;
    // Both records hold the same code, so this review is current and is the one thing that sets
    // them apart.
    b.review = recordReview(AddonRisk::Low, a.codeHash());
    EXPECT_NE(a, b);
}

// Pins the exact text, not just its meaning. Qt's own JSON writer puts no space before the colon
// and leaves slashes bare, so it could not simply replace the encoder.
TEST(AddonFileFormat, WritesSortedKeysEscapedSlashesWholeSecondsAndLeavesAbsentKeysOut)
{
    Addon a = recordSample();
    // The 750 ms must be cut off, not rounded: the file says 09:30:00Z, where rounding would give
    // 09:30:01Z.
    a.createdAt = QDateTime(QDate(2025, 3, 1), QTime(9, 30, 0, 750), Qt::UTC);
    const QByteArray bytes = AddonFile::encode(a);
    const QString text = QString::fromUtf8(bytes);
    EXPECT_FALSE(text.contains(QLatin1String("\"review\"")));
    EXPECT_FALSE(text.contains(QLatin1String("\"devPath\"")));
    EXPECT_TRUE(text.contains(QLatin1String("\"createdAt\" : \"2025-03-01T09:30:00Z\""))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QLatin1String("\"name\" : \"Tidy \\/ Downloads\"")));
    EXPECT_TRUE(text.contains(QString::fromUtf8("korv.log(\\\"a\\/b\\\");\\n\\/\\/ ü\\n"))) << qPrintable(text);
    const QStringList keys = {"author", "code", "createdAt", "description", "enabled", "id", "name", "permissions",
                              "version"};
    // Starting at -1 lets the first key pass at any position. A missing key also gives -1, which
    // is never greater than the last position, so absence fails the same check as wrong order.
    qsizetype last = -1;
    for (const QString& k : keys) {
        const qsizetype at = text.indexOf(QLatin1Char('"') + k + QStringLiteral("\" :"));
        ASSERT_GT(at, last) << qPrintable(k);
        last = at;
    }
    // The platform's own reader agrees, and it reads back to the same record (whole seconds).
    EXPECT_TRUE(QJsonDocument::fromJson(bytes).isObject());
    const auto back = AddonFile::decode(bytes);
    ASSERT_TRUE(back);
    Addon expected = a;
    expected.createdAt = QDateTime(QDate(2025, 3, 1), QTime(9, 30, 0), Qt::UTC);
    EXPECT_EQ(*back, expected);
}

TEST(AddonFileFormat, RoundTripsReviewsAndFolders)
{
    Addon a = recordSample();
    a.review = recordReview(AddonRisk::High, QStringLiteral("stale"));
    a.devPath = QStringLiteral("/home/x/Korvane Add-ons/Tidy");
    const QByteArray bytes = AddonFile::encode(a);
    const QString text = QString::fromUtf8(bytes);
    // Sorting reaches into the nested review object too.
    EXPECT_LT(text.indexOf(QLatin1String("\"codeHash\"")), text.indexOf(QLatin1String("\"does\"")));
    EXPECT_LT(text.indexOf(QLatin1String("\"riskReason\"")), text.indexOf(QLatin1String("\"summary\"")));
    const auto back = AddonFile::decode(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, a);  // a stale review is kept as it is

    // "review": null and "devPath": null read as absent.
    QJsonObject o = QJsonDocument::fromJson(bytes).object();
    o.insert(QStringLiteral("review"), QJsonValue::Null);
    o.insert(QStringLiteral("devPath"), QJsonValue::Null);
    // This text has Qt's spacing and bare slashes, so it also shows that the decoder isn't tied to
    // the encoder's layout.
    const auto nulls = AddonFile::decode(QJsonDocument(o).toJson());
    ASSERT_TRUE(nulls);
    EXPECT_FALSE(nulls->review);
    EXPECT_FALSE(nulls->devPath);
}

// Decoding is all or nothing. A faulty review, for example, fails the whole file instead of being
// dropped while the rest loads.
TEST(AddonFileFormat, RejectsTheWholeFileOnAnyFault)
{
    const QJsonObject good = QJsonDocument::fromJson(AddonFile::encode(recordSample())).object();
    QJsonObject reviewed = good;
    reviewed.insert(QStringLiteral("review"), recordReview(AddonRisk::Low, QStringLiteral("h")).toJson());
    struct Case {
        const char* what;
        std::function<void(QJsonObject&)> change;
    };
    const Case cases[] = {
        {"no enabled", [](QJsonObject& o) { o.remove(QStringLiteral("enabled")); }},
        {"no code", [](QJsonObject& o) { o.remove(QStringLiteral("code")); }},
        {"unknown permission", [](QJsonObject& o) { o.insert(QStringLiteral("permissions"), QJsonArray{"read", "root"}); }},
        {"version as text", [](QJsonObject& o) { o.insert(QStringLiteral("version"), QStringLiteral("1")); }},
        {"fractional version", [](QJsonObject& o) { o.insert(QStringLiteral("version"), 1.5); }},
        {"bad date", [](QJsonObject& o) { o.insert(QStringLiteral("createdAt"), QStringLiteral("yesterday")); }},
        {"date without zone", [](QJsonObject& o) { o.insert(QStringLiteral("createdAt"), QStringLiteral("2025-03-01T09:30:00")); }},
        {"review without codeHash",
         [&](QJsonObject& o) {
             // value() returns a copy, so the changed review has to be inserted back into the
             // object.
             QJsonObject r = reviewed.value(QStringLiteral("review")).toObject();
             r.remove(QStringLiteral("codeHash"));
             o.insert(QStringLiteral("review"), r);
         }},
        {"review risk outside the three",
         [&](QJsonObject& o) {
             QJsonObject r = reviewed.value(QStringLiteral("review")).toObject();
             r.insert(QStringLiteral("risk"), QStringLiteral("none"));
             o.insert(QStringLiteral("review"), r);
         }},
        {"review as text", [](QJsonObject& o) { o.insert(QStringLiteral("review"), QStringLiteral("fine")); }},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps the faults from adding up.
        QJsonObject o = good;
        c.change(o);
        QString error;
        EXPECT_FALSE(AddonFile::decode(QJsonDocument(o).toJson(), &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
    // Unfinished JSON, an array, no bytes at all and a bare string: the last step before reading
    // keys is that the top level must be an object.
    for (const QByteArray& junk : {QByteArray("{"), QByteArray("[]"), QByteArray(""), QByteArray("\"x\"")})
        EXPECT_FALSE(AddonFile::decode(junk)) << junk.constData();
    // Keys outside the format are ignored.
    QJsonObject extra = good;
    extra.insert(QStringLiteral("homepage"), QStringLiteral("x"));
    EXPECT_TRUE(AddonFile::decode(QJsonDocument(extra).toJson()));
}

}  // namespace
}  // namespace korvane
