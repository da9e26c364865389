#include "model/addons/AddonHost.h"

namespace korvane {

AddonHost::AddonHost(QObject* parent) : QObject(parent) {}

void AddonHost::startEnabled() {}

void AddonHost::scanFinished(FileNode*, const TreeHandle&)
{
    // A new tree: colours chosen for the old one mean nothing now.
    m_colorOverrides.clear();
    m_askedFocus = nullptr;
    m_askedVersion = -1;
}

bool AddonHost::requestColors(const SunburstLayout&, const FileNode* focus, int treeVersion)
{
    if (m_colorizers == 0)
        return false;
    if (m_askedFocus == focus && m_askedVersion == treeVersion)
        return false;
    m_askedFocus = focus;
    m_askedVersion = treeVersion;
    // The add-on runtime sends the layout's items to each colourizer here.
    return true;
}

void AddonHost::mergeColors(const QHash<const FileNode*, QColor>& answer)
{
    for (auto it = answer.begin(); it != answer.end(); ++it) {
        if (it.value().isValid())
            m_colorOverrides.insert(it.key(), it.value());
    }
    ++m_colorVersion;
    Q_EMIT colorsChanged();
}

void AddonHost::setTabs(const QList<AddonTab>& tabs)
{
    if (tabs == m_tabs)
        return;
    m_tabs = tabs;
    Q_EMIT tabsChanged();
}

void AddonHost::setApproval(std::optional<AddonApproval> approval)
{
    if (approval == m_approval)
        return;
    m_approval = std::move(approval);
    Q_EMIT approvalChanged();
}

void AddonHost::setMenuItems(const QList<AddonMenuItem>& items)
{
    if (items == m_menuItems)
        return;
    m_menuItems = items;
    Q_EMIT menuItemsChanged();
}

void AddonHost::runMenu(const AddonMenuItem& item, FileNode* node)
{
    if (menuHandler && node)
        menuHandler(item, node);
}

}  // namespace korvane
