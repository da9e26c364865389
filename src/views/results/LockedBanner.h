#pragma once
// The thin orange strip on the results screen saying that some folders could
// not be read, with the way out (Full Disk Access, or one administrator
// read of the locked folders) and a close button.
#include <QWidget>

class QLabel;
class QPushButton;

namespace korvane {
class AppState;
class Spinner;

class LockedBanner : public QWidget {
    Q_OBJECT
public:
    LockedBanner(AppState& app, QWidget* parent = nullptr);

    // The banner's sentence for `count` unreadable folders.
    static QString sentence(int count, bool fullDiskAccess);

Q_SIGNALS:
    void dismissed();  // the close button; the screen decides what to hide

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    AppState& m_app;
    QLabel* m_text;
    QPushButton* m_openSettings;
    QPushButton* m_adminButton;
    Spinner* m_spinner;
    QLabel* m_looking;
};

}  // namespace korvane
