#pragma once
// The settings card above a Shrink tab's list: three presets ("Custom" added
// while the settings match none), the chosen preset's sentence, and the
// fold-out "Settings" with the kind's own controls. Every change is written
// at once through the state's setter of that kind, which stores it; the card
// follows the stored record, so the preset shown is always worked out anew.
// Quality sliders step in 20ths so dragging lands on the presets' exact values.
#include "model/shrink/ShrinkEntry.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QSlider;
class QToolButton;
class QVBoxLayout;

namespace korvane {

class AppState;
class Label;
class Segmented;
class ShrinkState;

class SettingsCard : public QWidget {
    Q_OBJECT
public:
    SettingsCard(AppState& app, ShrinkInfo::Kind kind, std::function<bool()> expanded,
                 std::function<void(bool)> setExpanded, QWidget* parent = nullptr);
    void setKind(ShrinkInfo::Kind kind);
    void refresh();

    Segmented* presetPicker() const { return m_presets; }
    QString description() const;
    QSlider* qualitySlider() const { return m_quality; }
    QCheckBox* heicBox() const { return m_heic; }
    QCheckBox* keepDetailsBox() const { return m_keepDetails; }
    QCheckBox* m4aBox() const { return m_m4a; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildControls();
    // rebuildControls()'s parts: the kinds' controls, and the control rows
    // they are made of, each followed by a refresher.
    void addVideoControls(ShrinkState& s);
    void addPhotoControls(ShrinkState& s);
    void addAudioControls(ShrinkState& s);
    QSlider* addSliderRow(const QString& title, double low, double high, std::function<double()> get,
                          std::function<void(double)> set, std::function<QString()> hint);
    QWidget* addPicker(const QString& title, const QList<std::pair<QString, double>>& choices,
                       std::function<double()> get, std::function<void(double)> set);
    QCheckBox* addToggle(const QString& title, std::function<bool()> get, std::function<void(bool)> set);
    Label* addCaption(std::function<QString()> text);
    void choosePreset(int index);

    AppState& m_app;
    ShrinkInfo::Kind m_kind;
    std::function<bool()> m_expanded;
    std::function<void(bool)> m_setExpanded;
    Segmented* m_presets = nullptr;
    Label* m_description = nullptr;
    QToolButton* m_fold = nullptr;
    QWidget* m_controls = nullptr;
    QVBoxLayout* m_controlsColumn = nullptr;
    std::vector<std::function<void()>> m_refreshers;  // the controls' own follow-ups
    QSlider* m_quality = nullptr;
    QCheckBox* m_heic = nullptr;
    QCheckBox* m_keepDetails = nullptr;
    QCheckBox* m_m4a = nullptr;
    bool m_refreshing = false;
};

}  // namespace korvane
