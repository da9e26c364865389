#pragma once
// The connection guides in the start screen's popover: a header, the guides
// of the services not yet connected in their sections (a section with none
// left is gone), one expanded at a time, and "Look Again", which rereads the
// drives so a newly connected one leaves the list. The expanded guide belongs
// to whoever shows the list (openChanged tells it), so it survives the
// popover closing. Only the guides scroll, past 520 high. Main thread.
#include <QHash>
#include <QSet>
#include <QString>
#include <QWidget>
#include <optional>

class QLayout;
class QPushButton;
class QScrollArea;
class QUrl;
class QVBoxLayout;

namespace korvane {

class AppState;

class CloudGuideList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxScrollHeight = 520;

    CloudGuideList(AppState& app, QSet<QString> connected, std::optional<QString> open, QWidget* parent = nullptr);

    void setConnected(const QSet<QString>& connected);
    void setOpen(const std::optional<QString>& open);
    const std::optional<QString>& open() const { return m_open; }

    // What is listed now: the services in order, and the sections' titles.
    QStringList listedServices() const;
    QStringList sectionTitles() const;
    // The row of a listed guide (its header is the row's first button).
    QWidget* row(const QString& service) const;
    QScrollArea* scrollArea() const { return m_scroll; }
    QPushButton* lookAgainButton() const { return m_lookAgain; }
    // The most height the whole list can have (the popover's room): the
    // guides' scroll area takes what the header and footer leave.
    void setRoom(int height);

    // Whether a guide's link shows here: the online-accounts page only where
    // the desktop has one, every web page and share.
    static bool linkShown(const QUrl& url);
    // Opens a guide's link: the online-accounts page through the desktop,
    // anything else (web pages, smb shares) through xdg-open.
    static void openLink(const QUrl& url);

Q_SIGNALS:
    // The person expanded or closed a guide.
    void openChanged(const std::optional<QString>& open);
    // The list's height changed (a guide opened or closed, sections left).
    void contentChanged();

private:
    void rebuild();
    void scrollToOpen(bool animated);

    AppState& m_app;
    QSet<QString> m_connected;
    std::optional<QString> m_open;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_sections = nullptr;
    QVBoxLayout* m_sectionsLayout = nullptr;
    QPushButton* m_lookAgain = nullptr;
    QHash<QString, QWidget*> m_rows;
    QLayout* m_header = nullptr;
    QLayout* m_footer = nullptr;
    int m_room = QWIDGETSIZE_MAX;
};

}  // namespace korvane
