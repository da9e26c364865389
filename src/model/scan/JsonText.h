#pragma once
// JSON text written by hand where a file's exact bytes matter (or building
// a document first would cost too much): one string, with the escapes Qt's
// own writer uses.
#include <QByteArray>
#include <QString>

namespace korvane {

// `text` as a JSON string: `"` and `\` and the control characters escaped
// (\b \f \n \r \t, the rest as \u00XX), a lone surrogate as its \uXXXX
// escape (it has no UTF-8, and reads back the same), everything else as
// UTF-8. `escapeSlash` writes "/" as "\/", for formats that do.
void appendJsonString(QByteArray& out, const QString& text, bool escapeSlash = false);

}  // namespace korvane
