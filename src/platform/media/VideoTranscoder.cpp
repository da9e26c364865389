#include "platform/media/MediaEngines.h"

#include "platform/media/MediaIO.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace korvane::platform::media {

namespace {
using Status = VideoEncodeResult::Status;

VideoEncodeResult videoOutcome(Status s, const QString& error = {})
{
    return {s, error};
}

struct CodecCtx {
    AVCodecContext* p = nullptr;
    ~CodecCtx() { avcodec_free_context(&p); }
};
struct FramePtr {
    AVFrame* p = av_frame_alloc();
    ~FramePtr() { av_frame_free(&p); }
};
struct PacketPtr {
    AVPacket* p = av_packet_alloc();
    ~PacketPtr() { av_packet_free(&p); }
};
struct ScalerPtr {
    SwsContext* p = nullptr;
    ~ScalerPtr() { sws_freeContext(p); }
};

// Decoded frames on their way from the reading loop to the encoder thread.
// Bounded, so decoding runs a few frames ahead of the encoder and no further
// (each 1080p frame holds 3 MB).
class FrameQueue {
public:
    ~FrameQueue()
    {
        for (AVFrame* f : m_frames)
            av_frame_free(&f);
    }
    // Takes the frame; false (frame freed) once the queue was stopped.
    bool push(AVFrame* frame)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_stopped || m_frames.size() < kCapacity; });
        if (m_stopped) {
            av_frame_free(&frame);
            return false;
        }
        m_frames.push_back(frame);
        m_changed.notify_all();
        return true;
    }
    // The next frame, or nothing once the queue is closed and empty, or stopped.
    AVFrame* pop()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_stopped || m_closed || !m_frames.empty(); });
        if (m_stopped || m_frames.empty())
            return nullptr;
        AVFrame* f = m_frames.front();
        m_frames.pop_front();
        m_changed.notify_all();
        return f;
    }
    // No more frames: the encoder drains what is queued, then flushes.
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_changed.notify_all();
    }
    // Either side gives up (cancelled, failed): both stop waiting at once.
    void stop()
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_changed.notify_all();
    }
    bool stopped()
    {
        std::lock_guard lock(m_mutex);
        return m_stopped;
    }

private:
    static constexpr size_t kCapacity = 4;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<AVFrame*> m_frames;
    bool m_closed = false;
    bool m_stopped = false;
};

// One conversion's pipeline: reader and decoder on the calling thread, then
// a small frame queue, then scaler and encoder on a thread of their own, so
// neither side waits on the other for every frame; both write to the muxer
// under one lock (the audio as read, the video as encoded).
struct VideoPump {
    VideoPump(const VideoEncodeJob& j, media::InputFile& i, media::OutputFile& o) : job(j), in(i), out(o) {}
    const VideoEncodeJob& job;
    media::InputFile& in;
    media::OutputFile& out;
    AVStream* ist = nullptr;
    AVStream* ost = nullptr;
    CodecCtx dec, enc;
    ScalerPtr scaler;
    FramePtr decoded, scaled;
    PacketPtr encodedPacket;
    int64_t sampleStartTs = 0;  // in the input stream's time base
    int64_t sampleEndTs = 0;
    bool sampleComplete = false;
    FrameQueue frames;
    std::mutex muxer;
    // Written by the encoder thread; read by the calling thread after it ends.
    std::atomic<bool> encoderFailed{false};
    QString encoderError;

    // --- encoder thread ---

    bool writeEncoded()
    {
        for (;;) {
            const int rc = avcodec_receive_packet(enc.p, encodedPacket.p);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return true;
            if (rc < 0)
                return encoderFail(rc);
            av_packet_rescale_ts(encodedPacket.p, enc.p->time_base, ost->time_base);
            encodedPacket.p->stream_index = ost->index;
            std::lock_guard lock(muxer);
            const int w = av_interleaved_write_frame(out.ctx(), encodedPacket.p);
            if (w < 0)
                return encoderFail(w);
        }
    }

    bool encoderFail(int code)
    {
        encoderError = media::errorText(code);
        return false;
    }

