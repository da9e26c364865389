#pragma once
// The whole content of the "Add-ons" window: a sidebar with the installed
// add-ons and the examples, making an add-on with the AI and importing a
// file; beside it the selected entry's page, or what add-ons are when
// nothing is selected. "korvane.selectAddon" requests move the selection.
// Main thread only.
#include <QWidget>
#include <functional>
#include <optional>

class QListWidget;
class QMessageBox;
class QPushButton;
class QStackedWidget;

namespace korvane {

class AddonPage;
class AppState;
class EmptyState;
class MakeAddonSheet;

class AddonsView : public QWidget {
    Q_OBJECT
public:
    explicit AddonsView(AppState& app, QWidget* parent = nullptr);
    ~AddonsView() override;

    // From now on a "korvane.selectAddon" request made while no Add-ons
    // window exists waits for the next one, which opens on that selection.
    static void keepSelectionRequests();

    const std::optional<QString>& selection() const { return m_selection; }
    void select(const std::optional<QString>& selection);
    // The page on screen; null while the empty state shows.
    AddonPage* page() const;
    EmptyState* emptyState() const { return m_empty; }
    QListWidget* sidebar() const { return m_list; }
    QPushButton* makeButton() const { return m_make; }
    // Opens the chat for a new add-on.
    MakeAddonSheet* startMaking();
    // Imports `path` as "Import a .korvane-addon file…" does after its panel.
    void importPath(const QString& path);
    // The file the import panel picked; empty: cancelled. Replaceable for tests.
    std::function<QString()> pickImportFile;
    // The "Couldn't import" alert on screen, or null.
    QMessageBox* importAlert() const { return m_importAlert; }

private:
    void rebuildSidebar();
    void showDetail();
    void importFile();

    AppState& m_app;
    std::optional<QString> m_selection;
    QListWidget* m_list = nullptr;
    QPushButton* m_make = nullptr;
    QStackedWidget* m_detail = nullptr;
    EmptyState* m_empty = nullptr;
    AddonPage* m_installedPage = nullptr;
    AddonPage* m_examplePage = nullptr;
    QMessageBox* m_importAlert = nullptr;
    bool m_syncing = false;
};

}  // namespace korvane
