#pragma once
// The Shrink tab of the results side panel: one media kind at a time (the
// videos, photos or audio worth saving smaller) with its settings card, the
// list with ticks, and a footer whose green button shrinks the ticked files
// after a plain confirmation (or, while that kind's job runs, the job's
// progress strip); the tab also hosts the folders and duplicates views.
// It reads the state and writes the chosen tab, the ticks and the settings.
#include "model/shrink/ShrinkEntry.h"

#include <QScrollArea>
#include <array>
#include <QWidget>
#include <functional>

class QComboBox;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace korvane {

class AppState;
class CoalescedRefresh;
class JobFooter;
class EmptyState;
class Label;
class PhotosLibraryTip;
class Segmented;
class SelectAllToggle;
class SettingsCard;
class ShrinkListView;

// A scroll area as tall as its content allows (for its width), shrinking to
// scroll only when its neighbours need the room.
class FitHeightScroll : public QScrollArea {
public:
    explicit FitHeightScroll(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    static constexpr int kMinShown = 120;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

class ShrinkPanel : public QWidget {
    Q_OBJECT
public:
    ShrinkPanel(AppState& app, QWidget* parent = nullptr);

    // The listed entries of a media tab and the ticked ones among them.
    QList<ShrinkEntry> listed(ShrinkInfo::Kind kind) const;
    QList<ShrinkEntry> ticked(ShrinkInfo::Kind kind) const;

    Segmented* tabPicker() const { return m_tabs; }
    SettingsCard* settingsCard() const { return m_card; }
    PhotosLibraryTip* photosTip() const { return m_photosTip; }
    ShrinkListView* list() const { return m_list; }
    SelectAllToggle* selectAll() const { return m_selectAll; }
    QPushButton* shrinkButton() const { return m_shrink; }
    // The Shrink button's lines as shown: the title, then the note when there is one.
    QStringList shrinkButtonLines() const;
    JobFooter* jobFooter() const { return m_jobFooter; }
    QString summaryText() const;
    QString emptyText() const;
    QPushButton* suggestionButton() const { return m_suggest; }
    // Asks before shrinking (tests answer through it).
    std::function<bool(const QString& title, const QString& text)> confirm;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // What the panel shows of the items, worked out in one pass over them
    // (each entry's estimate once) per refresh, however many parts use it.
    struct Listing {
        QList<ShrinkEntry> shown;   // the kind shown: listed entries
        QList<ShrinkEntry> ticked;  // and the ticked ones among them
        int cloud = 0;              // online-only among the shown
        int leftOut = 0;            // too small a saving to list
        int64_t saving = 0;         // of the shown
        int64_t tickedSaving = 0;
        std::array<int64_t, 3> potential{};  // per kind (video, photo, audio)
        std::array<bool, 3> anyListed{};
    };
    Listing makeListing(ShrinkInfo::Kind kind) const;

    // A change asks for the parts it touches: at once when the person made
    // it or nothing runs, gathered while a shrink job runs (one photo's
    // end is then one of many). A flush also draws what is still pending.
    void changed(int parts);
    void refreshNow(int parts);
    void refreshParts(int parts);
    bool shrinkRunning() const;
    // The jobs changed: the rows' "in use" look, and the footer only when
    // the running job of the kind shown came or went (the footer follows
    // its job's progress itself).
    void jobsChanged();
    // The kind to open on instead of an empty one, until a kind is chosen.
    std::optional<ShrinkInfo::Kind> kindToOpen(const Listing& listing) const;
    void refreshTabs();
    void refreshFiles(const Listing& listing);
    void refreshFooter(ShrinkInfo::Kind kind);
    void pressShrink();
    // Placeholders among the ticked files and the bytes to download first.
    void countPlaceholders(const QList<ShrinkEntry>& ticked);

    AppState& m_app;
    CoalescedRefresh* m_refresh = nullptr;
    // The last listing's figures the footer and the tab titles read.
    std::array<int64_t, 3> m_potential{};
    int m_tickedCount = 0;
    int64_t m_tickedSaving = 0;
    bool m_expanded = false;
    int m_placeholders = 0;
    int64_t m_downloadSize = 0;
    QList<ShrinkTab> m_tabOrder;
    Label* m_intro = nullptr;
    Segmented* m_tabs = nullptr;
    QComboBox* m_tabCombo = nullptr;
    QStackedWidget* m_content = nullptr;
    QWidget* m_files = nullptr;
    QWidget* m_folders = nullptr;
    QWidget* m_duplicates = nullptr;
    SettingsCard* m_card = nullptr;
    QWidget* m_checking = nullptr;
    Label* m_checkingText = nullptr;
    PhotosLibraryTip* m_photosTip = nullptr;
    Label* m_summary = nullptr;
    SelectAllToggle* m_selectAll = nullptr;
    QStackedWidget* m_listOrEmpty = nullptr;
    ShrinkListView* m_list = nullptr;
    EmptyState* m_empty = nullptr;
    QPushButton* m_suggest = nullptr;
    QWidget* m_footer = nullptr;
    QVBoxLayout* m_footerColumn = nullptr;
    QPushButton* m_shrink = nullptr;
    // Whether the kind shown was chosen (picker, automation), and whether
    // the panel is changing it itself.
    FitHeightScroll* m_topScroll = nullptr;
    bool m_tabChosen = false;
    bool m_openingKind = false;
    Label* m_shrinkTitle = nullptr;
    Label* m_shrinkSub = nullptr;
    JobFooter* m_jobFooter = nullptr;
};

}  // namespace korvane