    bool encodeFrame(AVFrame* frame)
    {
        AVFrame* picture = frame;
        if (frame->width != enc.p->width || frame->height != enc.p->height || frame->format != enc.p->pix_fmt) {
            scaler.p = sws_getCachedContext(scaler.p, frame->width, frame->height, AVPixelFormat(frame->format),
                                            enc.p->width, enc.p->height, enc.p->pix_fmt, SWS_BICUBIC, nullptr,
                                            nullptr, nullptr);
            if (!scaler.p)
                return encoderFail(AVERROR(EINVAL));
            if (av_frame_make_writable(scaled.p) < 0)
                return encoderFail(AVERROR(ENOMEM));
            sws_scale(scaler.p, frame->data, frame->linesize, 0, frame->height, scaled.p->data,
                      scaled.p->linesize);
            scaled.p->pts = frame->pts;
            picture = scaled.p;
        } else {
            // Already the encoder's size and layout: handed over as decoded,
            // without a copy here (the encoder takes its own). The source's
            // frame types and side data (captions, regions) would otherwise
            // steer the encoder, so they go, as with a scaled copy.
            frame->pict_type = AV_PICTURE_TYPE_NONE;
            while (frame->nb_side_data > 0)
                av_frame_remove_side_data(frame, frame->side_data[0]->type);
        }
        const int rc = avcodec_send_frame(enc.p, picture);
        if (rc < 0)
            return encoderFail(rc);
        return writeEncoded();
    }

    // The encoder thread's whole life: every queued frame, then the flush
    // (unless the calling side stopped the queue: cancelled or failed).
    void runEncoder()
    {
        while (AVFrame* frame = frames.pop()) {
            const bool ok = encodeFrame(frame);
            av_frame_free(&frame);
            if (!ok) {
                encoderFailed = true;
                frames.stop();
                return;
            }
        }
        if (frames.stopped())
            return;
        avcodec_send_frame(enc.p, nullptr);
        if (!writeEncoded()) {
            encoderFailed = true;
            frames.stop();
        }
    }

    // --- calling thread ---

    // Takes every frame the decoder has ready and queues those in range.
    // False when the file can't be decoded or the encoder has stopped.
    bool drainDecoder()
    {
        for (;;) {
            const int rc = avcodec_receive_frame(dec.p, decoded.p);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return true;
            if (rc < 0)
                return false;
            int64_t pts = decoded.p->best_effort_timestamp;
            if (pts == AV_NOPTS_VALUE)
                pts = decoded.p->pts;
            if (job.sampleStart && pts != AV_NOPTS_VALUE) {
                if (pts >= sampleEndTs)
                    sampleComplete = true;
                if (pts < sampleStartTs || pts >= sampleEndTs) {
                    // Before the range (decoded only to reach it) or after it.
                    av_frame_unref(decoded.p);
                    continue;
                }
            }
            AVFrame* frame = av_frame_alloc();
            if (!frame) {
                av_frame_unref(decoded.p);
                return false;
            }
            av_frame_move_ref(frame, decoded.p);
            frame->pts = pts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : pts - sampleStartTs;
            if (!frames.push(frame))
                return false;
        }
    }
};

// Runs the pump's encoder thread; whatever way the conversion ends, the
// thread is stopped and joined before the pump and the files go.
class EncoderThread {
public:
    explicit EncoderThread(VideoPump& pump) : m_pump(pump), m_thread([&pump] { pump.runEncoder(); }) {}
    ~EncoderThread()
    {
        if (m_thread.joinable()) {
            m_pump.frames.stop();
            m_thread.join();
        }
    }
    // After the last frame: lets the encoder drain and flush, and waits.
    void finish()
    {
        m_pump.frames.close();
        m_thread.join();
    }

private:
    VideoPump& m_pump;
    std::thread m_thread;
};

bool allColourTagsSet(const AVCodecParameters* p)
{
    return p->color_primaries != AVCOL_PRI_UNSPECIFIED && p->color_trc != AVCOL_TRC_UNSPECIFIED
        && p->color_space != AVCOL_SPC_UNSPECIFIED && p->color_primaries != AVCOL_PRI_RESERVED0
        && p->color_space != AVCOL_SPC_RESERVED && p->color_trc != AVCOL_TRC_RESERVED0;
}
}  // namespace

bool canEncodeHevc()
{
    return avcodec_find_encoder_by_name("libx265") != nullptr;
}

