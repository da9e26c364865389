/*
 * Supplies the automation mode's window actions as a set of callbacks. No window is remembered
 * between calls: each action lists the top-level widgets anew and picks its target by flags,
 * visibility or title. Results leave as files, a state text from present and a PNG or a window
 * list from snapshot. Since a snapshot draws the widget itself, it also works on windows parked
 * off screen.
 */
#include "app/AutomationWindows.h"

#include "model/automation/AutomationFiles.h"
#include "model/automation/AutomationForms.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace korvane {

namespace automationwindows {

namespace {
constexpr int kParkX = -6000;
// A titled window whose left edge lies right of this counts as no longer parked. A parked one sits
// near -6000, which leaves about 1000 pixels of slack for its frame.
constexpr int kParkedEdge = -5000;
const QSize kStageSize(1240, 800);

// The application's top-level widgets in a stable order (creation order is
// not kept by Qt; the object names and titles are not unique either, so the
// order of the pointers' creation is approximated by the window ids).
QList<QWidget*> windowList()
{
    QList<QWidget*> list;
    for (QWidget* w : QApplication::topLevelWidgets())
        list.append(w);
    std::stable_sort(list.begin(), list.end(), [](QWidget* a, QWidget* b) {
        // internalWinId() only reads the handle, where winId() would create one. Widgets without a
        // native window give 0 and so come first, in the order Qt listed them.
        return a->internalWinId() < b->internalWinId();
    });
    return list;
}

void parkOne(QWidget* w)
{
    w->move(kParkX, 0);
    w->resize(kStageSize);
    w->update();
}

QWidget* mainWindow()
{
    // Sheets are titled windows too, so without the isSheet test an open dialog could be taken for
    // the main window.
    for (QWidget* w : windowList())
        if (isTitled(w) && !isSheet(w) && w->isVisible())
            return w;
    return nullptr;
}

void place(QWidget* w, const QRect& visible)
{
    w->resize(kStageSize);
    w->move(visible.left() + 40, visible.top() + 40);
    w->update();
}
}  // namespace

bool isTitled(const QWidget* w)
{
    if (!w || !w->isWindow())
        return false;
    const Qt::WindowType type = w->windowType();
    return (type == Qt::Window || type == Qt::Dialog) && !(w->windowFlags() & Qt::FramelessWindowHint);
}

bool isSheet(const QWidget* w)
{
    return w && w->isWindow() && w->windowModality() == Qt::WindowModal && w->parentWidget();
}

void snapshot(const QString& request)
{
    const qsizetype bar = request.indexOf(QLatin1Char('|'));
    // "Settings|/tmp/a.png" gives the title "Settings" and the path "/tmp/a.png". Without a bar
    // any title matches, while "|/tmp/a.png" asks for a window whose title is empty. The first bar
    // splits, so the path may hold more of them but the title can't.
    const std::optional<QString> title = bar >= 0 ? std::optional<QString>(request.left(bar)) : std::nullopt;
    const QString path = bar >= 0 ? request.mid(bar + 1) : request;
    if (!QDir::isAbsolutePath(path))
        return;
    QWidget* target = nullptr;
    const QList<QWidget*> windows = windowList();
    for (QWidget* w : windows) {
        if (isTitled(w) && w->isVisible() && !isSheet(w) && (!title || w->windowTitle() == *title)) {
            target = w;
            break;
        }
    }
    if (!target) {
        QStringList lines;
        for (QWidget* w : windows)
            lines.append(QStringLiteral("%1 visible=%2 titled=%3 frame=%4")
                             .arg(w->windowTitle(), automation::printedFlag(w->isVisible()),
                                  automation::printedFlag(isTitled(w)),
                                  automation::printedRect(w->frameGeometry())));
        automation::writeWhole(path + QStringLiteral(".txt"), lines.join(QLatin1Char('\n')).toUtf8());
        return;
    }
    // A sheet on the window wins over an open popover, which wins over the
    // window itself.
    QWidget* picture = target;
    QWidget* popover = nullptr;
    for (QWidget* w : windows) {
        if (!w->isVisible() || w == target)
            continue;
        // A sheet ends the search and drops a popover found earlier, so the list's order doesn't
        // decide between the two.
        if (isSheet(w) && w->parentWidget()->window() == target) {
            picture = w;
            popover = nullptr;
            break;
        }
        // Popovers are recognised by their class name, so renaming such a class changes what a
        // snapshot shows. The first visible one is kept.
        if (!popover && QString::fromLatin1(w->metaObject()->className()).contains(QLatin1String("Popover")))
            popover = w;
    }
    if (popover && picture == target)
        picture = popover;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Encoding to memory first means that a failed save leaves no partial file at the path.
    if (!picture->grab().save(&buffer, "PNG"))
        return;
    automation::writeWhole(path, png);
}

}  // namespace automationwindows

