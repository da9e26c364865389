#pragma once
// The settings window's tab labelled "General": the choice between the
// desktop's light or dark setting and a fixed light or dark look, as three
// rows with their symbols. The choice shown is read from the stored
// appearance when the tab is made; only the person's change stores and
// applies a new one (every window follows at once). Main thread only.
#include "views/style/Appearance.h"

#include <QWidget>

class QButtonGroup;
class QRadioButton;

namespace korvane {

class AppearanceSettings : public QWidget {
    Q_OBJECT
public:
    explicit AppearanceSettings(QWidget* parent = nullptr);

    // The row of a choice (tests, screenshots).
    QRadioButton* row(Appearance::Choice choice) const;

private:
    QButtonGroup* m_group;
};

}  // namespace korvane
