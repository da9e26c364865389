/*
 * Stores the chosen look and brings it to the widgets. setCurrent writes the choice and calls
 * apply, which resolves it through schemeFor and passes the result to show; show records it and
 * uses the installed applier or, without one, a built-in palette. One State object shared by the
 * whole process holds the applier, the last look and the connection to the desktop's changes, so
 * an applier should be installed before the first apply.
 */
#include "views/style/Appearance.h"

#include "platform/AppPaths.h"
#include "platform/SettingsWriter.h"

#include <QApplication>
#include <QPalette>
#include <QSettings>

namespace korvane {

namespace {
struct State {
    std::function<void(Appearance::Scheme)> applier;
    std::optional<Appearance::Scheme> applied;
    QMetaObject::Connection following;  // to the desktop's changes, while System is chosen
};

State& state()
{
    static State s;
    return s;
}

// The look's base colours (window, raised, text, secondary text, accent).
QPalette paletteFor(Appearance::Scheme scheme)
{
    // The colours are plain RGB numbers, which QColor takes as fully opaque.
    const bool dark = scheme == Appearance::Scheme::Dark;
    const QColor window(dark ? 0x1B1C20 : 0xF6F7F9);
    const QColor panel(dark ? 0x222328 : 0xEEF0F3);
    const QColor raised(dark ? 0x2A2C31 : 0xFFFFFF);
    const QColor control(dark ? 0x3A3C42 : 0xFFFFFF);
    const QColor text(dark ? 0xECEDF0 : 0x1B1D21);
    const QColor text3(dark ? 0x979CA5 : 0x626873);
    const QColor line(dark ? 0x3A3C43 : 0xDDE0E5);
    const QColor lineStrong(dark ? 0x4A4C53 : 0xC9CDD4);
    const QColor accent(dark ? 0x7AAEFF : 0x1A56CC);
    const QColor accentFill(dark ? 0x2F6AD9 : 0x1A56CC);
    // Qt derives a full set of roles from this one colour; the calls below replace the ones that
    // matter, and the rest keep the derived shades.
    QPalette p(window);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, raised);
    p.setColor(QPalette::AlternateBase, panel);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, control);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, raised);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, text3);
    p.setColor(QPalette::Highlight, accentFill);
    p.setColor(QPalette::HighlightedText, QColor(0xFFFFFF));
    p.setColor(QPalette::Link, accent);
    p.setColor(QPalette::Mid, line);
    p.setColor(QPalette::Dark, lineStrong);
    // Must come last: setColor without a group writes the disabled group too and would undo these.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, text3);
    return p;
}

void show(Appearance::Scheme scheme)
{
    // Recorded first, so an applier that asks applied() gets the new look. It is recorded even
    // when there is no QApplication to take a palette.
    State& s = state();
    s.applied = scheme;
    if (s.applier)
        s.applier(scheme);
    else if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setPalette(paletteFor(scheme));
}
}  // namespace

QString Appearance::rawValue(Choice c)
{
    switch (c) {
    case Choice::Light:
        return QStringLiteral("light");
    case Choice::Dark:
        return QStringLiteral("dark");
    case Choice::System:
        break;
    }
    return QStringLiteral("system");
}

// Compares exactly, so "dark" gives Dark but "Dark" gives nothing.
std::optional<Appearance::Choice> Appearance::fromRaw(const QString& raw)
{
    for (Choice c : {Choice::System, Choice::Light, Choice::Dark})
        if (raw == rawValue(c))
            return c;
    return std::nullopt;
}

Appearance::Choice Appearance::current()
{
    const QSettings d(AppPaths::userDefaultsFile(), QSettings::IniFormat);
    return fromRaw(d.value(QStringLiteral("appearance")).toString()).value_or(Choice::System);
}

void Appearance::setCurrent(Choice c)
{
    platform::changeUserDefaults([c](auto& d) { d.setValue(QStringLiteral("appearance"), rawValue(c)); });
    apply(c);
}

Appearance::Scheme Appearance::schemeFor(Choice c)
{
    switch (c) {
    case Choice::Light:
        return Scheme::Light;
    case Choice::Dark:
        return Scheme::Dark;
    case Choice::System:
        break;
    }
    return ColorSchemeWatcher::instance().scheme();
}

void Appearance::apply(Choice c)
{
    State& s = state();
    // Without this, a fixed look would be overwritten by the next desktop change, and choosing
    // System twice would connect twice. Before the first connection it does nothing.
    QObject::disconnect(s.following);
    if (c == Choice::System) {
        s.following = QObject::connect(&ColorSchemeWatcher::instance(), &ColorSchemeWatcher::schemeChanged,
                                       &ColorSchemeWatcher::instance(), [](Scheme scheme) { show(scheme); });
    }
    // The signal only tells of later changes, so the present look is shown here for System as
    // well.
    show(schemeFor(c));
}

std::optional<Appearance::Scheme> Appearance::applied()
{
    return state().applied;
}

// Takes effect from the next show(); a look already applied is not sent again.
void Appearance::setApplier(std::function<void(Scheme)> applier)
{
    state().applier = std::move(applier);
}

}  // namespace korvane
