#pragma once
// The chat in which the AI makes a new add-on or changes one: the person's
// wishes and the AI's answers, each answer a card with the version it made
// (its risk, the review in plain words, what it can do, its code) and, on
// the newest card, the install buttons. Its logic is MakeAddonModel's; the
// conversation goes with the sheet, a request running on does not.
#include "model/addons/Addon.h"
#include "views/style/Sheet.h"

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace korvane {

class AddonHost;
class Label;
class MakeAddonModel;
class MultilineInput;

class MakeAddonSheet : public Sheet {
    Q_OBJECT
public:
    MakeAddonSheet(AddonHost& host, std::optional<Addon> current, std::function<void(const QString&)> done,
                   QWidget* parent);

    MakeAddonModel& model() const { return *m_model; }
    MultilineInput* input() const { return m_input; }
    QPushButton* sendButton() const { return m_send; }
    QPushButton* editButton() const { return m_edit; }
    QWidget* conversation() const { return m_conversation; }

private:
    void rebuild();
    void syncControls();
    void editInFolder();
    QWidget* messageView(int index, QWidget* parent);
    QWidget* versionCard(const Addon& version, bool latest, QWidget* parent);

    MakeAddonModel* m_model = nullptr;
    Label* m_title = nullptr;
    QPushButton* m_edit = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_conversation = nullptr;
    QVBoxLayout* m_rows = nullptr;
    MultilineInput* m_input = nullptr;
    QPushButton* m_send = nullptr;
    int m_shownCount = -1;
    bool m_wasWorking = false;
    bool m_followEnd = false;
};

}  // namespace korvane
