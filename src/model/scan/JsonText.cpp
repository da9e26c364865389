#include "model/scan/JsonText.h"

#include <QStringEncoder>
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

bool needsEscape(unsigned char b, bool escapeSlash)
{
    // Bytes from 0x80 up pass, so multi-byte UTF-8 sequences stay whole.
    return b < 0x20 || b == '"' || b == '\\' || (b == '/' && escapeSlash);
}

// Text without lone surrogates, as UTF-8 with JSON's escapes: encoded
// straight onto `out`, and only a text that holds something to escape is
// written again with its escapes.
void jsonTextPlain(QByteArray& out, QStringView text, bool escapeSlash)
{
    if (text.isEmpty())
        return;
    const qsizetype at = out.size();
    QStringEncoder utf8(QStringEncoder::Utf8);
    // requiredSpace is an upper bound; the second resize drops what the encoder left unused.
    out.resize(at + utf8.requiredSpace(text.size()));
    char* const begin = out.data() + at;
    char* const end = utf8.appendToBuffer(begin, text);
    out.resize(at + (end - begin));
    qsizetype first = at;
    while (first < out.size() && !needsEscape(static_cast<unsigned char>(out.at(first)), escapeSlash))
        ++first;
    if (first == out.size())
        return;
    // The tail is copied out because escapes lengthen it. For a"b, first is 1: out keeps a, and "b
    // is rewritten as \"b.
    const QByteArray bytes = out.mid(first);
    out.truncate(first);
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes.at(i));
        if (!needsEscape(b, escapeSlash))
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
        // A complete pair stays in the current stretch; a high surrogate ending the text counts as
        // lone.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        jsonTextPlain(out, QStringView(text).mid(from, i - from), escapeSlash);
        jsonTextEscape(out, c);
        // The next stretch starts past the escaped unit, so it is not written twice.
        from = i + 1;
    }
    jsonTextPlain(out, QStringView(text).mid(from), escapeSlash);
    out += '"';
}

}  // namespace korvane
