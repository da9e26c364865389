/*
 * Decodes an in-memory HEIC file to a QImage through libheif: a context over the bytes, the
 * primary image's handle, then interleaved RGBA pixels. Each libheif object goes into a unique_ptr
 * once its call succeeds, so an early return releases what was acquired so far in reverse order.
 * Failures come back as a null QImage, with no reason given.
 */
#include "platform/media/MediaEngines.h"

#include <libheif/heif.h>
#include <memory>

namespace korvane::platform::media {

QImage decodeHeic(const QByteArray& data)
{
    std::unique_ptr<heif_context, decltype(&heif_context_free)> ctx(heif_context_alloc(), &heif_context_free);
    if (!ctx)
        return {};
    // The context refers to the caller's bytes instead of copying them, so data has to stay
    // unchanged until ctx is gone.
    if (heif_context_read_from_memory_without_copy(ctx.get(), data.constData(), size_t(data.size()), nullptr).code !=
        heif_error_Ok)
        return {};
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(ctx.get(), &rawHandle).code != heif_error_Ok)
        return {};
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(rawHandle,
                                                                                    &heif_image_handle_release);
    heif_image* rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code !=
        heif_error_Ok)
        return {};
    std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, &heif_image_release);
    int stride = 0;
    const uint8_t* pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int h = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!pixels || w <= 0 || h <= 0)
        return {};
    // This QImage merely borrows libheif's buffer, which is released on return; copy() gives the
    // result its own pixels.
    return QImage(pixels, w, h, stride, QImage::Format_RGBA8888).copy();
}

}  // namespace korvane::platform::media
