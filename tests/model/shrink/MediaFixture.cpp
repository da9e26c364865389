/*
 * Makes small test media by running ffmpeg on its synthetic sources and inspects files with
 * ffprobe; the input helpers only build argument lists, which callers extend with codec options
 * for makeMedia.
 */
#include "MediaFixture.h"

#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>

namespace korvane::test {

bool makeMedia(const QString& out, const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-nostdin", "-y"} + args + QStringList{out});
    // Exit status and code count only after the wait succeeds, so a failed start or a run past 120
    // seconds gives false.
    const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    EXPECT_TRUE(ok) << "ffmpeg " << args.join(' ').toStdString() << ": " << p.readAllStandardError().toStdString();
    return ok;
}

QStringList testVideoInput(double seconds, const QString& size, int fps)
{
    return {"-f", "lavfi", "-i", QStringLiteral("testsrc2=size=%1:rate=%2:duration=%3").arg(size).arg(fps).arg(seconds)};
}

QStringList testToneInput(double seconds, int rate, int channels)
{
    return {"-f", "lavfi", "-i",
            QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2").arg(rate).arg(seconds), "-ac",
            QString::number(channels)};
}

QJsonObject probeJson(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_streams", "-show_format", "-of", "json", path});
    p.waitForFinished(60000);
    // Output that isn't valid JSON parses to a null document, so the caller gets an empty object.
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

}  // namespace korvane::test
