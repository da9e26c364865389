#pragma once
// How the automation mode prints values into its text files, in one place so
// every file reads the same: lists as ["a", "b"], dates in UTC, rectangles as
// (x, y, width, height) with a fractional part, flags as "true"/"false", and
// a network error's full description.
#include <QString>
#include <QStringList>

#include <cstdint>

class QDateTime;
class QRect;
class QRectF;

namespace korvane::automation {

// ["a", "b"]: each text quoted, with ", \ and line ends escaped and other
// control characters written as \u{1B}.
QString printedList(const QStringList& texts);
QString printedList(const QList<int64_t>& numbers);
// "\"a\"": one text in the list's quoting.
QString printedText(const QString& text);
// yyyy-MM-dd HH:mm:ss +0000, in UTC.
QString printedDate(const QDateTime& when);
// A number with a fractional part: 40.0, 40.5.
QString printedNumber(double value);
// (40.0, 40.0, 1240.0, 800.0): top-left corner, width, height.
QString printedRect(const QRectF& rect);
QString printedRect(const QRect& rect);
inline QString printedFlag(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }
// "<error name> (<code>): <sentence>" for a QNetworkReply::NetworkError.
QString fullDescription(int networkError, const QString& errorString);

}  // namespace korvane::automation
