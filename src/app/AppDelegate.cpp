/*
 * Turns launch arguments and outside requests into window actions. didFinishLaunching has to run
 * first, because it sets the report flag that activate checks; until then a request to come
 * forward would show the window.
 */
#include "app/AppDelegate.h"

#include "app/AutomationWindows.h"
#include "model/automation/AutomationPhotos.h"
#include "model/automation/TestMode.h"
#include "model/photos/PhotoWeb.h"

#include "views/style/Appearance.h"
#include "model/state/InAppNotifications.h"

#include <QWidget>

namespace korvane {

AppDelegate::AppDelegate(QWidget& window, QObject* parent) : QObject(parent), m_window(window) {}

bool AppDelegate::isReportRun(const QStringList& arguments)
{
    return arguments.contains(QStringLiteral("--print-report"));
}

void AppDelegate::didFinishLaunching(const QStringList& arguments)
{
    Appearance::apply(Appearance::current());
    // Also with "--test-window": the report run wins over the automation mode.
    m_reportRun = isReportRun(arguments);
    if (!m_reportRun && arguments.contains(QStringLiteral("--test-window"))) {
        // The online photo library is made when a command first needs it.
        automation::setPhotoModel([] { return &googlePhotosShared(); });
        TestMode::start(automationWindowHooks());
    }
}

void AppDelegate::activate()
{
    if (m_reportRun)
        return;
    // show() alone would leave a minimized window minimized.
    if (m_window.isMinimized())
        m_window.showNormal();
    m_window.show();
    m_window.raise();
    m_window.activateWindow();
}

void AppDelegate::notificationClicked(const QString& action)
{
    // In a report run this returns without touching the window, yet the action below is still
    // posted.
    activate();
    InAppNotifications::instance().post(InAppEvent::NotificationAction, {{QStringLiteral("action"), action}});
}

}  // namespace korvane
