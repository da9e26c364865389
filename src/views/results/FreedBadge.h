#pragma once
// The green capsule with the space freed so far (and, in orange, a large
// Trash); a click opens the history. Hidden while there is nothing to tell.
// A new total rolls its figure from the old one while the capsule eases to
// its new width.
#include "views/style/Capsule.h"

#include <optional>

class QVariantAnimation;

namespace korvane {
class AppState;
struct TrashSize;

namespace FreedBadgeText {
// A Trash above this many bytes is large (exactly this much is not).
inline constexpr int64_t kLargeTrash = 100000000;
bool visible(int64_t totalFreed, const std::optional<TrashSize>& trash, bool hasHistory);
// The total shown part-way (0…1) through rolling from `from` to `to`.
int64_t rolled(int64_t from, int64_t to, double progress);
// "· <size> in Trash" for a large Trash, else empty.
QString trashText(const std::optional<TrashSize>& trash);
}  // namespace FreedBadgeText

class FreedBadge : public Capsule {
    Q_OBJECT
public:
    explicit FreedBadge(AppState& app, QWidget* parent = nullptr);

    // The total the badge shows now (mid-roll while the total changes).
    int64_t shownTotal() const { return m_shown; }
    bool rolling() const;

private:
    void refresh();
    void showTotal(int64_t total);
    AppState& m_app;
    int64_t m_shown = 0;
    QVariantAnimation* m_roll;
};

}  // namespace korvane
