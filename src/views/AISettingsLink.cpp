/*
 * Posts an OpenSettings event with "tab" set to "ai" when the link is clicked or openAISettings()
 * is called, so callers need no hold on the settings window.
 */
#include "views/AISettingsLink.h"

#include "model/state/InAppNotifications.h"
#include "views/style/Style.h"

namespace korvane {

void openAISettings()
{
    InAppNotifications::instance().post(InAppEvent::OpenSettings, {{QStringLiteral("tab"), QStringLiteral("ai")}});
}

QPushButton* aiSettingsLink(QWidget* parent, bool small)
{
    auto* settings = new QPushButton(QStringLiteral("AI settings\u2026"), parent);
    settings->setObjectName(QStringLiteral("aiSettings"));
    Style::setRole(settings, Style::Role::Link);
    if (small)
        Style::setSize(settings, Style::Size::Small);
    // Push buttons in a dialog are auto-default, so Return could otherwise press the link.
    settings->setAutoDefault(false);
    QObject::connect(settings, &QPushButton::clicked, settings, [] { openAISettings(); });
    return settings;
}

}  // namespace korvane
