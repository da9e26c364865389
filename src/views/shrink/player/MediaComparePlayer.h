#pragma once
// The real player of a comparison: a muted QMediaPlayer (no audio output)
// whose frames go to a QVideoSink the half paints itself. It shows a window
// of its file: positions count from the window's start, and reaching the
// window's end pauses it and says so.
#include "model/shrink/ComparePreview.h"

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
    QMediaPlayer* m_player = nullptr;
    QVideoSink* m_sink = nullptr;
    double m_start = 0;
    double m_length = 0;
    bool m_ended = false;
};

}  // namespace korvane
