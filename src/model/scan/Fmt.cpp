#include "model/scan/Fmt.h"

#include "platform/AppPaths.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <limits>
#include <utility>

namespace korvane::Fmt {

QString bytes(int64_t count)
{
    const QLocale locale;
    if (count < 0)
        return QStringLiteral("-") + bytes(count == INT64_MIN ? INT64_MAX : -count);
    if (count == 0)
        return QStringLiteral("Zero KB");
    if (count < 1000)
        return count == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(count);
    // Decimal units as the desktop shows file sizes: whole KB, one decimal
    // for MB, two from GB upward. A value that rounds to 1000 moves up a unit.
    static const char* const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    double value = double(count) / 1000.0;
    int unit = 0;
    for (;;) {
        const int decimals = unit == 0 ? 0 : (unit == 1 ? 1 : 2);
        const double scale = std::pow(10.0, decimals);
        const double shown = std::round(value * scale) / scale;
        if (shown < 1000.0 || unit == 5)
            return QStringLiteral("%1 %2").arg(locale.toString(shown, 'f', decimals), QLatin1String(units[unit]));
        value /= 1000.0;
        ++unit;
    }
}

QString date(double seconds)
{
    if (!(seconds > 0))
        return QStringLiteral("unknown");
    const QDateTime t = QDateTime::fromSecsSinceEpoch(qint64(seconds));
    // Medium style: abbreviated month name, day and year in the locale's order.
    return QLocale().toString(t.date(), QStringLiteral("MMM d, yyyy"));
}

namespace {
// A format made from a locale's own, worked out once per locale and thread:
// the regular expressions cost more than the formatting, and a long list
// formats thousands of dates.
struct DerivedFormat {
    QLocale locale = QLocale::c();
    QString format;
    bool made = false;

    template <typename Make>
    const QString& of(const QLocale& now, Make make)
    {
        if (!made || !(locale == now)) {
            format = make(now);
            locale = now;
            made = true;
        }
        return format;
    }
};
}  // namespace

QString abbreviatedDate(const QDate& date, const QLocale& locale)
{
    // The locale's long date (its order, words and separators) without the
    // weekday and with the month's short name.
    thread_local DerivedFormat derived;
    return locale.toString(date, derived.of(locale, [](const QLocale& l) {
        QString format = l.dateFormat(QLocale::LongFormat);
        static const QRegularExpression weekday(QStringLiteral("d{3,4}[,،]?\\s*"));
        format.remove(weekday);
        format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
        static const QRegularExpression edges(QStringLiteral("^[\\s,]+|[\\s,]+$"));
        format.remove(edges);
        return format;
    }));
}

QString abbreviatedDate(const QDate& date)
{
    return abbreviatedDate(date, QLocale());
}

QString shortTime(const QTime& time, const QLocale& locale)
{
    // Some locales (C among them) put seconds in their short form.
    thread_local DerivedFormat derived;
    return locale.toString(time, derived.of(locale, [](const QLocale& l) {
        QString format = l.timeFormat(QLocale::ShortFormat);
        static const QRegularExpression seconds(QStringLiteral("[:.]ss?(\\.z+)?"));
        format.remove(seconds);
        static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b"));
        format.remove(zone);
        return format.trimmed();
    }));
}

QString shortTime(const QTime& time)
{
    return shortTime(time, QLocale());
}

namespace {
// The local date and time of `when`. Converting asks the system for the
// zone on every call, most of the cost of formatting a date, and a long
// list formats thousands, mostly within a few hours of each other. The
// offset from UTC is kept for an hour of UTC where it is the same at both
// ends of that hour (an hour in which the clocks change is converted the
// slow way), and for a second at most, so a change of zone shows at once.
std::pair<QDate, QTime> localDateAndTime(const QDateTime& when)
{
    if (!when.isValid() || when.timeSpec() == Qt::LocalTime) {
        const QDateTime local = when.toLocalTime();
        return {local.date(), local.time()};
    }
    struct Kept {
        qint64 hour = std::numeric_limits<qint64>::min();
        int offset = 0;
        QElapsedTimer age;
    };
    thread_local Kept kept;
    constexpr qint64 kHourMs = 3'600'000;
    const qint64 ms = when.toMSecsSinceEpoch();
    const qint64 hour = ms >= 0 ? ms / kHourMs : (ms - (kHourMs - 1)) / kHourMs;
    if (hour != kept.hour || !kept.age.isValid() || kept.age.hasExpired(1000)) {
        const auto offsetAt = [](qint64 at) {
            return QDateTime::fromMSecsSinceEpoch(at, Qt::UTC).toLocalTime().offsetFromUtc();
        };
        const int first = offsetAt(hour * kHourMs);
        if (offsetAt(hour * kHourMs + kHourMs - 1) != first) {
            const QDateTime local = when.toLocalTime();
            return {local.date(), local.time()};
        }
        kept.hour = hour;
        kept.offset = first;
        kept.age.start();
    }
    const QDateTime shifted = QDateTime::fromMSecsSinceEpoch(ms + qint64(kept.offset) * 1000, Qt::UTC);
    return {shifted.date(), shifted.time()};
}
}  // namespace

QString dateAndTime(const QDateTime& when, const QLocale& locale)
{
    const auto [date, time] = localDateAndTime(when);
    return abbreviatedDate(date, locale) + QLatin1Char(' ') + shortTime(time, locale);
}

QString dateAndTime(const QDateTime& when)
{
    return dateAndTime(when, QLocale());
}

QString isoDate(double seconds)
{
    if (!(seconds > 0) || std::isnan(seconds))
        return QStringLiteral("?");
    const QDate d = QDateTime::fromSecsSinceEpoch(qint64(seconds)).date();
    return QString::asprintf("%04d-%02d-%02d", d.year(), d.month(), d.day());
}

QString home()
{
    return AppPaths::home();
}

QString relativeDate(double seconds, double now)
{
    const auto ago = int64_t(now - seconds);
    struct Unit {
        int64_t length;
        const char* name;
        const char* last;  // the name of one unit back, when it has one
    };
    static const Unit units[] = {{31'536'000, "year", "last year"}, {2'592'000, "month", "last month"},
                                 {604'800, "week", "last week"},     {86'400, "day", "yesterday"},
                                 {3'600, "hour", nullptr},          {60, "minute", nullptr}};
    for (const Unit& u : units) {
        const int64_t n = ago / u.length;
        if (n < 1)
            continue;
        if (n == 1 && u.last)
            return QString::fromLatin1(u.last);
        return QStringLiteral("%1 %2%3 ago").arg(n).arg(QLatin1String(u.name)).arg(n == 1 ? "" : "s");
    }
    return QStringLiteral("now");
}

QString tilde(const QString& path)
{
    const QString h = home();
    if (path == h)
        return QStringLiteral("~");
    if (h != QLatin1String("/") && path.startsWith(h + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(h.size());
    return path;
}

QString expandTilde(const QString& text)
{
    if (text == QLatin1String("~"))
        return home();
    if (text.startsWith(QLatin1String("~/")))
        return home() + text.mid(1);
    return text;
}

}  // namespace korvane::Fmt
