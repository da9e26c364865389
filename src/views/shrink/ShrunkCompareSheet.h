#pragma once
// The shrunk-pair sheet: each shrunk file beside its original in the Trash,
// one at a time, with the same zoom, drag and playback in step as the
// compare pane, their sizes and the saving, and "Put the original back".
// 920 × 620, capped at the main window less 40 wide and 80 high (also when
// it opens over another sheet), and placed over the main window. Closing
// stops the players.
#include "model/trash/HistoryEntry.h"

#include <QList>
#include <QSize>

#include "views/style/Sheet.h"

class QToolButton;

namespace korvane {

class AppState;
class ComparePreview;
class CompareControls;
class CompareSides;
class Label;

class ShrunkCompareSheet : public Sheet {
    Q_OBJECT
public:
    ShrunkCompareSheet(AppState& app, const QList<HistoryEntry>& entries, QWidget* parent = nullptr);
    ~ShrunkCompareSheet() override;

    // The file size at a path (0 when it can't be read).
    static int64_t bytes(const std::optional<QString>& path);
    static QSize sheetSize(const QSize& window);

    QSize sizeHint() const override;
    int index() const { return m_index; }
    int count() const { return int(m_entries.size()); }
    QString positionText() const;
    QToolButton* previousButton() const { return m_prev; }
    QToolButton* nextButton() const { return m_next; }
    QPushButton* putBackButton() const { return m_putBack; }
    ComparePreview& model() const { return *m_model; }

protected:
    void done(int result) override;
    void showEvent(QShowEvent* event) override;
    QWidget* hostWindow() const override;

private:
    void showEntry(int index);
    void putBack();

    AppState& m_app;
    QList<HistoryEntry> m_entries;
    int m_index = 0;
    bool m_zoomed = false;
    ComparePreview* m_model = nullptr;
    QWidget* m_content = nullptr;
    Label* m_name = nullptr;
    QToolButton* m_prev = nullptr;
    QToolButton* m_next = nullptr;
    Label* m_position = nullptr;
    QWidget* m_controlsHost = nullptr;
    CompareControls* m_controls = nullptr;
    CompareSides* m_sides = nullptr;
    Label* m_before = nullptr;
    Label* m_after = nullptr;
    QPushButton* m_putBack = nullptr;
};

}  // namespace korvane
