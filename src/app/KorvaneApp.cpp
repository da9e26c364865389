#include "app/KorvaneApp.h"

#include "ai/AppSettings.h"
#include "app/AppDelegate.h"
#include "app/FirstPaintMark.h"
#include "views/style/Appearance.h"
#include "app/InstallFeatureViews.h"
#include "app/RealServices.h"
#include "app/StartupDeferral.h"
#include "model/automation/TestMode.h"
#include "model/cleanup/Elevation.h"
#include "model/cleanup/RunningApps.h"
#include "model/scan/AdminElevation.h"
#include "model/state/AppState.h"
#include "platform/FontMatchesAhead.h"
#include "platform/NotificationClicks.h"
#include "platform/SingleInstance.h"
#include "views/FeatureViews.h"
#include "views/shell/MainWindow.h"
#include "views/start/StartView.h"
#include "views/style/Icons.h"
#include "views/style/Theme.h"

#include <QAccessible>
#include <QApplication>
#include <cstdio>
#include <cstdlib>

namespace korvane {

namespace {
Theme::Appearance themeAppearance(Appearance::Choice c)
{
    switch (c) {
    case Appearance::Choice::Light:
        return Theme::Appearance::Light;
    case Appearance::Choice::Dark:
        return Theme::Appearance::Dark;
    case Appearance::Choice::System:
        break;
    }
    return Theme::Appearance::System;
}
}  // namespace

KorvaneApp::KorvaneApp()
{
    // The start screen's symbols are drawn on a worker while the state is made.
    Icons::drawAhead(StartView::symbolsShownFirst());
    Elevation::install(std::make_shared<AdminElevation>());
    connectAnswerCache(AppSettings::shared());
    // A screen recording shows one fixed running application, not the person's.
    RunningApps::setRecording(TestMode::isRecording());
    m_state = std::make_unique<AppState>(realServices());
    // A report run ends once it has printed: background work still going
    // (Trash measuring, AI) must not hold the process. Settings are written
    // as they change, the history file at once.
    connect(m_state.get(), &AppState::reportFinished, this, [] {
        std::fflush(stdout);
        std::_Exit(0);
    });
    // Qt readies the desktop's accessibility bridge when a widget first
    // reports a change (the start screen's first label): it asks the session
    // bus whether assistive technology runs, among others, milliseconds of
    // waiting. Asked now, the wait falls while the font list the theme needs
    // is still being read.
    QAccessible::isActive();
    // The theme comes after the state, which draws nothing: the font list
    // it starts from is being read meanwhile (see WindowEntry.cpp).
    Theme::install();
    // The stored appearance reaches the widgets through the style's palette.
    Appearance::setApplier([](Appearance::Scheme) { Theme::setAppearance(themeAppearance(Appearance::current())); });
    installFeatureViews(FeatureViews::installed());
    // A report run shows no window: its drawing memory isn't readied.
    m_window = std::make_unique<MainWindow>(*m_state, nullptr,
                                            AppDelegate::isReportRun(QCoreApplication::arguments())
                                                ? MainWindow::Opening::Later
                                                : MainWindow::Opening::AtOnce);
    m_delegate = new AppDelegate(*m_window, this);
    // Every click on one of our notifications, also on those posted by a
    // background run that has ended, reaches the state through the delegate.
    auto* clicks = new platform::NotificationClicks(this);
    connect(clicks, &platform::NotificationClicks::clicked, m_delegate, &AppDelegate::notificationClicked);
}

void KorvaneApp::listenTo(platform::SingleInstance& instance)
{
    connect(&instance, &platform::SingleInstance::activateRequested, m_delegate, &AppDelegate::activate);
    connect(&instance, &platform::SingleInstance::actionRequested, m_delegate, &AppDelegate::notificationClicked);
}

KorvaneApp::~KorvaneApp()
{
    // The window reads the state while it goes.
    m_window.reset();
    m_state.reset();
}

void KorvaneApp::start()
{
    m_delegate->didFinishLaunching(QCoreApplication::arguments());
    if (m_delegate->showsWindows()) {
        // What the start screen asked fontconfig for is kept for the next
        // start once it has painted; fontconfig answers alone from then on.
        StartupDeferral::shared().run([] { platform::settleFontMatches(true); });
        // Installed before the measuring aid, which then sees the paint
        // first and prints its moment before the held work starts.
        StartupDeferral::shared().releaseAfterFirstPaint(*m_window);
        markFirstPaintIfAsked(*m_window);
        m_window->show();
    } else {
        platform::settleFontMatches(false);
        StartupDeferral::shared().release();
    }
}

}  // namespace korvane