VideoEncodeResult encodeVideo(const VideoEncodeJob& job)
{
    auto in = media::InputFile::open(job.source, "mov");
    if (!in)
        return videoOutcome(Status::CantRead);
    AVFormatContext* ictx = in->ctx();
    const int vidx = av_find_best_stream(ictx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (vidx < 0)
        return videoOutcome(Status::CantRead);
    AVStream* ist = ictx->streams[vidx];
    const AVCodec* decoder = avcodec_find_decoder(ist->codecpar->codec_id);
    const AVCodec* encoder = avcodec_find_encoder_by_name("libx265");
    if (!decoder)
        return videoOutcome(Status::CantRead);
    if (!encoder)
        return videoOutcome(Status::Failed, QStringLiteral("This computer has no HEVC encoder."));

    QString createError;
    auto out = media::OutputFile::create(job.destination, job.muxer, &createError);
    if (!out)
        return videoOutcome(Status::Failed, createError);

    VideoPump pump{job, *in, *out};
    pump.ist = ist;
    pump.dec.p = avcodec_alloc_context3(decoder);
    if (!pump.dec.p || avcodec_parameters_to_context(pump.dec.p, ist->codecpar) < 0)
        return videoOutcome(Status::CantRead);
    pump.dec.p->pkt_timebase = ist->time_base;
    // Frame and slice threads, as many as FFmpeg sees fit: the decoder keeps
    // several frames in flight while the encoder works on earlier ones.
    pump.dec.p->thread_count = 0;
    pump.dec.p->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    if (avcodec_open2(pump.dec.p, decoder, nullptr) < 0)
        return videoOutcome(Status::CantRead);

    AVCodecContext* enc = pump.enc.p = avcodec_alloc_context3(encoder);
    if (!enc)
        return videoOutcome(Status::Failed, media::errorText(AVERROR(ENOMEM)));
    enc->width = int(job.width);
    enc->height = int(job.height);
    enc->pix_fmt = job.tenBit ? AV_PIX_FMT_YUV420P10LE : AV_PIX_FMT_YUV420P;
    enc->time_base = ist->time_base;
    AVRational rate = ist->avg_frame_rate.num > 0 ? ist->avg_frame_rate : ist->r_frame_rate;
    if (rate.num > 0 && rate.den > 0)
        enc->framerate = rate;
    enc->bit_rate = job.bitRate;
    enc->sample_aspect_ratio = ist->codecpar->sample_aspect_ratio;
    if (allColourTagsSet(ist->codecpar)) {
        enc->color_primaries = ist->codecpar->color_primaries;
        enc->color_trc = ist->codecpar->color_trc;
        enc->colorspace = ist->codecpar->color_space;
        enc->color_range = ist->codecpar->color_range;
    }
    if (out->ctx()->oformat->flags & AVFMT_GLOBALHEADER)
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // x265 takes its frame-thread count from the codec context, whose default
    // of 1 leaves one frame in flight and most cores waiting on it; 0 lets x265
    // choose for the machine (3 frame threads on 8 cores, a pool of all cores),
    // the same as the ffmpeg command line does.
    enc->thread_count = 0;
    av_opt_set(enc->priv_data, "x265-params", "log-level=error", 0);
    if (const int rc = avcodec_open2(enc, encoder, nullptr); rc < 0)
        return videoOutcome(Status::Failed, media::errorText(rc));

    AVStream* ost = pump.ost = avformat_new_stream(out->ctx(), nullptr);
    if (!ost || avcodec_parameters_from_context(ost->codecpar, enc) < 0)
        return videoOutcome(Status::Failed, media::errorText(AVERROR(ENOMEM)));
    ost->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
    ost->time_base = enc->time_base;
    ost->avg_frame_rate = enc->framerate;
    // The rotation a phone recorded: shown the same way, pixels untouched.
    size_t matrixSize = 0;
    if (const uint8_t* matrix = av_stream_get_side_data(ist, AV_PKT_DATA_DISPLAYMATRIX, &matrixSize)) {
        if (uint8_t* copy = av_stream_new_side_data(ost, AV_PKT_DATA_DISPLAYMATRIX, matrixSize))
            std::memcpy(copy, matrix, matrixSize);
    }

    // Audio as stored, in track order, where the container can hold it.
    std::vector<int> audioMap(ictx->nb_streams, -1);
    if (!job.sampleStart) {
        for (unsigned i = 0; i < ictx->nb_streams; ++i) {
            const AVCodecParameters* p = ictx->streams[i]->codecpar;
            if (p->codec_type != AVMEDIA_TYPE_AUDIO
                || avformat_query_codec(out->ctx()->oformat, p->codec_id, FF_COMPLIANCE_NORMAL) != 1)
                continue;
            AVStream* as = avformat_new_stream(out->ctx(), nullptr);
            if (!as || avcodec_parameters_copy(as->codecpar, p) < 0)
                continue;
            as->codecpar->codec_tag = 0;
            as->time_base = ictx->streams[i]->time_base;
            av_dict_copy(&as->metadata, ictx->streams[i]->metadata, 0);
            audioMap[i] = as->index;
        }
        av_dict_copy(&out->ctx()->metadata, ictx->metadata, 0);
        av_dict_copy(&ost->metadata, ist->metadata, 0);
    }

    AVDictionary* muxOpts = nullptr;
    if (!job.sampleStart)
        av_dict_set(&muxOpts, "movflags", "use_metadata_tags", 0);
    const int header = avformat_write_header(out->ctx(), &muxOpts);
    av_dict_free(&muxOpts);
    if (header < 0)
        return videoOutcome(Status::Failed, media::errorText(header));

    pump.scaled.p->format = enc->pix_fmt;
    pump.scaled.p->width = enc->width;
    pump.scaled.p->height = enc->height;
    if (av_frame_get_buffer(pump.scaled.p, 0) < 0)
        return videoOutcome(Status::Failed, media::errorText(AVERROR(ENOMEM)));

    if (job.sampleStart) {
        // Counted from the video's first frame: frames of a stretch cut from a
        // longer recording keep that recording's clock, and a window on the
        // clock alone would take the wrong frames or none at all.
        const int64_t origin = ist->start_time == AV_NOPTS_VALUE ? 0 : ist->start_time;
        pump.sampleStartTs =
            origin + av_rescale_q(int64_t(*job.sampleStart * AV_TIME_BASE), AV_TIME_BASE_Q, ist->time_base);
        pump.sampleEndTs = origin
            + av_rescale_q(int64_t((*job.sampleStart + job.sampleDuration) * AV_TIME_BASE), AV_TIME_BASE_Q,
                           ist->time_base);
        if (*job.sampleStart > 0) {
            av_seek_frame(ictx, vidx, pump.sampleStartTs, AVSEEK_FLAG_BACKWARD);
            avcodec_flush_buffers(pump.dec.p);
        }
    }

    PacketPtr pkt;
    EncoderThread encoderThread(pump);
    // Once the encoder has stopped on an error, that error is the outcome.
    const auto failure = [&](const QString& readError) {
        if (pump.encoderFailed.load()) {
            pump.frames.stop();
            encoderThread.finish();
            return videoOutcome(Status::Failed, pump.encoderError);
        }
        return videoOutcome(Status::Failed, readError);
    };
    const QString cantRead = QStringLiteral("It couldn't be read.");
    for (;;) {
        if (job.cancel && job.cancel->load())
            return videoOutcome(Status::Cancelled);
        if (pump.sampleComplete || pump.encoderFailed.load())
            break;
        const int rc = av_read_frame(ictx, pkt.p);
        if (rc == AVERROR_EOF)
            break;
        if (rc < 0)
            return failure(cantRead);
        if (pkt.p->stream_index == vidx) {
            const int sent = avcodec_send_packet(pump.dec.p, pkt.p);
            av_packet_unref(pkt.p);
            if (sent < 0 && sent != AVERROR(EAGAIN))
                return failure(cantRead);
            if (!pump.drainDecoder())
                return failure(cantRead);
        } else if (audioMap[size_t(pkt.p->stream_index)] >= 0) {
            AVStream* as = out->ctx()->streams[audioMap[size_t(pkt.p->stream_index)]];
            av_packet_rescale_ts(pkt.p, ictx->streams[pkt.p->stream_index]->time_base, as->time_base);
            pkt.p->stream_index = as->index;
            pkt.p->pos = -1;
            std::lock_guard lock(pump.muxer);
            const int w = av_interleaved_write_frame(out->ctx(), pkt.p);  // takes the packet
            if (w < 0)
                return videoOutcome(Status::Failed, media::errorText(w));
        } else {
            av_packet_unref(pkt.p);
        }
    }
    if (!pump.sampleComplete && !pump.encoderFailed.load()) {
        avcodec_send_packet(pump.dec.p, nullptr);
        if (!pump.drainDecoder())
            return failure(cantRead);
    }
    encoderThread.finish();
    if (pump.encoderFailed.load())
        return videoOutcome(Status::Failed, pump.encoderError);
    if (const int t = av_write_trailer(out->ctx()); t < 0)
        return videoOutcome(Status::Failed, media::errorText(t));
    if (!out->flushAndSync())
        return videoOutcome(Status::Failed, QStringLiteral("It couldn't be converted."));
    return videoOutcome(Status::Done);
}

}  // namespace korvane::platform::media
