/*
 * Tries the answer whole and then one trimmed candidate, putting each through a real parse, so the
 * bytes object() returns have been accepted by Qt's JSON parser exactly as they stand.
 */
#include "ai/JSONExtract.h"

#include "ai/AIError.h"
#include "ai/TextCut.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace korvane::JSONExtract {

namespace {
bool parsesAsDocument(const QByteArray& bytes)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    return err.error == QJsonParseError::NoError && (doc.isObject() || doc.isArray());
}
}  // namespace

QByteArray object(const QString& text)
{
    const QByteArray whole = text.toUtf8();
    if (parsesAsDocument(whole))
        return whole;
    // For the text Sure: {"a":1} done, the cut is {"a":1}. A missing brace gives -1 and leads to
    // the throw.
    const qsizetype first = text.indexOf(QLatin1Char('{'));
    const qsizetype last = text.lastIndexOf(QLatin1Char('}'));
    if (first >= 0 && last >= 0 && first < last) {
        const QByteArray cut = text.mid(first, last - first + 1).toUtf8();
        if (parsesAsDocument(cut))
            return cut;
    }
    throw AIError::badOutput(TextCut::left(text, 300));
}

}  // namespace korvane::JSONExtract
