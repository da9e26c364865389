#pragma once
// The one formatter of byte counts, dates and home-relative paths. Every
// size the person sees or an AI prompt carries goes through bytes().
#include <QString>
#include <cstdint>

class QDate;
class QDateTime;
class QLocale;
class QTime;

namespace korvane::Fmt {

// File-style byte text in the person's locale (decimal units, "Zero KB" wording is the locale's).
QString bytes(int64_t count);
// Medium date without time; "unknown" when seconds is not above 0.
QString date(double seconds);
// An abbreviated date in the locale's own order and words, without the
// weekday ("Dec 16, 2026", "16. Dez. 2026"; "16 Dec 2026" in the C locale).
QString abbreviatedDate(const QDate& date);
QString abbreviatedDate(const QDate& date, const QLocale& locale);
// A short time in the locale's form, never with seconds ("3:05 PM", "15:05").
QString shortTime(const QTime& time);
QString shortTime(const QTime& time, const QLocale& locale);
// A moment in the local time zone: abbreviated date, a space, short time.
QString dateAndTime(const QDateTime& when);
QString dateAndTime(const QDateTime& when, const QLocale& locale);
// How long ago `seconds` was at `now` (both seconds since 1970), in the
// largest whole unit, naming the unit next to now: "now", "5 minutes ago",
// "yesterday", "3 days ago", "last week", "last month", "2 years ago".
QString relativeDate(double seconds, double now);
// "%04d-%02d-%02d" in the local time zone; "?" when seconds is not above 0.
QString isoDate(double seconds);
// The home folder (from HOME, else the platform's answer). Re-read on every
// call so tests can point HOME elsewhere.
QString home();
// "~" for the home folder, "~/…" below it, anything else unchanged.
QString tilde(const QString& path);
// "~" and "~/…" expanded against home(); "~name" and other text unchanged.
QString expandTilde(const QString& text);

}  // namespace korvane::Fmt
