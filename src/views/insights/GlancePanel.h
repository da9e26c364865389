#pragma once
// The "Overview" tab: where the space goes as one bar split by category
// with its legend, the AI's headline and tips (each following its folder
// until it is cleaned or kept), or why there are none yet, and a footer
// with the privacy note and "Send feedback". Reads everything from the
// application state and keeps nothing of its own.
#include "model/insights/Insights.h"

#include <QWidget>

class QLabel;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace korvane {

class AppState;
class Label;

namespace InsightsWidgets {
class Coalesced;
}

// The bar and its legend, painted: segments never narrower than 2 px, 1 px
// apart; the legend in as many 170 px columns as fit.
class CategoryBar : public QWidget {
    Q_OBJECT
public:
    explicit CategoryBar(QList<Insights::Category> categories, QWidget* parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    static QColor colorOf(Insights::Hue hue);
    // The legend's columns at `width`: as many as fit, never so many that
    // a name is shortened (one column at least).
    int columns(int width) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QList<double> segmentWidths() const;
    QList<Insights::Category> m_categories;
};

// One tip: open with its text and the actions that fit its folder, done
// once the folder was cleaned, kept while a keep rule covers it.
class TipRow : public QWidget {
    Q_OBJECT
public:
    enum class State { Open, Done, Kept };
    TipRow(AppState& app, const Insights::Tip& tip, const QList<FileNode*>& top, const QList<int64_t>& sizes,
           QWidget* parent = nullptr);
    State state() const { return m_state; }
    // The texts of the action links shown, in order (tests, screenshots).
    QStringList actionTexts() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    // build()'s parts.
    void addIcon(QHBoxLayout* row);
    void addKeptLine(QVBoxLayout* column, FileNode* folder);
    void addOpenText(QVBoxLayout* column, FileNode* folder);
    QPushButton* addTipAction(QHBoxLayout* into, const QString& label, const QString& help);

    AppState& m_app;
    Insights::Tip m_tip;
    QList<FileNode*> m_top;
    QList<int64_t> m_sizes;
    State m_state = State::Open;
    QList<QPushButton*> m_actions;
};

// The big Thunderbird account folders that belong with a tip's folder.
class MailAccountLinesView : public QWidget {
    Q_OBJECT
public:
    explicit MailAccountLinesView(const FileNode* folder, QWidget* parent = nullptr);
    int lineCount() const { return m_lines; }

private:
    int m_lines = 0;
};

class GlancePanel : public QWidget {
    Q_OBJECT
public:
    explicit GlancePanel(AppState& app, QWidget* parent = nullptr);
    ~GlancePanel() override;
    QPushButton* askAgainButton() const { return m_askAgain; }
    // The visible text of the content under the bar (tests).
    QString bodyText() const;
    QList<TipRow*> tipRows() const;

private:
    void rebuild();
    AppState& m_app;
    QPushButton* m_askAgain = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_column = nullptr;
    std::unique_ptr<InsightsWidgets::Coalesced> m_rebuild;
};

}  // namespace korvane
