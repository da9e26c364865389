#pragma once
// The settings window's tab labelled "AI": which AI Korvane uses, its model,
// the API key, a local model server or the Claude Code tool, and a test of
// the connection. The widgets only show GeneralSettingsModel, which makes
// every decision, and pass the person's edits to it. Main thread only.
#include <QWidget>

class QComboBox;
class QFormLayout;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace korvane {

class AppSettings;
class GeneralSettingsModel;
class ClampedLabel;
class Label;

class GeneralSettings : public QWidget {
    Q_OBJECT
public:
    explicit GeneralSettings(AppSettings& settings, QWidget* parent = nullptr);

    GeneralSettingsModel& model() const { return *m_model; }

    // The controls, for tests and screenshots.
    QComboBox* backendPicker() const { return m_backend; }
    QComboBox* modelPicker() const { return m_modelPicker; }
    QLineEdit* modelField() const { return m_modelField; }
    QLineEdit* keyField() const { return m_key; }
    QPushButton* loadButton() const { return m_load; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* removeButton() const { return m_remove; }
    QPushButton* testButton() const { return m_test; }
    QToolButton* advancedToggle() const { return m_advanced; }
    Label* messageLine() const { return m_message; }
    Label* usingLine() const { return m_using; }
    Label* noteLine() const { return m_note; }
    QString testResultText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void sync();
    void setAdvancedOpen(bool open);

    GeneralSettingsModel* m_model;
    QFormLayout* m_form = nullptr;

    QComboBox* m_backend = nullptr;
    Label* m_note = nullptr;
    Label* m_modelCaption = nullptr;
    QComboBox* m_claudeModel = nullptr;
    Label* m_claudeNote = nullptr;
    QLineEdit* m_address = nullptr;
    QWidget* m_modelRow = nullptr;
    QComboBox* m_modelPicker = nullptr;
    QLineEdit* m_modelField = nullptr;
    QPushButton* m_load = nullptr;
    Label* m_message = nullptr;
    Label* m_using = nullptr;
    QWidget* m_keyRow = nullptr;
    QLineEdit* m_key = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_remove = nullptr;
    Label* m_keyHint = nullptr;
    QPushButton* m_test = nullptr;
    ClampedLabel* m_testResult = nullptr;
    QToolButton* m_advanced = nullptr;
    QWidget* m_cliRow = nullptr;
    QLineEdit* m_cliPath = nullptr;
    QPushButton* m_find = nullptr;
};

}  // namespace korvane
