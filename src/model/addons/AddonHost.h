#pragma once
// Runs the person's JavaScript add-ons against the scan. The state object
// owns one host and links it back weakly. The add-on runtime comes with the
// add-ons feature: until then the host has no add-ons, starts none and the
// scan event reaches nobody.
#include "model/scan/ScanTree.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>

namespace korvane {

class AppState;
class SunburstLayout;

// A side-panel tab that a running add-on added.
struct AddonTab {
    QString key;  // unique among the tabs
    QString title;
    bool operator==(const AddonTab&) const = default;
};

// A running add-on's request to change a file or run a command, waiting
// for the person's consent. `decide` is called once: true allows, false
// refuses. Requests are told apart by `id` alone.
struct AddonApproval {
    QUuid id = QUuid::createUuid();
    QString addonName;
    QString title;
    QString detail;
    bool isCommand = false;
    std::function<void(bool allowed)> decide;
    bool operator==(const AddonApproval& o) const { return id == o.id; }
};

// A right-click menu item that a running add-on added to the file rows.
struct AddonMenuItem {
    QString id;       // unique text; the item's identity in the menu
    QString addonID;  // the add-on that added it
    QString title;    // the menu text
    bool operator==(const AddonMenuItem&) const = default;
};

struct Addon {
    QString id;
    QString name;
    QString description;
    bool enabled = false;
    bool operator==(const Addon&) const = default;
};

class AddonHost : public QObject {
    Q_OBJECT
public:
    // Makes the host and loads every saved add-on file; starts none.
    explicit AddonHost(QObject* parent = nullptr);

    QPointer<AppState> app;  // weak link back to the state object

    const QList<Addon>& addons() const { return m_addons; }
    // Starts every enabled add-on and the check of live-edited folders.
    void startEnabled();
    // Sends the "scan" event with the new root to every running add-on.
    void scanFinished(FileNode* root, const TreeHandle& tree);
    int colorVersion() const { return m_colorVersion; }

    // ---- Chart colours and side-panel tabs ----
    // The chart colours add-ons chose, by node identity.
    const QHash<const FileNode*, QColor>& colorOverrides() const { return m_colorOverrides; }
    // Asks the colourizing add-ons for colours of a fresh layout, unless the
    // last request was for the same focus and tree version. Without a
    // running colourizer nothing is asked. Returns whether a request went out.
    bool requestColors(const SunburstLayout& layout, const FileNode* focus, int treeVersion);
    // One add-on's answer, merged on the main thread: entries added or
    // replaced, invalid colours skipped; colorVersion rises by one.
    void mergeColors(const QHash<const FileNode*, QColor>& answer);
    const QList<AddonTab>& tabs() const { return m_tabs; }
    void setTabs(const QList<AddonTab>& tabs);

    // ---- Consent ----
    // The request waiting for the person's decision; the main window shows
    // the approval sheet while it is set and clears it when the sheet closes.
    const std::optional<AddonApproval>& approval() const { return m_approval; }
    void setApproval(std::optional<AddonApproval> approval);

    // ---- Right-click menu items ----
    // The items running add-ons added, in the host's order.
    const QList<AddonMenuItem>& menuItems() const { return m_menuItems; }
    void setMenuItems(const QList<AddonMenuItem>& items);
    // Runs the add-on's menu handler for `node` through the runtime's
    // handler; nothing happens while no runtime is installed.
    void runMenu(const AddonMenuItem& item, FileNode* node);
    // Installed by the add-on runtime: hands one menu click to its add-on.
    std::function<void(const AddonMenuItem& item, FileNode* node)> menuHandler;

Q_SIGNALS:
    void colorsChanged();  // colorVersion rose
    void tabsChanged();
    void approvalChanged();
    void menuItemsChanged();

private:
    QList<Addon> m_addons;
    int m_colorVersion = 0;
    QHash<const FileNode*, QColor> m_colorOverrides;
    QList<AddonTab> m_tabs;
    std::optional<AddonApproval> m_approval;
    QList<AddonMenuItem> m_menuItems;
    int m_colorizers = 0;  // running add-ons that registered a colourizer
    const FileNode* m_askedFocus = nullptr;
    int m_askedVersion = -1;
};

}  // namespace korvane
