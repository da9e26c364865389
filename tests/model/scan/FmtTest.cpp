/*
 * Pins down the text shown for paths, dates and sizes. Home folder, time zone and locale all
 * change that text, so the tests take the home folder from the test environment, set TZ
 * themselves, and either pass a locale or set the default one. Tests that change TZ put it back at
 * the end and call tzset() after each change.
 */
#include "model/scan/Fmt.h"
#include "support/TestEnv.h"

#include <QDateTime>
#include <QLocale>

#include <ctime>

#include <gtest/gtest.h>

using namespace korvane;

TEST(Fmt, TildeAndExpandAgainstHome)
{
    const QString h = test::home();
    struct Case {
        QString in, tilde;
    } cases[] = {
        {h, "~"},
        {h + "/Documents", "~/Documents"},
        {h + "2", h + "2"},  // merely the same characters: not inside
        {"/etc/passwd", "/etc/passwd"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Fmt::tilde(c.in), c.tilde) << c.in.toStdString();

    EXPECT_EQ(Fmt::expandTilde("~"), h);
    EXPECT_EQ(Fmt::expandTilde("~/"), h + "/");
    EXPECT_EQ(Fmt::expandTilde("~/x/y"), h + "/x/y");
    // A tilde stands for home when it is the whole text or is followed by a slash. Another user's
    // "~root" and a tilde further in are left as they are.
    EXPECT_EQ(Fmt::expandTilde("~root/x"), "~root/x");
    EXPECT_EQ(Fmt::expandTilde("a~/b"), "a~/b");
}

TEST(Fmt, IsoDateFollowsLocalZone)
{
    EXPECT_EQ(Fmt::isoDate(0), "?");
    EXPECT_EQ(Fmt::isoDate(-5), "?");
    EXPECT_EQ(Fmt::isoDate(std::nan("")), "?");
    const QByteArray old = qgetenv("TZ");
    qputenv("TZ", "UTC");
    tzset();
    EXPECT_EQ(Fmt::isoDate(86400), "1970-01-02");
    // 86400 seconds is midnight UTC on 2 January. EST5 is five hours behind, so the local clock
    // still shows 19:00 on the 1st.
    qputenv("TZ", "EST5");
    tzset();
    EXPECT_EQ(Fmt::isoDate(86400), "1970-01-01");
    if (old.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", old);
    tzset();
}

TEST(Fmt, DatesAndBytes)
{
    EXPECT_EQ(Fmt::date(0), "unknown");
    EXPECT_FALSE(Fmt::date(86400 * 365).isEmpty());
    // The unit is chosen after rounding: 999'499 rounds down to 999 KB, while 999'500 would round
    // to 1000 KB and so moves up to 1.0 MB. MB carries one decimal and GB two. A negative size
    // keeps its sign and is scaled like a positive one.
    struct Case {
        int64_t n;
        const char* text;
    } cases[] = {
        {0, "Zero KB"},       {1, "1 byte"},        {999, "999 bytes"},   {1000, "1 KB"},
        {999'499, "999 KB"},  {999'500, "1.0 MB"},  {1'234'567, "1.2 MB"}, {10'000'000, "10.0 MB"},
        {1'500'000'000, "1.50 GB"}, {-2000, "-2 KB"},
    };
    QLocale::setDefault(QLocale::c());
    for (const auto& c : cases)
        EXPECT_EQ(Fmt::bytes(c.n), QString::fromUtf8(c.text)) << c.n;
}

TEST(Fmt, DatesAreAbbreviatedWithAShortTimeInThePersonsLocale)
{
    // The values are picked so that stray parts show up: 4 March 2026 is a Wednesday, day 3 in
    // Qt's numbering, and the 9 seconds would appear as "09", which neither the hour nor the
    // minute can produce.
    const QDate day(2026, 3, 4);
    const QTime time(15, 5, 9);
    struct Case {
        QLocale locale;
        const char* date;  // expected exactly, or null: checked by shape only
        const char* time;
    } cases[] = {
        {QLocale::c(), "4 Mar 2026", "15:05"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "Mar 4, 2026", nullptr},
        {QLocale(QLocale::German, QLocale::Germany), nullptr, "15:05"},
        {QLocale(QLocale::French, QLocale::France), nullptr, "15:05"},
        {QLocale(QLocale::Japanese, QLocale::Japan), nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        const QString d = Fmt::abbreviatedDate(day, c.locale);
        const QString t = Fmt::shortTime(time, c.locale);
        if (c.date)
            EXPECT_EQ(d, QString::fromUtf8(c.date));
        if (c.time)
            EXPECT_EQ(t, QString::fromUtf8(c.time));
        // Never numeric-only, never the weekday, never seconds.
        EXPECT_TRUE(d.contains(QStringLiteral("2026"))) << d.toStdString();
        if (c.locale.language() != QLocale::Japanese)
            EXPECT_TRUE(d.contains(c.locale.monthName(3, QLocale::ShortFormat))) << d.toStdString();
        EXPECT_FALSE(d.contains(c.locale.dayName(3, QLocale::LongFormat))) << d.toStdString();
        EXPECT_FALSE(t.contains(QStringLiteral("09"))) << t.toStdString();
        EXPECT_TRUE(t.contains(QStringLiteral("05"))) << t.toStdString();
        EXPECT_EQ(Fmt::dateAndTime(QDateTime(day, time, Qt::LocalTime), c.locale), d + QLatin1Char(' ') + t);
    }
}

// Dates in a long list are converted to local time with an offset kept per
// hour: around a change of the clocks, and in zones whose offsets are not
// whole hours, every minute still reads as the system converts it.
TEST(Fmt, DateAndTimeOfUtcInstantsReadsAsTheLocalClock)
{
    const QByteArray before = qgetenv("TZ");
    // An unset variable and an empty one both read as empty text, so whether TZ was there is kept
    // separately to restore it exactly.
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    struct Case {
        const char* zone;
        QDateTime from;  // UTC; three hours of minutes from here
    } cases[] = {
        {"Europe/Berlin", QDateTime(QDate(2026, 3, 29), QTime(0, 0), Qt::UTC)},        // spring forward at 01:00 UTC
        {"Europe/Berlin", QDateTime(QDate(2026, 10, 25), QTime(0, 0), Qt::UTC)},       // fall back at 01:00 UTC
        {"Australia/Lord_Howe", QDateTime(QDate(2026, 4, 4), QTime(14, 0), Qt::UTC)},  // half an hour back
        {"America/St_Johns", QDateTime(QDate(2026, 3, 8), QTime(4, 0), Qt::UTC)},      // at 05:30 UTC
        {"Asia/Kathmandu", QDateTime(QDate(2026, 7, 1), QTime(23, 0), Qt::UTC)},       // +05:45, over midnight
    };
    const QLocale locale = QLocale::c();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        qputenv("TZ", c.zone);
        tzset();
        // Steps of 7 minutes plus 13 seconds land on both sides of each change. In Berlin in
        // March, minute 56 is 00:56 UTC and reads 01:56, while minute 63 is 01:03 UTC and reads
        // 03:03.
        for (int minute = 0; minute < 180; minute += 7) {
            const QDateTime when = c.from.addSecs(60 * minute + 13);
            const QDateTime local = when.toLocalTime();
            EXPECT_EQ(Fmt::dateAndTime(when, locale),
                      Fmt::abbreviatedDate(local.date(), locale) + QLatin1Char(' ') + Fmt::shortTime(local.time(), locale))
                << when.toString(Qt::ISODate).toStdString();
        }
    }
    if (hadTz)
        qputenv("TZ", before);
    else
        qunsetenv("TZ");
    tzset();
}
