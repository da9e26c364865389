/*
 * Shows a tinted strip saying how many folders couldn't be read, with the control that fits the
 * current access. The constructor creates every widget once, and refresh then only sets the text
 * and switches visibility from three values of the app state. Clicks go out to the system
 * settings, the admin scan or dismissed, and the strip changes when those state values do.
 */
#include "views/results/LockedBanner.h"

#include "model/scan/FullDiskAccess.h"
#include "model/state/AppState.h"
#include "views/style/Icons.h"
#include "views/style/Label.h"
#include "views/style/Spinner.h"
#include "views/style/Style.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

namespace korvane {

// Builds the text from the count and the access flag alone. With access, 1 gives "1 folder is
// locked" and 3 gives "3 folders are locked", each followed by the reason in brackets; any count
// other than 1, zero included, takes the plural.
QString LockedBanner::sentence(int count, bool fullDiskAccess)
{
    const QString n = QString::number(count);
    if (!fullDiskAccess)
        return QStringLiteral("Korvane couldn't look inside ") + n + QStringLiteral(" folder") +
               (count == 1 ? QString() : QStringLiteral("s")) +
               QStringLiteral(". Look inside with the admin password to fix most of this.");
    return n + QStringLiteral(" folder") + (count == 1 ? QStringLiteral(" is") : QStringLiteral("s are")) +
           QStringLiteral(" locked (system or other people's files).");
}

LockedBanner::LockedBanner(AppState& app, QWidget* parent) : QWidget(parent), m_app(app)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Space::s12, Space::s6, Space::s12, Space::s6);
    row->setSpacing(Space::s10);

    auto* lock = new QLabel(this);
    Icons::bind(lock, QStringLiteral("lock.fill"), 14, Token::orange);
    row->addWidget(lock);

    m_text = new Label(QString(), TextStyle::callout, Token::text, this);
    m_text->setWordWrap(true);
    // The stretch of 1 gives the text the spare width, which keeps the controls at the right edge,
    // and word wrap lets a long sentence take more lines in a narrow window.
    row->addWidget(m_text, 1);

    m_openSettings = new QPushButton(QStringLiteral("Open Settings"), this);
    Style::setRole(m_openSettings, Style::Role::Secondary);
    Style::setSize(m_openSettings, Style::Size::Small);
    connect(m_openSettings, &QPushButton::clicked, this, [] { FullDiskAccess::openSettings(); });
    row->addWidget(m_openSettings);

    m_spinner = new Spinner(12, this);
    row->addWidget(m_spinner);
    m_looking = new Label(QStringLiteral("Looking inside…"), TextStyle::callout, Token::text2, this);
    row->addWidget(m_looking);

    m_adminButton = new QPushButton(QStringLiteral("Look Inside with Admin Password"), this);
    Style::setRole(m_adminButton, Style::Role::Secondary);
    Style::setSize(m_adminButton, Style::Size::Small);
    m_adminButton->setToolTip(
        QStringLiteral("Your computer asks for your password once. Korvane only reads sizes; nothing is changed."));
    // Only starts the scan. The button gives way to the spinner when adminScanning changes and
    // refresh runs.
    connect(m_adminButton, &QPushButton::clicked, this, [this] { m_app.scanLockedFoldersAsAdmin(); });
    row->addWidget(m_adminButton);

    auto* hide = new QPushButton(this);
    Style::setRole(hide, Style::Role::Borderless);
    Icons::bind(hide, QStringLiteral("xmark"), 12, Token::text2);
    hide->setToolTip(QStringLiteral("Hide"));
    // The button has only an icon, so screen readers need this name to announce it.
    hide->setAccessibleName(QStringLiteral("Hide"));
    hide->setFixedSize(Height::rowIconWidth, Height::rowIconHeight);
    // The banner does not hide itself on this click; it only passes it on to dismissed.
    connect(hide, &QPushButton::clicked, this, &LockedBanner::dismissed);
    row->addWidget(hide);

    // Compares addresses to pick out the three values that refresh reads. A new value read there
    // has to be added here too, or the banner would go stale when it changes.
    connect(&m_app, &StateNotifier::changed, this, [this](const StateValueBase* which) {
        if (which == &m_app.unreadable || which == &m_app.hasFullDiskAccess || which == &m_app.adminScanning)
            refresh();
    });
    // Must come after all the widgets are made, since refresh uses them without a null check. It
    // also gives the label its first text and hides the controls that don't apply.
    refresh();
}

// Exactly one choice is visible at a time: the settings button without access, the spinner with
// its label while scanning, or the admin button when access is there and no scan runs. Without
// access the settings button stays even during a scan.
void LockedBanner::refresh()
{
    const bool access = m_app.hasFullDiskAccess();
    const bool scanning = m_app.adminScanning();
    m_text->setText(sentence(int(m_app.unreadable().size()), access));
    m_openSettings->setVisible(!access);
    m_spinner->setVisible(access && scanning);
    m_looking->setVisible(access && scanning);
    m_adminButton->setVisible(access && !scanning);
}

void LockedBanner::paintEvent(QPaintEvent*)
{
    // Fills the whole widget behind its children, which paint themselves on top afterwards.
    QPainter p(this);
    p.fillRect(rect(), Theme::tint(Token::orange, TintLevel::Weak));
}

}  // namespace korvane
