/*
 * Turns scan state passed in as plain values into the words and figures on screen; nothing is kept
 * between calls, so the caller decides when to ask again.
 */
#include "views/start/ScanningTexts.h"

#include <QLocale>
#include <cmath>

namespace korvane::ScanningTexts {

QString title(bool wrapUp, const QString& scanTitle)
{
    if (wrapUp)
        return QStringLiteral("Writing your overview\u2026");
    return QStringLiteral("Looking through ") + scanTitle + QStringLiteral("\u2026");
}

ProgressLine progress(bool wrapUp, std::optional<double> fraction)
{
    if (wrapUp)
        return {std::nullopt, QStringLiteral("The scan is done. Your results open in a few seconds.")};
    if (!fraction)
        return {std::nullopt, QStringLiteral("First time here, so no time estimate yet")};
    const double p = *fraction;
    if (p >= 0.99)
        return {p, QStringLiteral("Almost done\u2026")};
    // Truncation keeps the figure from running ahead: 0.426 gives 42%, and a negative fraction is
    // lifted to 0%, though p itself is returned as it came.
    const int percent = int(std::trunc(std::max(0.0, p) * 100.0));
    return {p, QString::number(percent) + QLatin1Char('%')};
}

QString files(int64_t count)
{
    return QLocale().toString(qlonglong(count));
}

QString elapsed(const QDateTime& started, const QDateTime& now)
{
    const qint64 ms = started.msecsTo(now);
    return QString::number(ms / 1000) + QLatin1Char('s');  // integer division truncates towards zero
}

QString currentPath(const QString& path, const QString& home)
{
    if (home.isEmpty())
        return path;
    if (path == home)
        return QStringLiteral("~");
    // The added slash keeps a sibling such as /home/ab from matching the home /home/a.
    if (path.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~") + path.mid(home.size());
    return path;
}

}  // namespace korvane::ScanningTexts
