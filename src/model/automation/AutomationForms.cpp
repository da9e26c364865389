/*
 * Formats single values and lists as text for the automation files. The list of texts goes through
 * printedText for each entry, and both rectangle forms end in printedNumber, so the rules for
 * quoting and for fractions each sit in one place.
 */
#include "model/automation/AutomationForms.h"

#include "ai/NetModule.h"

#include <QDateTime>
#include <QLocale>
#include <QMetaEnum>
#include <QRect>
#include <QRectF>
#include <QTimeZone>

namespace korvane::automation {

QString printedText(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    // Goes by code point, not by UTF-16 unit, so a character made of a surrogate pair is copied
    // whole.
    for (const char32_t c : text.toUcs4()) {
        switch (c) {
        case U'"': out += QLatin1String("\\\""); break;
        case U'\\': out += QLatin1String("\\\\"); break;
        case U'\n': out += QLatin1String("\\n"); break;
        case U'\r': out += QLatin1String("\\r"); break;
        case U'\t': out += QLatin1String("\\t"); break;
        default:
            if (c < 0x20 || c == 0x7F)
                out += QLatin1String("\\u{") + QString::number(uint(c), 16).toUpper() + QLatin1Char('}');
            else
                out += QString::fromUcs4(&c, 1);
        }
    }
    out += QLatin1Char('"');
    return out;
}

QString printedList(const QStringList& texts)
{
    QStringList parts;
    parts.reserve(texts.size());
    for (const QString& t : texts)
        parts.append(printedText(t));
    return QLatin1Char('[') + parts.join(QLatin1String(", ")) + QLatin1Char(']');
}

QString printedList(const QList<int64_t>& numbers)
{
    QStringList parts;
    for (const int64_t n : numbers)
        parts.append(QString::number(n));
    return QLatin1Char('[') + parts.join(QLatin1String(", ")) + QLatin1Char(']');
}

QString printedDate(const QDateTime& when)
{
    // Converts the moment and not just the label: 02:30 at two hours ahead of UTC prints as
    // 00:30:00 +0000.
    return when.toTimeZone(QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1String(" +0000");
}

QString printedNumber(double value)
{
    QString s = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // The shortest form of 40.0 is "40", so ".0" is added. "1e+20", "nan" and "inf" are caught by
    // their letters and stay as they are.
    if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')) && !s.contains(QLatin1Char('n'))
        && !s.contains(QLatin1Char('i')))
        s += QLatin1String(".0");
    return s;
}

QString printedRect(const QRectF& r)
{
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(printedNumber(r.x()), printedNumber(r.y()), printedNumber(r.width()), printedNumber(r.height()));
}

QString printedRect(const QRect& rect) { return printedRect(QRectF(rect)); }

QString fullDescription(int networkError, const QString& errorString)
{
    // Without the network module, or for a code it has no name for, the name becomes UnknownError
    // while the code and the sentence still print.
    const net::NetTable* table = net::netModule();
    const char* name = table ? table->networkErrorName(networkError) : nullptr;
    return QStringLiteral("%1 (%2): %3")
        .arg(name ? QString::fromLatin1(name) : QStringLiteral("UnknownError"))
        .arg(networkError)
        .arg(errorString);
}

}  // namespace korvane::automation
