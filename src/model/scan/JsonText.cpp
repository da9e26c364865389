#include "model/scan/JsonText.h"

#include <QStringView>

namespace korvane {

namespace {

void jsonTextEscape(QByteArray& out, unsigned code)
{
    static const char hex[] = "0123456789abcdef";
    const char escape[] = {'\\', 'u', hex[(code >> 12) & 0xf], hex[(code >> 8) & 0xf], hex[(code >> 4) & 0xf],
                           hex[code & 0xf]};
    out.append(escape, sizeof escape);
}

// Text without lone surrogates, as UTF-8 with JSON's escapes.
void jsonTextPlain(QByteArray& out, QStringView text, bool escapeSlash)
{
    const QByteArray bytes = text.toUtf8();
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes.at(i));
        if (b >= 0x20 && b != '"' && b != '\\' && (b != '/' || !escapeSlash))
            continue;
        out.append(bytes.constData() + plainFrom, i - plainFrom);
        plainFrom = i + 1;
        switch (b) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '/': out += "\\/"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: jsonTextEscape(out, b);
        }
    }
    out.append(bytes.constData() + plainFrom, bytes.size() - plainFrom);
}

}  // namespace

void appendJsonString(QByteArray& out, const QString& text, bool escapeSlash)
{
    out += '"';
    qsizetype from = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        if (!QChar::isSurrogate(c))
            continue;
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        jsonTextPlain(out, QStringView(text).mid(from, i - from), escapeSlash);
        jsonTextEscape(out, c);
        from = i + 1;
    }
    jsonTextPlain(out, QStringView(text).mid(from), escapeSlash);
    out += '"';
}

}  // namespace korvane
