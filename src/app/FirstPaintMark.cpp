/*
 * Attaches a paint watcher to the window only if the variable parses as the number 1; other text
 * is ignored.
 */
#include "app/FirstPaintMark.h"

#include "platform/StartClock.h"

#include <QWidget>

namespace korvane {

void markFirstPaintIfAsked(QWidget& window)
{
    if (qEnvironmentVariableIntValue("KORVANE_MARK_FIRST_PAINT") != 1)
        return;
    window.installEventFilter(
        new platform::FirstPaintLine([](platform::FirstPaintLine& line) { line.deleteLater(); }, &window));
}

}  // namespace korvane