namespace {

void parkAll()
{
    using namespace automationwindows;
    for (QWidget* w : windowList())
        if (w->isVisible() || isTitled(w))
            parkOne(w);
    // Windows that open, or are moved back, in the next 3 s are sent away again.
    auto passes = std::make_shared<int>(20);
    // 20 passes of 150 ms make up the 3 s. The counter is shared with the lambda because it must
    // outlive this function.
    auto* timer = new QTimer(qApp);
    timer->setInterval(150);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, passes] {
        // Windows still parked are skipped, so a pass doesn't move and resize them again.
        for (QWidget* w : windowList())
            if (isTitled(w) && w->frameGeometry().left() > kParkedEdge)
                parkOne(w);
        if (--*passes <= 0)
            timer->deleteLater();
    });
    timer->start();
}

void present(bool inFront)
{
    using namespace automationwindows;
    QScreen* screen = QGuiApplication::primaryScreen();
    QWidget* w = mainWindow();
    if (!screen || !w)
        return;
    const QRect visible = screen->availableGeometry();
    const bool wasOnTop = w->windowFlags() & Qt::WindowStaysOnTopHint;
    // Changing a window flag hides the widget, hence the show() after it. When the flag already
    // fits, the window stays up without being hidden.
    if (wasOnTop != inFront) {
        w->setWindowFlag(Qt::WindowStaysOnTopHint, inFront);
        w->show();
    }
    place(w, visible);
    // Read after place(), so the text reports the new frame.
    QString text = QStringLiteral("frame=") + automation::printedRect(w->frameGeometry()) + QStringLiteral(" screen=")
        + automation::printedRect(screen->geometry());
    if (inFront) {
        w->raise();
        w->activateWindow();
        text += QStringLiteral(" visible=") + automation::printedRect(visible);
    } else {
        w->lower();
        text += QStringLiteral(" id=") + QString::number(quint64(w->winId()));
    }
    automation::writeStateFile(QStringLiteral("present"), text);
}

// "gphotos-show": the library's window, 1000 x 760 in the middle of the
// screen's free area, in front and active.
void showGooglePhotos()
{
    using namespace automationwindows;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    for (QWidget* w : windowList()) {
        if (w->windowTitle() != QLatin1String("Google Photos"))
            continue;
        const QRect free = screen->availableGeometry();
        w->resize(1000, 760);
        // 500 and 380 are half of the size set above. In a free area of 1920 x 1040 at 0,0 the
        // window lands at 460,140.
        w->move(free.x() + free.width() / 2 - 500, free.y() + free.height() / 2 - 380);
        w->show();
        w->raise();
        w->activateWindow();
        return;
    }
}

void normalLevel()
{
    for (QWidget* w : automationwindows::windowList()) {
        if (automationwindows::isTitled(w) && (w->windowFlags() & Qt::WindowStaysOnTopHint)) {
            // Visibility has to be read before the flag changes, as the change hides the window;
            // one that was hidden before stays hidden.
            const bool shown = w->isVisible();
            w->setWindowFlag(Qt::WindowStaysOnTopHint, false);
            if (shown)
                w->show();
        }
    }
}

}  // namespace

TestMode::WindowHooks automationWindowHooks()
{
    TestMode::WindowHooks h;
    h.hasTitledWindow = [] {
        const QList<QWidget*> all = QApplication::topLevelWidgets();
        return std::any_of(all.begin(), all.end(),
                           [](QWidget* w) { return automationwindows::isTitled(w) && w->isVisible(); });
    };
    h.park = parkAll;
    // Both hooks share present(): true keeps the window on top and activates it, false takes it
    // off the top level and lowers it.
    h.present = [] { present(true); };
    h.stage = [] { present(false); };
    h.normalLevel = normalLevel;
    h.snapshot = automationwindows::snapshot;
    h.showGooglePhotos = showGooglePhotos;
    return h;
}

}  // namespace korvane
