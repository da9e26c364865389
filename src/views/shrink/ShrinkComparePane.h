#pragma once
// The compare pane shown in place of the chart: the compared candidate's
// original beside a shrunk sample made with the current settings, with
// shared zoom and playback in step, captions with the size after shrinking
// and "Shrink this one"; for a file only in the cloud, the offer to download
// it first. One pane and one model serve while the compared entry changes
// (the pane follows the state's compared entry); leaving clears the model,
// which stops the players and deletes the sample.
#include "model/shrink/ShrinkEntry.h"
#include "model/shrink/ShrinkSettings.h"

#include <QWidget>
#include <optional>

class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace korvane {

class AppState;
class ComparePreview;
class CompareControls;
class CompareSides;
class Label;

class ShrinkComparePane : public QWidget {
    Q_OBJECT
public:
    ShrinkComparePane(AppState& app, const ShrinkEntry& entry, QWidget* parent = nullptr);
    ~ShrinkComparePane() override;

    ComparePreview& model() const { return *m_model; }
    CompareSides* sides() const { return m_sides; }
    QPushButton* shrinkButton() const { return m_shrinkOne; }
    QPushButton* downloadButton() const { return m_download; }
    QPushButton* stopButton() const { return m_stop; }
    Label* errorLabel() const { return m_fetchError; }
    QString sizeLineText() const;
    // Asks before shrinking only this file (tests answer through it).
    std::function<bool(const QString& title, const QString& text)> confirm;

private:
    struct Request {
        QUuid id;
        VideoShrinkSettings video;
        PhotoShrinkSettings photo;
        bool online = false;
        bool operator==(const Request&) const = default;
    };
    // The constructor's parts, top to bottom.
    QWidget* buildHeader();
    void buildCompare(QWidget* stackHost);
    QWidget* buildCaptions();
    void buildOnline(QWidget* stackHost);
    void follow();
    void rebuildHalves();
    void refreshTexts();
    bool busy() const;

    AppState& m_app;
    ShrinkEntry m_entry;
    ComparePreview* m_model = nullptr;
    std::optional<Request> m_request;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_compare = nullptr;
    QVBoxLayout* m_compareColumn = nullptr;
    CompareSides* m_sides = nullptr;
    CompareControls* m_controls = nullptr;
    QWidget* m_controlsHost = nullptr;
    Label* m_name = nullptr;
    Label* m_sample = nullptr;
    Label* m_originalFacts = nullptr;
    Label* m_presetLabel = nullptr;
    Label* m_sizeLine = nullptr;
    QPushButton* m_shrinkOne = nullptr;
    QWidget* m_online = nullptr;
    Label* m_onlineTitle = nullptr;
    QWidget* m_fetchRow = nullptr;
    Label* m_fetchText = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_download = nullptr;
    Label* m_fetchError = nullptr;
};

}  // namespace korvane
