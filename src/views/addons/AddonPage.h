#pragma once
// The page of one add-on or example in the Add-ons window: what it is, the
// AI's plain-words review and risk, what it may do, its code and activity
// log, the switch (turning on always asks first), and the actions: change
// it with AI, edit it in a folder, export, delete; an example offers only
// "Install". Its state and actions are AddonPageModel's. Main thread only.
#include "model/addons/Addon.h"
#include "views/style/Theme.h"

#include <QScrollArea>
#include <functional>

class QCheckBox;
class QPushButton;
class QVBoxLayout;

namespace korvane {

class AddonPageModel;
class AppState;
class Label;
namespace AddonTexts {
struct TurnOnAlert;
}

class AddonPage : public QScrollArea {
    Q_OBJECT
public:
    AddonPage(AppState& app, std::function<void(const QString&)> select, QWidget* parent = nullptr);

    void setSource(const Addon& source, bool isExample);
    AddonPageModel& model() const { return *m_model; }

    // Asks before turning on; true to go ahead. Replaceable for tests.
    std::function<bool(const AddonTexts::TurnOnAlert&)> askTurnOn;
    // The file an export goes to, proposed the given name; empty: cancelled.
    std::function<QString(const QString& proposed)> askExportPath;

    QCheckBox* onSwitch() const { return m_switch; }
    QPushButton* button(const QString& text) const;
    // Whether a label showing exactly this text is on the page.
    bool showsText(const QString& text) const;
    QString codeTitle() const;
    QString logText() const;

    // The review runs while the page is on screen (also for screenshots).
    void setShownForReview(bool shown);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuild();
    QWidget* header(QWidget* parent);
    QWidget* reviewCard(QWidget* parent);
    QWidget* permissionList(QWidget* parent);
    QWidget* disclosure(const QString& title, const QString& text, TextStyle size, bool wrap, bool& open,
                        const QString& name, QWidget* parent);
    QWidget* codeSection(QWidget* parent);
    QWidget* logSection(QWidget* parent);
    QWidget* actionRow(QWidget* parent);
    void switchToggled(bool on);
    void exportAddon();
    void changeWithAI();
    void editInFolder();

    AppState& m_app;
    std::function<void(const QString&)> m_select;
    AddonPageModel* m_model = nullptr;
    QWidget* m_content = nullptr;
    QCheckBox* m_switch = nullptr;
    bool m_showCode = true;
    bool m_showLog = false;
    bool m_rebuildQueued = false;
};

}  // namespace korvane
