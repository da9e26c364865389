#pragma once
// The texts and menu entries the charts show, decided without a window.
#include "model/charts/SunburstLayout.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <vector>

class QFontMetricsF;

namespace korvane {

// The sunburst's centre: what it says for the focus, the hovered item or a
// hovered rest segment.
struct CenterLabelText {
    enum class Extra { None, UpArrow, FileCount };
    bool rest = false;   // a rest segment: count line above a smaller size line
    QString title;       // name / display title, or "N smaller objects"
    QString size;        // through the byte formatter
    Extra extra = Extra::None;
    QString extraText;   // "N files" for FileCount
};

CenterLabelText centerLabelText(const FileNode* focus, const FileNode* hovered, const SunSegment* hoveredRest,
                                const QLocale& locale = QLocale());

// The centre title as at most `maxLines` lines of at most `width` each:
// lines break between words only (at spaces), never inside one; a word or a
// last line too long for its line is cut in the middle ("Holi…2024").
QStringList wrapCenterTitle(const QString& title, const QFontMetricsF& metrics, double width, int maxLines = 2);

}  // namespace korvane
