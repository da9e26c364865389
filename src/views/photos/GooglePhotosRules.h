#pragma once
// What the "Google Photos" window says and decides, as plain functions over
// the model, tested without a window: the status line and the state's
// button, the summary, the tab labels, lists and footers, the footers'
// sums, the four confirmation alerts, and the tab the window picks by
// itself (a new report, the "korvane.gphotosTab" word).
// Threads: main thread (they read the model).
#include "model/photos/GooglePhotos.h"
#include "views/photos/PhotoParts.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace korvane::GooglePhotosRules {

inline constexpr GooglePhotosTab kTabs[] = {GooglePhotosTab::Duplicates, GooglePhotosTab::Similar,
                                            GooglePhotosTab::Failed,     GooglePhotosTab::Screenshots,
                                            GooglePhotosTab::Big,        GooglePhotosTab::Mac,
                                            GooglePhotosTab::Storage,    GooglePhotosTab::Page};

// Sum over the groups of (items − 1).
int extras(const QList<PhotoGroup>& groups);
// The tab's segment label with its count where it has one.
QString tabLabel(const GooglePhotos& photos, GooglePhotosTab tab);

// The line under the window's title.
QString status(const GooglePhotos& photos);
// The button beside the header for the state; nothing while loading or signing in.
enum class StateAction { Stop, TryAgain, Scan };
struct StateButton {
    QString text;
    StateAction action;
};
std::optional<StateButton> stateButton(const GooglePhotos::State& state);

// The summary row: shown when done or when there are items.
bool summaryShown(const GooglePhotos& photos);
// "12 photos · 3 videos · 4.2 GB of your storage"
QString summary(const QList<GPhotoItem>& items);
// "· Google storage 8 GB of 15 GB used", when the quota is known.
std::optional<QString> quotaLine(const std::optional<GooglePhotos::Quota>& quota);

// A tab's list texts (the Mac, storage and page tabs bring their own).
struct ListTexts {
    QString note;
    QString empty;
};
ListTexts listTexts(GooglePhotosTab tab);

// Which footer shows under the list area.
enum class Footer { None, Trash, Match, BackBar };
Footer footer(const GooglePhotos& photos, GooglePhotosTab tab);
// The page tab's back bar: the page is known and away from the photo site.
bool backBarShown(const std::optional<QString>& pageHost);

// The trash footer: "3 ticked · 1.2 MB" (space taken, else size, of the
// ticked items still listed), or "Nothing ticked".
QString trashFooterText(const GooglePhotos& photos);
int64_t tickedBytes(const GooglePhotos& photos);
// "Empty Trash (1.2 GB)…" / "Emptying…"; nothing when the service's trash is unknown or empty.
std::optional<QString> emptyTrashLabel(const GooglePhotos& photos);
QString trashButtonLabel(const GooglePhotos& photos);
bool trashButtonEnabled(const GooglePhotos& photos);

// The ticked matches, in list order.
QList<MacMatch> tickedMatches(const GooglePhotos& photos);
// Their distinct online ids, in list order.
QStringList tickedMatchGoogleIDs(const GooglePhotos& photos);
int64_t tickedMatchBytes(const GooglePhotos& photos);
QString matchFooterText(const GooglePhotos& photos);
QString matchButtonLabel(const GooglePhotos& photos);
bool matchButtonEnabled(const GooglePhotos& photos);

// A confirmation alert's words.
struct Alert {
    QString title;
    QString text;
    QString confirm;
    bool destructive = true;
};
Alert trashAlert(const GooglePhotos& photos);
Alert saverAlert();
Alert emptyAlert(const GooglePhotos& photos);
Alert matchAlert(const GooglePhotos& photos);
QString matchTrashTitle(const GooglePhotos& photos);

// The tab a new report opens on: copies, else look-alikes, else big items.
GooglePhotosTab tabForNewReport(const GooglePhotos& photos);
// The tab a "korvane.gphotosTab" notification names; nothing for anything
// but one of the known words as a string.
std::optional<GooglePhotosTab> tabForWord(const QVariant& object);

}  // namespace korvane::GooglePhotosRules
