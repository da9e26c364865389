#pragma once
// The reminder above the results of a cloud drive's scan: sizes are what the
// files take in the cloud, and removing here removes there; for Google Drive
// and iCloud Drive what else shares the storage, and for a service with an
// online bin a link to it. Reads only the drive it is given. Main thread.
#include "model/cloud/CloudDrive.h"

#include <QWidget>

class QPushButton;

namespace korvane {

class CloudBanner : public QWidget {
    Q_OBJECT
public:
    explicit CloudBanner(const CloudDrive& drive, QWidget* parent = nullptr);

    // The banner's lines: the first always, the second only for some services.
    static QStringList lines(const CloudDrive& drive);
    static QString binTooltip(const CloudDrive::Bin& bin);
    // "Open its bin" (null without a bin).
    QPushButton* binButton() const { return m_bin; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPushButton* m_bin = nullptr;
};

}  // namespace korvane
