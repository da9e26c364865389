#pragma once
// The real player of a comparison: a muted QMediaPlayer (no audio output)
// whose frames go to a QVideoSink the half paints itself. It shows a window
// of its file: positions count from the window's start, and reaching the
// window's end pauses it and says so. A position asked for while the file
// still loads is set once it has loaded; until then the player isn't ready.
#include "model/shrink/ComparePreview.h"

#include <QtGlobal>
#include <optional>

class QMediaPlayer;
class QVideoSink;

namespace korvane {

class MediaComparePlayer : public ComparePlayer {
    Q_OBJECT
public:
    explicit MediaComparePlayer(QObject* parent = nullptr);

    void open(const QString& path, double start, double length) override;
    void play() override;
    void pause() override;
    void seek(double seconds) override;
    double position() const override;
    double duration() const override;
    bool ready() const override;
    QObject* videoOutput() const override;

private:
    bool loaded() const;
    // Sets the file's position now, or once it has loaded (the player drops
    // a position set while it loads).
    void setFilePosition(qint64 ms);

    QMediaPlayer* m_player = nullptr;
    QVideoSink* m_sink = nullptr;
    double m_start = 0;
    double m_length = 0;
    bool m_ended = false;
    std::optional<qint64> m_pendingSeek;
};

}  // namespace korvane
