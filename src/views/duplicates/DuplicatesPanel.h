#pragma once
// The Shrink panel's duplicates tab: starts the search and shows its
// progress, lists the groups of identical files (an item view painted by a
// delegate, DupGroupList), lets the person pick the copy to keep (★) and offers the two ways
// back to the space: merging the extra copies into clones (after a
// confirmation) or trashing them. On a cloud drive the results are the
// look-alike results, compared by download. Holds no data: everything is
// read from the state's duplicates part and every action is one of its
// operations. A change of the groups repaints only the rows of the groups
// that changed and removes those of groups that left (a merge of every
// group is a run of such changes, never a remade list), and the footer is made again only when what it shows changed; while a merge or a
// move runs the list follows in batches, at most every kRunRefreshMs.
// Main thread.
#include "model/duplicates/DuplicateGroup.h"
#include "views/duplicates/DuplicatesList.h"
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
class QStackedWidget;
class QVBoxLayout;

namespace korvane {

class AppState;
class CoalescedRefresh;
class Label;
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
    // The groups listed.
    int rowCount() const;
    // Rows repainted for a changed group, and resets of the whole list,
    // since the results were first shown (tests).
    int rowUpdates() const;
    int rowResets() const;
    // A group's row: open (its copies shown) or closed.
    bool isOpen(const QUuid& id) const;
    void setOpen(const QUuid& id, bool open);
    // A click on a part of a group's row as the person makes it (a mouse
    // press and release in the list, the row scrolled into view); false
    // when the group isn't listed or the part isn't shown.
    bool clickPart(const QUuid& id, DupGroupDelegate::Part part, int copy = -1);
    // A group's row as drawn now (its parts and texts).
    DupGroupDelegate::Layout rowLayout(const QUuid& id) const;
    // What the row says under copy `index` ("stays" / "goes to the Trash…")
    // and its star's accessible name; empty while the row is closed.
    QString copyRole(const QUuid& id, int index) const;
    QString starName(const QUuid& id, int index) const;
    // The keeper line in full, and as drawn (shortened to the row's width).
    QString headerKeeperLine(const QUuid& id) const;
    QString shownKeeperLine(const QUuid& id) const;
    // An open row's links and the sentence in place of its merge link.
    QStringList actionTexts(const QUuid& id) const;
    QString actionNote(const QUuid& id) const;
    // The merge button, or nothing when no group can share storage; then
    // the note says why.
    QPushButton* mergeButton() const { return m_merge; }
    QString mergeNote() const;
    QPushButton* trashLink() const { return m_trash; }
    QPushButton* compareButton() const { return m_compare; }
    QWidget* footer() const { return m_footer; }
    DupGroupList* list() const { return m_list; }
    // Opens the merge confirmation (what the merge button does); the groups
    // merged are the mergeable ones when its confirming button is pressed.
    QMessageBox* openMergeAlert();
    // The online-only bytes of the look-alike groups, last measured.
    int64_t toDownload() const { return m_toDownload; }

    static constexpr int kRunRefreshMs = 100;

private:
    void rebuild();
    void buildResults(bool cloud);
    void rebuildFooter();
    size_t footerStamp() const;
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
    DupGroupList* m_list = nullptr;
    QWidget* m_footer = nullptr;
    QVBoxLayout* m_footerColumn = nullptr;
    std::optional<size_t> m_footerStamp;  // what the footer was made for
    QPushButton* m_merge = nullptr;
    Label* m_mergeNote = nullptr;
    QPushButton* m_trash = nullptr;
    QPushButton* m_compare = nullptr;
    CoalescedRefresh* m_refresh = nullptr;
    bool m_cloudShown = false;
    int64_t m_toDownload = 0;
    int m_measureGeneration = 0;
    int m_lookAlikesMeasured = -1;
};

}  // namespace korvane
