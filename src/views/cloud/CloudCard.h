#pragma once
// One connected cloud drive on the start screen: the service, its account
// ("Cloud drive" when it has none) and a Scan button that scans the drive's
// folder in cloud sizes. A large card, 240 wide, like the disk cards beside
// it. Main thread.
#include "model/cloud/CloudDrive.h"
#include "views/style/Card.h"

class QPushButton;

namespace korvane {

class AppState;

class CloudCard : public Card {
    Q_OBJECT
public:
    CloudCard(AppState& app, const CloudDrive& drive, QWidget* parent = nullptr);

    const CloudDrive& drive() const { return m_drive; }
    QPushButton* scanButton() const { return m_scan; }
    // The second line: the account, or "Cloud drive".
    static QString accountLine(const CloudDrive& drive);
    static QString tooltip(const CloudDrive& drive);

private:
    AppState& m_app;
    CloudDrive m_drive;
    QPushButton* m_scan = nullptr;
};

}  // namespace korvane
