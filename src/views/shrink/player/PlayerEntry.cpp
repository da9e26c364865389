// The player module's entry: the table the views reach it by.
#include "views/shrink/PlayerModule.h"
#include "views/shrink/player/MediaComparePlayer.h"

#include <QImage>
#include <QVideoFrame>
#include <QVideoSink>

namespace korvane {
namespace {

ComparePlayer* makePlayer(QObject* parent)
{
    return new MediaComparePlayer(parent);
}

QMetaObject::Connection watchFrames(QObject* videoOutput, QObject* context,
                                    std::function<void(const QImage&, int)> show)
{
    auto* sink = qobject_cast<QVideoSink*>(videoOutput);
    // A null or different object gives an empty connection, and show is never called.
    if (!sink)
        return {};
    // The connection ends when context is destroyed, so show may rely on it.
    return QObject::connect(sink, &QVideoSink::videoFrameChanged, context,
                            [show = std::move(show)](const QVideoFrame& frame) {
                                show(frame.toImage(), int(frame.rotationAngle()));
                            });
}

const PlayerTable kTable{&makePlayer, &watchFrames};

}  // namespace
}  // namespace korvane

// C linkage keeps the name unmangled and default visibility exports it, so it can be looked up by
// name in the loaded module. The table is static: callers don't free it.
extern "C" __attribute__((visibility("default"))) const korvane::PlayerTable* korvane_player_entry()
{
    return &korvane::kTable;
}
