/*
 * Encodes a QImage as HEIC through libheif and returns the file as bytes. The picture is converted
 * to packed RGB, copied into a libheif image, encoded as HEVC with its colour profile and
 * orientation, given its Exif block, and serialised into a QByteArray. One heif_error, e, is
 * carried through the steps: once it is not Ok the later steps are skipped, and control still
 * reaches the shared cleanup at the end.
 */
#include "platform/media/MediaEngines.h"

#include <cstring>
#include <libheif/heif.h>

namespace korvane::platform::media {

namespace {
heif_error heifAppend(heif_context*, const void* data, size_t size, void* userdata)
{
    // userdata is the QByteArray handed to heif_context_write; libheif may deliver the file in
    // several pieces, so each is appended.
    static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data), qsizetype(size));
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}
}  // namespace

std::optional<QByteArray> encodeHeic(const QImage& source, double quality, int orientation, const QByteArray& exifTiff,
                                     const QByteArray& icc, QString* error)
{
    const auto fail = [&](const heif_error& e) -> std::optional<QByteArray> {
        if (error)
            *error = QString::fromUtf8(e.message ? e.message : "");
        return std::nullopt;
    };
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull())
        return fail({heif_error_Usage_error, heif_suberror_Unspecified, "empty picture"});
    heif_context* ctx = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    heif_image* image = nullptr;
    heif_image_handle* handle = nullptr;
    heif_encoding_options* options = nullptr;
    std::optional<QByteArray> out;
    heif_error e = heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &encoder);
    if (e.code == heif_error_Ok) {
        // Maps the 0 to 1 quality to libheif's 0 to 100, rounding to nearest: 0.856 gives 86.1,
        // cut to 86.
        heif_encoder_set_lossy_quality(encoder, int(quality * 100 + 0.5));
        e = heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    }
    if (e.code == heif_error_Ok)
        e = heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8);
    if (e.code == heif_error_Ok) {
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        // Rows are copied one by one because the two buffers can pad theirs differently; a 5-pixel
        // row copies 15 bytes.
        for (int y = 0; y < rgb.height(); ++y)
            std::memcpy(plane + size_t(y) * size_t(stride), rgb.constScanLine(y), size_t(rgb.width()) * 3);
        if (!icc.isEmpty())
            heif_image_set_raw_color_profile(image, "prof", icc.constData(), size_t(icc.size()));
        options = heif_encoding_options_alloc();
        // Orientations outside 1 to 8 become 1, which means upright.
        options->image_orientation = heif_orientation(orientation >= 1 && orientation <= 8 ? orientation : 1);
        e = heif_context_encode_image(ctx, image, encoder, options, &handle);
    }
    if (e.code == heif_error_Ok && !exifTiff.isEmpty())
        e = heif_context_add_exif_metadata(ctx, handle, exifTiff.constData(), int(exifTiff.size()));
    QByteArray bytes;
    if (e.code == heif_error_Ok) {
        heif_writer writer{};
        writer.writer_api_version = 1;
        writer.write = heifAppend;
        e = heif_context_write(ctx, &writer, &bytes);
    }
    // The error text is copied into *error before the context is freed, as libheif may keep the
    // message inside it.
    if (e.code == heif_error_Ok)
        out = bytes;
    else
        fail(e);
    if (options)
        heif_encoding_options_free(options);
    if (handle)
        heif_image_handle_release(handle);
    if (image)
        heif_image_release(image);
    if (encoder)
        heif_encoder_release(encoder);
    heif_context_free(ctx);
    return out;
}

}  // namespace korvane::platform::media
