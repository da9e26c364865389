/*
 * Converts the best audio stream of a WAV or AIFF file to the encoder, rate, channels and
 * container a job asks for. Packets are decoded, resampled to the encoder's format, gathered in a
 * FIFO and cut into frames of the size the encoder takes, then written out. The helpers inside
 * encodeAudio form that chain, each pushing its output into the next, and share one error text and
 * one packet. At the end of input the stages are flushed in the same order, before the trailer is
 * written.
 */
#include "platform/media/MediaEngines.h"

#include "platform/media/MediaIO.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace korvane::platform::media {

namespace {
using AStatus = AudioEncodeResult::Status;

AudioEncodeResult audioOutcome(AStatus s, const QString& e = {})
{
    return {s, e};
}

// Owns the codec objects of one conversion, so each early return in encodeAudio frees whatever was
// made up to then.
struct AudioCodecs {
    AVCodecContext* dec = nullptr;
    AVCodecContext* enc = nullptr;
    SwrContext* swr = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* frame = av_frame_alloc();
    AVFrame* out = av_frame_alloc();
    AVPacket* pkt = av_packet_alloc();
    ~AudioCodecs()
    {
        avcodec_free_context(&dec);
        avcodec_free_context(&enc);
        swr_free(&swr);
        if (fifo)
            av_audio_fifo_free(fifo);
        av_frame_free(&frame);
        av_frame_free(&out);
        av_packet_free(&pkt);
    }
};

// Picks the sample layout the encoder is opened with, which is also what the resampler produces
// and the FIFO holds. 24-bit audio travels in 32-bit samples, because there is no 24-bit sample
// format; bits_per_raw_sample carries the real depth.
AVSampleFormat audioSampleFormat(const AVCodec* codec, int bits)
{
    const QByteArray name(codec->name);
    if (name == "alac")
        return bits > 16 ? AV_SAMPLE_FMT_S32P : AV_SAMPLE_FMT_S16P;
    if (name.startsWith("pcm_s24"))
        return AV_SAMPLE_FMT_S32;
    if (name.startsWith("pcm_s16"))
        return AV_SAMPLE_FMT_S16;
    // Other encoders get the first format they list, or planar float when they list none.
    return codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
}
}  // namespace

