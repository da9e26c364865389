#pragma once
// Cutting text by characters as the person sees them (grapheme clusters), so
// an excerpt never splits an emoji or an accented letter in two.
#include <QString>

namespace korvane::TextCut {

int length(const QString& text);
QString left(const QString& text, int count);
QString right(const QString& text, int count);

}  // namespace korvane::TextCut
