#pragma once
// The sheet "Stop it from growing back" for one scanned item: a size guard
// for a file, an age guard for a folder the cleaner may clear, or the hint
// of what Korvane offers instead. Guards are set through the state's guard
// operations; the status lines follow `guardsVersion`. The checks that read
// the disk (may the folder be guarded, how many items an age would clear)
// run in the background and fill in when they answer. Main thread only.
#include "views/guards/PreventSheetModel.h"
#include "views/style/Sheet.h"

#include <QString>
#include <functional>
#include <optional>

class QComboBox;
class QPushButton;
class QVBoxLayout;

namespace korvane {

class AppState;
class FileNode;

class PreventSheet : public Sheet {
    Q_OBJECT
public:
    // Whether the hourly watch can be scheduled here: nothing, or why not
    // (default: Checkup::cannotSchedule, run in the background).
    using ScheduleCheck = std::function<std::optional<QString>()>;
    PreventSheet(AppState& app, FileNode* node, QWidget* parent, ScheduleCheck check = {});
    ~PreventSheet() override;

    const PreventSheetModel::State& state() const { return m_state; }
    QComboBox* limitPicker() const { return m_limitPicker; }
    QComboBox* daysPicker() const { return m_daysPicker; }
    // The section buttons by their text, for tests and automation.
    QPushButton* button(const QString& text) const;

Q_SIGNALS:
    // The background checks (folder allowed, the count) have answered.
    void checked();
    // The look at whether the hourly watch can be scheduled here has answered.
    void scheduleChecked();

private:
    // "Done": closes, unless a choice picked in a box isn't applied yet;
    // then it says so first, and closes on the next press.
    void closeAsked();
    void rebuild();
    // rebuild()'s parts, top to bottom; each adds its section to `col`.
    void addHeader(QVBoxLayout* col, QWidget* host);
    void addSizeSection(QVBoxLayout* col, QWidget* host);
    void addAgeSection(QVBoxLayout* col, QWidget* host);
    void addSettingSection(QVBoxLayout* col, QWidget* host);
    void addGodotSection(QVBoxLayout* col, QWidget* host);
    void recount();

    AppState& m_app;
    FileNode* m_node;
    PreventSheetModel::State m_state;
    QComboBox* m_limitPicker = nullptr;
    QComboBox* m_daysPicker = nullptr;
    int m_counting = 0;
};

}  // namespace korvane
