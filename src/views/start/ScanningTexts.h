#pragma once
// The scanning screen's words and figures, as plain functions tested
// without a window: the title, the progress line under the bar, the three
// live figures and the path being read.
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>

namespace korvane::ScanningTexts {

// "Writing your overview…" while wrapping up, else "Looking through <title>…".
QString title(bool wrapUp, const QString& scanTitle);

// What the bar shows: indeterminate (nothing) or a fraction, and the line
// below it.
struct ProgressLine {
    std::optional<double> value;  // absent: the bar slides
    QString text;
};
ProgressLine progress(bool wrapUp, std::optional<double> fraction);

// Files counted with the locale's thousands separators.
QString files(int64_t count);
// Whole seconds since `started` (truncated towards zero) followed by "s".
QString elapsed(const QDateTime& started, const QDateTime& now);
// The home folder as "~", paths below it as "~/…", anything else unchanged.
QString currentPath(const QString& path, const QString& home);

}  // namespace korvane::ScanningTexts
