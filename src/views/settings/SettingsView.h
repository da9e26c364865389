#pragma once
// The settings window: one top-level window titled "Settings" with a row of
// tabs (General, AI, Rules, Check-ups, Add-ons, in that order) over the
// selected tab's content, 540 wide and at least 460 high; a tab taller than
// that scrolls. A tab is shown only when something makes its content: the
// window's own General and AI tabs, and the other rows' tabs (Rules,
// Check-ups, Add-ons) through the makers given at construction, keyed by
// tag; a row without a maker has no tab (no stand-in).
//
// The selected tab is kept in the user defaults under "settingsTab" and
// chosen again when the window is made (default "general"). A stored tag
// that names no shown tab shows General and stays stored; only the
// person's choice, or showTab() with a shown tab, writes it.
//
// Closing hides the window; the owner keeps it for the next request.
// Main thread only.
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class QStackedWidget;

namespace korvane {

class AppSettings;
class AppState;
class Segmented;

class SettingsView : public QWidget {
    Q_OBJECT
public:
    // Makes the content of a row without a maker of its own: "rules",
    // "checkups" or "addons". Other tags are ignored.
    using TabMaker = std::function<QWidget*(AppState&, QWidget* parent)>;
    using TabMakers = std::map<QString, TabMaker>;

    static constexpr int kWidth = 540;
    static constexpr int kMinHeight = 460;
    static const QString kTabKey;  // "settingsTab"

    SettingsView(AppState& app, AppSettings& settings, const TabMakers& extensions = {}, QWidget* parent = nullptr);

    // The shown tabs' tags, in order.
    QStringList tabTags() const;
    QString currentTag() const;
    // The content of a shown tab, or null.
    QWidget* tabContent(const QString& tag) const;
    Segmented* tabRow() const { return m_tabRow; }

    // Selects a shown tab and stores it; false (and nothing changes) for
    // any other tag.
    bool showTab(const QString& tag);
    // Shows the window, restores it when minimised, raises it and gives it
    // the keyboard focus.
    void bringForward();

private:
    struct Tab {
        QString tag;
        QWidget* content;
    };
    void select(int index);

    std::vector<Tab> m_tabs;
    Segmented* m_tabRow = nullptr;
    QStackedWidget* m_pages = nullptr;
};

}  // namespace korvane
