#pragma once
// The comparison's real players live in the player module (Qt Multimedia),
// loaded the first time a video comparison makes one, so the window and the
// background runs start without the media stack. Only this table crosses:
// the views never include a Qt Multimedia header.
//
// Thread: main thread.
#include <QMetaObject>
#include <functional>

class QImage;
class QObject;

namespace korvane {

class ComparePlayer;

struct PlayerTable {
    // A muted player (QMediaPlayer with a video sink), owned by `parent`.
    ComparePlayer* (*makePlayer)(QObject* parent);
    // Calls `show` with every frame that reaches `videoOutput` (a real
    // player's videoOutput()) as an image, with the turn the player read from
    // the file (clockwise degrees), for as long as `context` lives.
    QMetaObject::Connection (*watchFrames)(QObject* videoOutput, QObject* context,
                                           std::function<void(const QImage& image, int turn)> show);
};

// The module's table; loads it on the first call. Throws
// platform::ModuleMissing, whose what() is a sentence for people.
const PlayerTable& playerModule();

}  // namespace korvane
