#pragma once
// The start screen's cloud drives: one card per connected drive, laid out
// like the disk cards (one row, or rows of 4, 3 or 2, whichever fits first),
// and below them a link that opens the connection guides in a popover, shown
// with or without drives. "korvane.cloudGuide" opens the popover 0.6 s later
// with the guide it names expanded. The expanded guide is kept here, so it
// is still open when the popover comes back. Main thread only.
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace korvane {

class AppState;
class CloudCard;
class CloudGuideList;
class Popover;
struct CloudDrive;

class CloudDrivesRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGuideDelayMs = 600;
    static constexpr int kPopoverWidth = 460;

    explicit CloudDrivesRow(AppState& app, QWidget* parent = nullptr);

    QList<CloudCard*> cards() const { return m_cards; }
    int cardsPerRow() const { return m_perRow; }
    QPushButton* guideLink() const { return m_link; }
    // The guide popover and its list while shown (null otherwise).
    Popover* guidePopover() const { return m_popover; }
    CloudGuideList* guideList() const { return m_list; }
    const std::optional<QString>& openGuide() const { return m_openGuide; }

    // The link's title: with drives, and without.
    static QString linkTitle(bool hasDrives);
    // The drives cut into rows of k (k below 1 counts as 1).
    static QList<QList<CloudDrive>> rows(const QList<CloudDrive>& drives, int k);

    // Opens the guide popover under the link.
    void showGuide();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void layoutCards(bool force);
    QSet<QString> connectedServices() const;

    AppState& m_app;
    QWidget* m_cardBlock = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QList<CloudCard*> m_cards;
    int m_perRow = 0;
    QPushButton* m_link = nullptr;
    Popover* m_popover = nullptr;
    CloudGuideList* m_list = nullptr;
    std::optional<QString> m_openGuide;
};

}  // namespace korvane
