/*
 * Works from a list of boundary offsets: n characters give n + 1 entries, which length() counts
 * and left() and right() index. Counts are in characters, offsets in UTF-16 units.
 */
#include "ai/TextCut.h"

#include <QTextBoundaryFinder>
#include <vector>

namespace korvane::TextCut {

namespace {
// Offsets of every grapheme boundary, 0 and size() included.
std::vector<qsizetype> boundaries(const QString& text)
{
    std::vector<qsizetype> out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype pos = 0;
    out.push_back(0);
    // The finder returns -1 past the end, which stops the loop.
    while ((pos = finder.toNextBoundary()) > 0)
        out.push_back(pos);
    if (out.back() != text.size())
        out.push_back(text.size());
    return out;
}
}  // namespace

int length(const QString& text)
{
    if (text.isEmpty())
        return 0;
    return int(boundaries(text).size()) - 1;
}

QString left(const QString& text, int count)
{
    if (count <= 0)
        return {};
    if (text.size() <= count)
        return text;  // never more graphemes than UTF-16 units
    const auto b = boundaries(text);
    // One less than the entries is the number of characters, so the index below stays in range.
    if (size_t(count) >= b.size() - 1)
        return text;
    return text.left(b[size_t(count)]);
}

QString right(const QString& text, int count)
{
    if (count <= 0)
        return {};
    if (text.size() <= count)
        return text;
    const auto b = boundaries(text);
    const size_t n = b.size() - 1;
    if (size_t(count) >= n)
        return text;
    // With offsets 0, 1, 3, 4 and a count of 2, n is 3 and the cut starts at b[1], unit 1.
    return text.mid(b[n - size_t(count)]);
}

}  // namespace korvane::TextCut
