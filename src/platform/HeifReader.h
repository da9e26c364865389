#pragma once
// Decodes the primary picture of a HEIC/HEIF file held in memory (libheif,
// its orientation applied), for showing it; Qt has no reader for it here.
// Thread: any; blocking.
#include <QByteArray>
#include <QImage>

namespace korvane::platform {

// A null image when the bytes are not a picture libheif can decode. In the
// media module: throws ModuleMissing when it can't be loaded.
QImage decodeHeic(const QByteArray& data);

}  // namespace korvane::platform
