#pragma once
// The green capsule with the space freed so far (and, in orange, a large
// Trash); a click opens the history. Hidden while there is nothing to tell.
#include "views/style/Capsule.h"

#include <optional>

namespace korvane {
class AppState;
struct TrashSize;

namespace FreedBadgeText {
// A Trash above this many bytes is large (exactly this much is not).
inline constexpr int64_t kLargeTrash = 100000000;
bool visible(int64_t totalFreed, const std::optional<TrashSize>& trash, bool hasHistory);
// "· <size> in Trash" for a large Trash, else empty.
QString trashText(const std::optional<TrashSize>& trash);
}  // namespace FreedBadgeText

class FreedBadge : public Capsule {
    Q_OBJECT
public:
    explicit FreedBadge(AppState& app, QWidget* parent = nullptr);

private:
    void refresh();
    AppState& m_app;
};

}  // namespace korvane
