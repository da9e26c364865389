#pragma once
// The decisions around the start screen's three cards (setup, check-up
// result, check-up invitation), as plain functions tested without a window:
// which of them show for a given state, and the texts of the result card.
#include "model/guards/CheckupSchedule.h"
#include "model/guards/CheckupSummary.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>

namespace korvane::StartCards {

// Cards are at most this wide.
inline constexpr int kMaxWidth = 620;
// A check-up that found less than this is not worth a card.
inline constexpr int64_t kMinFreeable = 1'000'000'000;
// A summary older than this (40 days, in seconds) is not shown any more.
inline constexpr int64_t kRecentSeconds = 3'456'000;

// Everything the choice depends on.
struct Facts {
    bool hasFullDiskAccess = true;
    bool skippedSetup = false;
    std::optional<Checkup::Summary> summary;
    CheckupFrequency frequency = CheckupFrequency::Off;
    bool inviteDismissed = false;
    QDateTime now;
};

struct Shown {
    bool setup = false;
    bool result = false;
    bool invite = false;
    bool operator==(const Shown&) const = default;
};

// Setup: access missing and not skipped. Result: a summary of at least
// kMinFreeable bytes dated later than now − kRecentSeconds. Invitation:
// access granted, check-ups off and not declined.
Shown choose(const Facts& facts);
bool showsResult(const std::optional<Checkup::Summary>& summary, const QDateTime& now);

// "Your check-up on <date> found <bytes> to clean up", the date without a
// time in the abbreviated style (short month name, day, year).
QString headline(const Checkup::Summary& summary, const QLocale& locale = QLocale());
QString abbreviatedDate(const QDateTime& date, const QLocale& locale = QLocale());
// "Like " and the first three findings joined with ", ", lower-cased;
// empty when there are none.
QString likeLine(const QStringList& top);

// The persisted answers of the start screen ("skippedSetup",
// "checkupInviteDismissed"); false when missing or unreadable.
bool skippedSetup();
void setSkippedSetup();
bool inviteDismissed();
void setInviteDismissed();

}  // namespace korvane::StartCards
