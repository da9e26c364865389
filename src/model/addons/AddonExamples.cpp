/*
 * Builds the example add-ons and joins them with AI reviews kept in the settings. Each example is
 * a static record made at its first request, with its script held as a raw string. Reviews are
 * stored as JSON text in one map keyed by add-on id: cacheReview writes an entry, and all reads
 * the map back and drops a review that no longer fits the script. Callers of all get copies, so
 * changing one leaves the static records as they were.
 */
#include "model/addons/AddonExamples.h"

#include "model/state/StateSettings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTimeZone>

namespace korvane::AddonExamples {

namespace {

// The texts go through fromUtf8, so characters beyond ASCII, such as the ellipsis in a script's
// comment, survive. An example starts turned off and without a review.
Addon exampleMake(const char* id, const char* name, const char* description, QList<AddonPermission> permissions,
                  const char* code)
{
    Addon a;
    a.id = QString::fromUtf8(id);
    a.name = QString::fromUtf8(name);
    a.description = QString::fromUtf8(description);
    a.author = QStringLiteral("Korvane");
    a.version = 1;
    a.permissions = std::move(permissions);
    a.code = QString::fromUtf8(code);
    a.enabled = false;
    // A fixed date, not the current time: comparing two Addon records includes createdAt, so each
    // run builds equal ones.
    a.createdAt = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    return a;
}

const QString kReviewsKey = QStringLiteral("exampleReviews");

}  // namespace

const Addon& colorByAge()
{
    // A local static is built at the first call, even when several threads arrive together, and
    // the returned reference stays good while the program runs. Editing the script changes its
    // hash, so a review remembered for the old text is dropped.
    static const Addon a = exampleMake(
        "color-by-age", "Color by Age",
        "Colors the chart by how long ago things changed: red for over 2 years, orange for over 1 year.",
        {AddonPermission::Ui},
        R"JS(// Paints old things in the chart so they stand out.
const day = 86400000;

korv.colorize((item) => {
  // How long ago this item last changed.
  const age = Date.now() - item.modified;
  // Over 2 years: red.
  if (age > 730 * day) return "#e5484d";
  // Over 1 year: orange.
  if (age > 365 * day) return "#f5a524";
  // Anything newer keeps its normal color.
  return null;
});
)JS");
    return a;
}

const Addon& unity()
{
    // The script suggests only when both limits hold: a Library of 400000000 bytes last changed
    // 100 days ago qualifies, one of 200000000 bytes doesn't, nor does one changed 80 days ago.
    static const Addon a = exampleMake(
        "unity-caches", "Unity Caches",
        "Suggests removing the Library cache of Unity projects you haven't opened in 3 months. Unity rebuilds it.",
        {AddonPermission::Read, AddonPermission::Clean},
        R"JS(// Every Unity project has a ProjectSettings folder next to a big Library cache.
const day = 86400000;

korv.on("scan", () => {
  // Projects not opened for 90 days count as old.
  const cutoff = Date.now() - 90 * day;
  // Find every ProjectSettings folder in the scan.
  for (const settings of korv.find({ name: "ProjectSettings", kind: "folder" })) {
    // The project folder is the one that holds ProjectSettings.
    const project = settings.path.replace(/\/ProjectSettings$/, "");
    // Look at the project's Library cache.
    const lib = korv.item(project + "/Library");
    // Big and old: suggest removing it.
    if (lib && lib.size > 300000000 && lib.modified < cutoff) {
      korv.suggest({
        path: lib.path,
        title: "Unity cache of " + project.split("/").pop(),
        reason: "Unity rebuilds this the next time you open the project (takes a few minutes).",
        verdict: "safe",
      });
    }
  }
});
)JS");
    return a;
}

const Addon& screenshots()
{
    // The list is cut at 100 rows, but the title, the total and the button cover every match: with
    // 250 old shots, 100 are listed and 250 are put forward for the Trash.
    static const Addon a = exampleMake(
        "old-screenshots", "Old Screenshots",
        "Adds a tab listing screenshots and screen recordings older than 30 days, in Pictures, Pictures/Screenshots, "
        "Videos/Screencasts or on your Desktop, with a button to trash them.",
        {AddonPermission::Read, AddonPermission::Ui, AddonPermission::Clean},
        R"JS(// Finds screenshots and screen recordings that are older than a month.
const day = 86400000;

// Where they are saved: GNOME puts "Screenshot from …" in Pictures/Screenshots
// and screen recordings in Videos/Screencasts, KDE's Spectacle puts
// "Screenshot_…" in Pictures, and some people keep them on the Desktop.
const places = ["/Pictures/Screenshots", "/Pictures", "/Videos/Screencasts", "/Desktop"];

// The old screenshots and screen recordings in those folders.
function oldShots() {
  const cutoff = Date.now() - 30 * day;
  return places.flatMap((place) => korv.children(korv.home + place)).filter((item) => {
    const name = item.name.toLowerCase();
    const isShot = name.startsWith("screenshot") || name.startsWith("screencast") ||
      name.startsWith("screen recording") || name.startsWith("bildschirmfoto");
    return !item.isFolder && isShot && item.modified < cutoff;
  });
}

// A tab in the side panel that lists them.
korv.addTab({
  id: "shots",
  title: "Screenshots",
  render: () => {
    const shots = oldShots();
    // Add up their sizes.
    const total = shots.reduce((sum, item) => sum + item.size, 0);
    if (shots.length === 0) {
      return [{ type: "text", text: "No old screenshots. Nice and tidy!" }];
    }
    return [
      { type: "text", style: "title", text: shots.length + " old screenshots" },
      { type: "text", style: "caption", text: Math.round(total / 1000000) + " MB, all older than 30 days" },
      // One button moves them all to the Trash (Korvane asks you first).
      { type: "button", title: "Move all to Trash", onClick: () => korv.trash(shots.map((item) => item.path)) },
      { type: "divider" },
      // Show the first 100 of them.
      ...shots.slice(0, 100).map((item) => ({ type: "item", path: item.path })),
    ];
  },
});
)JS");
    return a;
}

QList<Addon> all()
{
    QList<Addon> list = {colorByAge(), unity(), screenshots()};
    const auto settings = StateSettings::userDefaults();
    const QVariant stored = settings->value(kReviewsKey);
    const QVariantMap reviews = stored.toMap();
    for (Addon& a : list) {
        const QVariant entry = reviews.value(a.id);
        // An entry may come back as text or as raw bytes, so both forms are read. A missing entry
        // gives empty bytes, which parse to no object, and that example stays without a review.
        const QByteArray data = entry.typeId() == QMetaType::QString ? entry.toString().toUtf8() : entry.toByteArray();
        const QJsonDocument doc = QJsonDocument::fromJson(data);
        if (!doc.isObject())
            continue;
        a.review = AddonReview::fromJson(doc.object());
        // Checked at reading, not at saving, because the script can change between the two.
        if (!a.reviewIsCurrent())
            a.review.reset();
    }
    return list;
}

void cacheReview(const Addon& example)
{
    if (!example.review)
        return;
    const auto settings = StateSettings::userDefaults();
    // The whole map is read, changed and written back, so the other examples keep their reviews; a
    // second review of the same id replaces the first.
    QVariantMap reviews = settings->value(kReviewsKey).toMap();
    reviews.insert(example.id, QString::fromUtf8(AddonFile::writeJson(example.review->toJson())));
    StateSettings::setValue(kReviewsKey, reviews);
}

}  // namespace korvane::AddonExamples
