#pragma once
// The Shrink panel's duplicates tab: starts the search and shows its
// progress, lists the groups of identical files (rows made as they scroll
// in), lets the person pick the copy to keep (★) and offers the two ways
// back to the space: merging the extra copies into clones (after a
// confirmation) or trashing them. On a cloud drive the results are the
// look-alike results, compared by download. Holds no data: everything is
// read from the state's duplicates part and every action is one of its
// operations. A change of the groups touches only the rows of the groups
// that changed (a new kept copy restyles its open row in place), and the
// footer is made again only when what it shows changed; while a merge or a
// move runs the list follows in batches, at most every kRunRefreshMs.
// Main thread.
#include "model/duplicates/DuplicateGroup.h"
#include "views/style/Theme.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>
#include <memory>
#include <optional>

class QMessageBox;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace korvane {

class AppState;
class CoalescedRefresh;
class DuplicateGroupRow;
class Label;
class LazyRows;
class ProgressLine;
class StateValueBase;

// One way of freeing the space, explained; the first offers the clone
// explainer in a popover.
class OptionCard : public QWidget {
    Q_OBJECT
public:
    OptionCard(const QString& symbol, Token hue, const QString& title, const QString& text, bool howItWorks,
               QWidget* parent = nullptr);
    QPushButton* howLink() const { return m_how; }

private:
    QPushButton* m_how = nullptr;
};

// The clone explainer shown from the option card.
QWidget* makeHowClonesWork(QWidget* parent);

class DuplicatesPanel : public QWidget {
    Q_OBJECT
public:
    explicit DuplicatesPanel(AppState& state, QWidget* parent = nullptr);
    ~DuplicatesPanel() override;

    // Which of the panel's faces shows.
    enum class Face { Start, Progress, Empty, Results, CloudResults };
    Face face() const { return m_face; }
    // The row of a group, when it has been made.
    DuplicateGroupRow* row(const QUuid& id) const;
    int rowCount() const;
    // Rows made and rows brought up to date since the results were first
    // shown (tests).
    int rowConstructions() const;
    int rowUpdates() const;
    // The merge button, or nothing when no group can share storage; then
    // the note says why.
    QPushButton* mergeButton() const { return m_merge; }
    QString mergeNote() const;
    QPushButton* trashLink() const { return m_trash; }
    QPushButton* compareButton() const { return m_compare; }
    QWidget* footer() const { return m_footer; }
    QScrollArea* list() const { return m_scroll; }
    // Opens the merge confirmation (what the merge button does); the groups
    // merged are the mergeable ones when its confirming button is pressed.
    QMessageBox* openMergeAlert();
    // The online-only bytes of the look-alike groups, last measured.
    int64_t toDownload() const { return m_toDownload; }

    static constexpr int kRunRefreshMs = 100;
    static constexpr int kMinRowHeight = 48;

private:
    void rebuild();
    void buildResults(bool cloud);
    void rebuildFooter();
    size_t footerStamp() const;
    void makeRowList();
    bool busy() const;
    void measureDownloads();

    AppState& m_state;
    Face m_face = Face::Start;
    QStackedWidget* m_faces = nullptr;
    QWidget* m_resultsPage = nullptr;
    ProgressLine* m_progress = nullptr;
    Label* m_progressText = nullptr;
    QWidget* m_emptyPage = nullptr;
    Label* m_emptyText = nullptr;
    Label* m_title = nullptr;
    Label* m_explanation = nullptr;
    Label* m_note = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_rowsColumn = nullptr;
    QWidget* m_footer = nullptr;
    QVBoxLayout* m_footerColumn = nullptr;
    std::optional<size_t> m_footerStamp;  // what the footer was made for
    QPushButton* m_merge = nullptr;
    Label* m_mergeNote = nullptr;
    QPushButton* m_trash = nullptr;
    QPushButton* m_compare = nullptr;
    QList<DuplicateGroup> m_groups;  // what the rows show, in order
    std::unique_ptr<LazyRows> m_rows;
    CoalescedRefresh* m_refresh = nullptr;
    QSet<QUuid> m_open;
    bool m_cloudShown = false;
    int64_t m_toDownload = 0;
    int m_measureGeneration = 0;
    int m_lookAlikesMeasured = -1;
};

// One group of copies; opened to choose the copy to keep.
class DuplicateGroupRow : public QWidget {
    Q_OBJECT
public:
    DuplicateGroupRow(AppState& state, const DuplicateGroup& group, bool cloud, bool open, QWidget* parent = nullptr);
    ~DuplicateGroupRow() override;

    void setGroup(const DuplicateGroup& group);
    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    QPushButton* header() const { return m_header; }
    // The star button of files[index] and the line under that copy's folder.
    QPushButton* star(int index) const;
    QString copyRole(int index) const;
    QString headerName() const;
    QString headerKeeperLine() const;
    // The keeper line as it reads on screen, shortened only to the row's width.
    QString shownKeeperLine() const;
    // The action line's buttons and sentence.
    QList<QPushButton*> actions() const;
    QString actionNote() const;

Q_SIGNALS:
    void openChanged(bool open);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildBody();
    // Shows whether files[index] is the kept copy (its star and its role).
    void styleCopy(int index);

    AppState& m_state;
    struct Data;
    Data* d;
    bool m_cloud;
    bool m_open;
    QPushButton* m_header = nullptr;
    QWidget* m_body = nullptr;
};

}  // namespace korvane
