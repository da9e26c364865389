/*
 * Reads a media file's facts without decoding it for playback: duration, the first real video
 * track, the first audio track and the number of audio tracks. InputFile opens the file and scans
 * its streams, then one pass over them fills MediaFacts. A file that cannot be opened gives
 * nullopt, while a missing track merely leaves its field unset.
 */
#include "platform/media/MediaEngines.h"

#include "platform/media/MediaIO.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

#include <cmath>

namespace korvane::platform::media {

namespace {
int probeComponentBits(const AVCodecParameters* p)
{
    // A negative format means it is unknown; the stream's raw sample depth is used then. Otherwise
    // the first component speaks for the picture, so yuv420p10le gives 10.
    if (p->format >= 0) {
        if (const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(p->format)))
            return d->comp[0].depth;
    }
    return p->bits_per_raw_sample;
}

// The quarter turn a player applies (the same reading as ffmpeg's own
// autorotate): the display matrix's counter-clockwise angle, negated.
int probeDisplayRotation(const AVStream* s)
{
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(s, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(int32_t))
        return 0;
    const double angle = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    // FFmpeg returns NaN for a matrix with no usable rotation, and rounding that would be
    // meaningless.
    if (!std::isfinite(angle))
        return 0;
    const int quarter = int(std::lround(-angle / 90.0));
    // Folds negative turns into 0 to 270: an angle of 90 gives quarter -1, then 3, so 270; -90
    // gives 90.
    return ((quarter % 4) + 4) % 4 * 90;
}
}  // namespace

std::optional<MediaFacts> probeMedia(const QByteArray& path, MediaContainer container)
{
    auto in = media::InputFile::open(path, container == MediaContainer::Movie ? "mov" : "wav,aiff");
    if (!in)
        return std::nullopt;
    MediaFacts facts;
    facts.durationSeconds = in->durationSeconds();
    AVFormatContext* ctx = in->ctx();
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream* s = ctx->streams[i];
        const AVCodecParameters* p = s->codecpar;
        // Cover art is stored as a video stream too, so attached pictures are passed over.
        if (p->codec_type == AVMEDIA_TYPE_VIDEO && !facts.video && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            VideoTrackFacts v;
            v.codecTag = p->codec_tag;
            v.width = p->width;
            v.height = p->height;
            v.bitRate = double(p->bit_rate);
            if (s->avg_frame_rate.num > 0 && s->avg_frame_rate.den > 0)
                v.frameRate = av_q2d(s->avg_frame_rate);
            v.bitsPerComponent = probeComponentBits(p);
            v.rotation = probeDisplayRotation(s);
            // Stream durations count time_base ticks: 6000 ticks of 1/600 make 10 seconds.
            if (s->duration != AV_NOPTS_VALUE && s->duration > 0)
                v.seconds = double(s->duration) * av_q2d(s->time_base);
            // HLG or PQ transfer marks HDR, and so does a depth of 9 bits or more, whatever the
            // transfer tag says.
            v.hdr = p->color_trc == AVCOL_TRC_ARIB_STD_B67 || p->color_trc == AVCOL_TRC_SMPTE2084
                || v.bitsPerComponent >= 9;
            facts.video = v;
        } else if (p->codec_type == AVMEDIA_TYPE_AUDIO) {
            if (facts.audioTracks++ == 0) {
                AudioTrackFacts a;
                a.sampleRate = p->sample_rate;
                a.channels = p->ch_layout.nb_channels;
                // This is 0 for codecs without a fixed sample size, such as AAC.
                a.bitsPerChannel = av_get_bits_per_sample(p->codec_id);
                facts.audio = a;
            }
        }
    }
    return facts;
}

}  // namespace korvane::platform::media
