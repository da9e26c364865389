#pragma once
// Finds the one JSON object in a model's text answer. Shared by every
// backend so all of them read answers the same way.
#include <QByteArray>
#include <QString>

namespace korvane::JSONExtract {

// The model's own bytes when the whole text is a JSON object or array;
// otherwise the stretch from the first "{" to the last "}" when that parses.
// Throws AIError::badOutput with the text's first 300 characters otherwise.
// No other cleaning: braces inside strings, comments or fences are not
// special-cased on purpose, so two objects in one answer are refused.
QByteArray object(const QString& text);

}  // namespace korvane::JSONExtract