AudioEncodeResult encodeAudio(const AudioEncodeJob& job)
{
    auto in = media::InputFile::open(job.source, "wav,aiff");
    if (!in)
        return audioOutcome(AStatus::CantRead);
    AVFormatContext* ictx = in->ctx();
    const int aidx = av_find_best_stream(ictx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (aidx < 0)
        return audioOutcome(AStatus::CantRead);
    AVStream* ist = ictx->streams[aidx];
    const AVCodec* decoder = avcodec_find_decoder(ist->codecpar->codec_id);
    const AVCodec* encoder = avcodec_find_encoder_by_name(job.encoder);
    if (!decoder)
        return audioOutcome(AStatus::CantRead);
    if (!encoder)
        return audioOutcome(AStatus::Failed, QStringLiteral("It couldn't be converted."));
    QString createError;
    // Created only after the source, its audio stream and both codecs were found, so those
    // failures return before the destination is touched.
    auto out = media::OutputFile::create(job.destination, job.muxer, &createError);
    if (!out)
        return audioOutcome(AStatus::Failed, createError);

    AudioCodecs c;
    c.dec = avcodec_alloc_context3(decoder);
    if (!c.dec || avcodec_parameters_to_context(c.dec, ist->codecpar) < 0 || avcodec_open2(c.dec, decoder, nullptr) < 0)
        return audioOutcome(AStatus::CantRead);

    c.enc = avcodec_alloc_context3(encoder);
    c.enc->sample_rate = job.sampleRate;
    av_channel_layout_default(&c.enc->ch_layout, job.channels);
    c.enc->sample_fmt = audioSampleFormat(encoder, job.bits);
    c.enc->bits_per_raw_sample = job.bits;
    // One tick is one sample, so timestamps are plain sample counts.
    c.enc->time_base = AVRational{1, job.sampleRate};
    if (job.bitRate > 0)
        c.enc->bit_rate = job.bitRate;
    // Must be set before the encoder is opened: such containers want the codec's setup data in
    // their header, not in the packets.
    if (out->ctx()->oformat->flags & AVFMT_GLOBALHEADER)
        c.enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (const int rc = avcodec_open2(c.enc, encoder, nullptr); rc < 0)
        return audioOutcome(AStatus::Failed, media::errorText(rc));

    // Parameters are copied after opening, since opening fills in the frame size and setup data.
    AVStream* ost = avformat_new_stream(out->ctx(), nullptr);
    if (!ost || avcodec_parameters_from_context(ost->codecpar, c.enc) < 0)
        return audioOutcome(AStatus::Failed, media::errorText(AVERROR(ENOMEM)));
    // Only a wish: writing the header may change the stream's time base, which is why writePackets
    // rescales each packet.
    ost->time_base = c.enc->time_base;
    if (const int h = avformat_write_header(out->ctx(), nullptr); h < 0)
        return audioOutcome(AStatus::Failed, media::errorText(h));

    AVChannelLayout inLayout{};
    // A file may give a channel count without saying which speakers they are. The usual layout for
    // that count is assumed then, stereo for two.
    if (c.dec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&inLayout, c.dec->ch_layout.nb_channels);
    else
        av_channel_layout_copy(&inLayout, &c.dec->ch_layout);
    const int swrRc = swr_alloc_set_opts2(&c.swr, &c.enc->ch_layout, c.enc->sample_fmt, c.enc->sample_rate, &inLayout,
                                          c.dec->sample_fmt, c.dec->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    if (swrRc < 0 || swr_init(c.swr) < 0)
        return audioOutcome(AStatus::Failed, QStringLiteral("It couldn't be converted."));
    c.fifo = av_audio_fifo_alloc(c.enc->sample_fmt, c.enc->ch_layout.nb_channels, 4096);
    // A frame size of zero means the encoder takes any length, as PCM does; 4096 samples is then
    // the piece size.
    const int chunk = c.enc->frame_size > 0 ? c.enc->frame_size : 4096;
    int64_t nextPts = 0;
    QString error;

    const auto writePackets = [&]() -> bool {
        for (;;) {
            const int rc = avcodec_receive_packet(c.enc, c.pkt);
            // EAGAIN means the encoder wants more input, EOF that it is fully flushed. Both are
            // normal ends here.
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return true;
            if (rc < 0) {
                error = media::errorText(rc);
                return false;
            }
            av_packet_rescale_ts(c.pkt, c.enc->time_base, ost->time_base);
            c.pkt->stream_index = ost->index;
            // Takes over the packet's data and leaves the packet blank, on failure too, so no
            // unref is needed.
            if (const int w = av_interleaved_write_frame(out->ctx(), c.pkt); w < 0) {
                error = media::errorText(w);
                return false;
            }
        }
    };
    // Sends whole chunks from the FIFO (and the rest at the end).
    const auto encodeFifo = [&](bool last) -> bool {
        // With a chunk of 4096, 10000 waiting samples go out as 4096 and 4096; the other 1808 wait
        // for more input, or go as a short frame when `last` is set.
        while (av_audio_fifo_size(c.fifo) >= chunk || (last && av_audio_fifo_size(c.fifo) > 0)) {
            const int n = std::min(chunk, av_audio_fifo_size(c.fifo));
            // The encoder may still hold the previous frame's buffer, so each round drops our
            // reference and gets a new one.
            av_frame_unref(c.out);
            c.out->nb_samples = n;
            c.out->format = c.enc->sample_fmt;
            c.out->sample_rate = c.enc->sample_rate;
            av_channel_layout_copy(&c.out->ch_layout, &c.enc->ch_layout);
            if (av_frame_get_buffer(c.out, 0) < 0 || av_audio_fifo_read(c.fifo, reinterpret_cast<void**>(c.out->data), n) < n) {
                error = media::errorText(AVERROR(ENOMEM));
                return false;
            }
            // Counted from the samples sent, not taken from the source: 0, 4096, 8192 and so on.
            c.out->pts = nextPts;
            nextPts += n;
            if (const int rc = avcodec_send_frame(c.enc, c.out); rc < 0) {
                error = media::errorText(rc);
                return false;
            }
            if (!writePackets())
                return false;
        }
        return true;
    };
    // Resamples one frame into the FIFO. A null frame instead draws out the samples the resampler
    // held back.
    const auto convert = [&](const AVFrame* f) -> bool {
        // An upper limit that includes held-back samples; swr_convert returns the real count, and
        // only that many enter the FIFO.
        const int maxOut = swr_get_out_samples(c.swr, f ? f->nb_samples : 0);
        if (maxOut <= 0)
            return true;
        uint8_t** buf = nullptr;
        if (av_samples_alloc_array_and_samples(&buf, nullptr, c.enc->ch_layout.nb_channels, maxOut, c.enc->sample_fmt, 0) < 0) {
            error = media::errorText(AVERROR(ENOMEM));
            return false;
        }
        const int got = swr_convert(c.swr, buf, maxOut, f ? const_cast<const uint8_t**>(f->extended_data) : nullptr,
                                    f ? f->nb_samples : 0);
        const bool ok = got >= 0 && av_audio_fifo_write(c.fifo, reinterpret_cast<void**>(buf), got) == got;
        // All planes share one block that starts at buf[0]; the second call frees the array of
        // pointers.
        av_freep(&buf[0]);
        av_freep(&buf);
        if (!ok)
            error = QStringLiteral("It couldn't be converted.");
        return ok;
    };
    const auto drainDecoder = [&]() -> bool {
        for (;;) {
            const int rc = avcodec_receive_frame(c.dec, c.frame);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return true;
            if (rc < 0) {
                error = QStringLiteral("It couldn't be read.");
                return false;
            }
            // Encoding after each frame keeps the FIFO below one chunk between frames, however
            // long the file is.
            const bool ok = convert(c.frame) && encodeFifo(false);
            av_frame_unref(c.frame);
            if (!ok)
                return false;
        }
    };

    for (;;) {
        // Checked once per packet read, so a cancel takes effect between packets; the final flush
        // doesn't look at it.
        if (job.cancel && job.cancel->load())
            return audioOutcome(AStatus::Cancelled);
        const int rc = av_read_frame(ictx, c.pkt);
        if (rc == AVERROR_EOF)
            break;
        if (rc < 0)
            return audioOutcome(AStatus::Failed, QStringLiteral("It couldn't be read."));
        if (c.pkt->stream_index != aidx) {
            av_packet_unref(c.pkt);
            continue;
        }
        const int sent = avcodec_send_packet(c.dec, c.pkt);
        // Must come before drainDecoder, which ends in writePackets and reuses this same packet
        // for encoded output.
        av_packet_unref(c.pkt);
        // `error` is still empty when the decoder itself refused the packet, hence the fallback
        // text.
        if (sent < 0 || !drainDecoder())
            return audioOutcome(AStatus::Failed, error.isEmpty() ? QStringLiteral("It couldn't be read.") : error);
    }
    // A null packet makes the decoder give up its delayed frames. Then the resampler's rest enters
    // the FIFO, and only then may the short last chunk be cut; any other order would lose or
    // misplace the ending.
    avcodec_send_packet(c.dec, nullptr);
    if (!drainDecoder() || !convert(nullptr) || !encodeFifo(true))
        return audioOutcome(AStatus::Failed, error);
    // A null frame ends the encoder's input, so writePackets now runs until EOF. The trailer has
    // to wait for these last packets.
    avcodec_send_frame(c.enc, nullptr);
    if (!writePackets())
        return audioOutcome(AStatus::Failed, error);
    if (const int t = av_write_trailer(out->ctx()); t < 0)
        return audioOutcome(AStatus::Failed, media::errorText(t));
    if (!out->flushAndSync())
        return audioOutcome(AStatus::Failed, QStringLiteral("It couldn't be converted."));
    return audioOutcome(AStatus::Done);
}

}  // namespace korvane::platform::media
