/*
 * Plays a stretch of a file, given by a start and a length in seconds, and converts between
 * positions counted from that start and the file's own milliseconds. Position requests go through
 * setFilePosition, which either sets them or parks them in m_pendingSeek until the status handler
 * finds the file loaded. Two handlers report the end, one for the stretch and one for the file,
 * and share m_ended so that one run reports it once.
 */
#include "views/shrink/player/MediaComparePlayer.h"

#include <QMediaPlayer>
#include <QUrl>
#include <QVideoSink>
#include <cmath>
#include <optional>

namespace korvane {

MediaComparePlayer::MediaComparePlayer(QObject* parent) : ComparePlayer(parent)
{
    m_player = new QMediaPlayer(this);
    m_sink = new QVideoSink(this);
    m_player->setVideoSink(m_sink);  // no audio output: both sides stay silent
    connect(m_player, &QMediaPlayer::positionChanged, this, [this](qint64 ms) {
        // With start 10 and length 5 this fires at 15,000 ms; a length of 0 leaves the end to
        // EndOfMedia. m_ended is set before pausing, so further position signals don't report the
        // end again.
        if (m_length > 0 && !m_ended && double(ms) / 1000.0 >= m_start + m_length) {
            m_ended = true;
            m_player->pause();
            Q_EMIT ended();
        }
    });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        // A position set while the file still loads is dropped by the player:
        // it is set once the file is there.
        if (m_pendingSeek && status != QMediaPlayer::LoadingMedia && status != QMediaPlayer::NoMedia
            && status != QMediaPlayer::InvalidMedia) {
            const qint64 ms = *m_pendingSeek;
            m_pendingSeek.reset();
            m_player->setPosition(ms);
        }
        if (status == QMediaPlayer::EndOfMedia && !m_ended) {
            m_ended = true;
            Q_EMIT ended();
        }
    });
}

void MediaComparePlayer::open(const QString& path, double start, double length)
{
    m_start = start;
    m_length = length;
    m_ended = false;
    m_player->setSource(QUrl::fromLocalFile(path));
    // Comes after setSource so that loaded() answers for the new file.
    setFilePosition(qint64(std::llround(start * 1000)));
}

bool MediaComparePlayer::loaded() const
{
    const auto s = m_player->mediaStatus();
    return s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::BufferingMedia || s == QMediaPlayer::BufferedMedia
        || s == QMediaPlayer::StalledMedia || s == QMediaPlayer::EndOfMedia;
}

void MediaComparePlayer::setFilePosition(qint64 ms)
{
    if (!loaded()) {
        m_pendingSeek = ms;
        return;
    }
    m_pendingSeek.reset();
    m_player->setPosition(ms);
}

void MediaComparePlayer::play()
{
    m_ended = false;
    m_player->play();
}

void MediaComparePlayer::pause()
{
    m_player->pause();
}

void MediaComparePlayer::seek(double seconds)
{
    m_ended = false;
    setFilePosition(qint64(std::llround((m_start + std::max(0.0, seconds)) * 1000)));
}

double MediaComparePlayer::position() const
{
    const qint64 ms = m_pendingSeek ? *m_pendingSeek : m_player->position();
    // A parked position is reported as if already reached; 12,500 ms with start 10 gives 2.5.
    return std::max(0.0, double(ms) / 1000.0 - m_start);
}

double MediaComparePlayer::duration() const
{
    return m_length > 0 ? m_length : double(m_player->duration()) / 1000.0;
}

bool MediaComparePlayer::ready() const
{
    const auto s = m_player->mediaStatus();
    const bool there = s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::BufferedMedia || s == QMediaPlayer::EndOfMedia;
    // Buffering or stalled counts as loaded but not as ready, and a parked position holds
    // readiness back too.
    return there && !m_pendingSeek;
}

QObject* MediaComparePlayer::videoOutput() const
{
    return m_sink;
}

}  // namespace korvane
