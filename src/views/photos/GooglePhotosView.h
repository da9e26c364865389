#pragma once
// The whole content of the "Google Photos" window: who is signed in and what
// the model does (with the state's button), a summary of the library, the
// tab bar, the list area over the service's own web page, and the footer
// with the ticks and the trash actions. Everything is read from the one
// GooglePhotos model given (it outlives the view); the view keeps only its
// own choices: the tab, the open confirmation, the compared pictures. Every
// removal is a call on the model after a confirmation.
//
// The tab bar, the lists and the footers show only once the model has a
// report; before that the window is the header, an optional summary and the
// web page. A tab's list is made when it is first shown and made again when
// the model values it lists change; the pieces follow the ticks themselves.
// Threads: main thread only.
#include "views/photos/PhotoParts.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <array>
#include <functional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace korvane {

class GooglePhotos;
class GooglePhotosWeb;
class Label;
class Segmented;
class StateValueBase;

class GooglePhotosView : public QWidget {
    Q_OBJECT
public:
    // The web side: the model's page (a QWebEnginePage, not owned, may be
    // null: no web view then), and the session's two loads.
    struct Web {
        QObject* page = nullptr;
        // Why there is no page (the web part could not be loaded), shown in its place.
        QString unavailable;
        // Loads a page of the service in the session and raises pageRequest.
        std::function<void(const QUrl&)> show;
        // Loads the photos page again after a failed first load.
        std::function<void()> retry;
    };
    // Asks the person; true when they confirmed. Dialogs::confirm unless a test replaces it.
    using Confirm = std::function<bool(QWidget* parent, const QString& title, const QString& text,
                                       const QString& confirmLabel, bool destructive)>;

    GooglePhotosView(GooglePhotos& photos, Web web, QWidget* parent = nullptr);
    ~GooglePhotosView() override;

    GooglePhotosTab tab() const { return m_tab; }
    void setTab(GooglePhotosTab tab);
    void setConfirm(Confirm confirm) { m_confirm = std::move(confirm); }

    // The four confirmations; each asks, then calls the model.
    void confirmTrash();
    void confirmSaver();
    void confirmEmpty();
    void confirmMatches();
    // Opens the comparison sheet window-modal (replacing an open one).
    void compare(const ComparedPhotos& compared);

    // For tests and screenshots.
    Segmented* tabBar() const { return m_tabs; }
    QPushButton* stateButton() const { return m_stateButton; }
    QString statusText() const;
    QWidget* summaryRow() const { return m_summary; }
    QString summaryText() const;
    GooglePhotosWeb* web() const { return m_web; }
    // The web page layer is the one shown (no list over it).
    bool pageShown() const;
    // The shown tab's list, or null.
    QWidget* currentList() const;
    QWidget* trashFooter() const { return m_trashFooter; }
    QWidget* matchFooter() const { return m_matchFooter; }
    QWidget* backBar() const { return m_backBar; }
    QPushButton* trashButton() const { return m_trashButton; }
    QPushButton* emptyTrashButton() const { return m_emptyButton; }
    QPushButton* viewTrashButton() const { return m_viewTrash; }
    QPushButton* matchButton() const { return m_matchButton; }
    QString trashFooterText() const;
    QString matchFooterText() const;
    QDialog* comparing() const;
    GooglePhotosHooks hooks();

private:
    QWidget* buildHeader();
    QWidget* buildTrashFooter();
    QWidget* buildMatchFooter();
    void modelChanged(const StateValueBase* which);
    void stateAction();
    void updateHeader();
    void updateSummary();
    void updateTabLabels();
    void updateArea();
    void updateFooters();
    void markDirty(std::initializer_list<GooglePhotosTab> tabs);
    void scheduleRefresh();
    void refresh();
    QWidget* makeList(GooglePhotosTab tab);
    bool ask(const QString& title, const QString& text, const QString& confirmLabel, bool destructive);

    GooglePhotos& m_photos;
    Web m_webSide;
    Confirm m_confirm;
    GooglePhotosTab m_tab = GooglePhotosTab::Page;
    bool m_hadReport = false;
    bool m_pickTab = false;
    bool m_refreshQueued = false;
    bool m_summaryStale = true;
    QString m_summaryLine;

    Label* m_status = nullptr;
    QPushButton* m_stateButton = nullptr;
    QWidget* m_summary = nullptr;
    Label* m_summaryCounts = nullptr;
    Label* m_summaryQuota = nullptr;
    QWidget* m_tabRow = nullptr;
    Segmented* m_tabs = nullptr;
    QStackedWidget* m_area = nullptr;
    GooglePhotosWeb* m_web = nullptr;
    QStackedWidget* m_lists = nullptr;
    static constexpr int kTabCount = 8;
    std::array<QWidget*, kTabCount> m_tabLists{};
    std::array<bool, kTabCount> m_dirty{};

    QWidget* m_trashFooter = nullptr;
    Label* m_trashText = nullptr;
    QPushButton* m_emptyButton = nullptr;
    QPushButton* m_viewTrash = nullptr;
    QPushButton* m_trashButton = nullptr;
    QWidget* m_matchFooter = nullptr;
    Label* m_matchText = nullptr;
    QPushButton* m_matchButton = nullptr;
    QWidget* m_backBar = nullptr;

    QPointer<QWidget> m_sheet;  // the open comparison sheet
};

}  // namespace korvane
