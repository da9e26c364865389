#include "app/FirstPaintMark.h"

#include "platform/StartClock.h"

#include <QEvent>
#include <QWidget>
#include <cstdio>

namespace korvane {

namespace {
// Waits for the window's first paint event. The line is printed from a
// queued call, so it comes after the whole paint (the children and the
// flush to the display), not at its start.
class FirstPaintFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    std::fprintf(stderr, "korvane: first paint %.1f ms after start (boot clock %lld ns)\n",
                                 platform::millisecondsSinceProcessStart(),
                                 static_cast<long long>(platform::bootClockNanoseconds()));
                    std::fflush(stderr);
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};
}  // namespace

void markFirstPaintIfAsked(QWidget& window)
{
    if (qEnvironmentVariableIntValue("KORVANE_MARK_FIRST_PAINT") != 1)
        return;
    window.installEventFilter(new FirstPaintFilter(&window));
}

}  // namespace korvane
