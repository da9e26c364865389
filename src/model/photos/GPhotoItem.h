#pragma once
// Records of the online photo library: one listed item (`GPhotoItem`), one
// picture found both on this computer and online (`MacMatch`), and which
// copy of such a pair is to go (`MatchSide`). Values, equal over all fields.
#include <QString>
#include <cstdint>
#include <optional>

namespace korvane {

struct GPhotoItem {
    QString id;                       // the service's id (listing entry element 0)
    QString dedupKey;                 // listing entry element 3
    double taken = 0;                 // seconds since 1970
    QString thumb;                    // base address of the item's previews
    int width = 0;
    int height = 0;
    std::optional<double> duration;   // seconds, videos only
    bool isLivePhoto = false;
    bool isFavorite = false;
    std::optional<QString> fileName;  // from the item details
    std::optional<int64_t> size;      // bytes of the stored file
    std::optional<int64_t> spaceTaken;     // bytes counted against the account's storage
    std::optional<bool> isOriginalQuality;

    // Bytes for notes and footers: space taken, else size, else 0.
    int64_t bytes() const { return spaceTaken.value_or(size.value_or(0)); }

    friend bool operator==(const GPhotoItem&, const GPhotoItem&) = default;
};

enum class MatchSide { Mac, Google };  // raw values "mac", "google"

struct MacMatch {
    QString id;        // full path of the picture on this computer
    int64_t macSize = 0;
    QString googleID;  // the matching online item

    friend bool operator==(const MacMatch&, const MacMatch&) = default;
};

}  // namespace korvane
