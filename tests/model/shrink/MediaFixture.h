#pragma once
// Tiny media files made at test time with the ffmpeg program (320×240,
// two seconds unless asked otherwise), and ffprobe read-backs of outputs.
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace korvane::test {

// Runs `ffmpeg -v error -y <args> <out>`; fails the current test when it fails.
bool makeMedia(const QString& out, const QStringList& args);
// Common inputs: a test picture, a tone.
QStringList testVideoInput(double seconds = 2, const QString& size = QStringLiteral("320x240"), int fps = 30);
QStringList testToneInput(double seconds = 2, int rate = 48000, int channels = 2);
// ffprobe's streams and format of a file as JSON ("streams", "format").
QJsonObject probeJson(const QString& path);

}  // namespace korvane::test
