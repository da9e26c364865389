// The one cached sunburst layout of the focus folder, which the sunburst
// draws and the file list's colour marks read, so chart and list agree.
#include "model/addons/AddonHost.h"
#include "model/charts/SunburstLayout.h"
#include "model/charts/TreemapLayout.h"
#include "model/state/AppState.h"

namespace korvane {

namespace {
constexpr int kLayoutDepth = 6;
constexpr uint64_t kVersionFactor = 100003;
}  // namespace

std::shared_ptr<const SunburstLayout> AppState::layout(FileNode* layoutFocus)
{
    // Wrapping arithmetic: the combined figure only has to differ when
    // either part changes.
    const uint64_t colorVersion = uint64_t(int64_t(m_addons->colorVersion()));
    const int64_t version = int64_t(uint64_t(int64_t(treeVersion())) * kVersionFactor + colorVersion);
    if (m_layoutCache && m_layoutCache->focus == layoutFocus && m_layoutCache->version == version)
        return m_layoutCache->layout;

    SunburstLayout fresh = SunburstLayout::build(m_tree, layoutFocus, kLayoutDepth);
    m_addons->requestColors(fresh, layoutFocus, treeVersion());
    auto made = std::make_shared<const SunburstLayout>(fresh.recolored(m_addons->colorOverrides()));
    m_layoutCache = LayoutCacheEntry{layoutFocus, version, made};
    return made;
}

QColor AppState::standardGray()
{
    return QColor::fromRgbF(0.5f, 0.5f, 0.5f, 1.0f);
}

QColor AppState::noSegmentColor()
{
    return QColor::fromRgbF(0.6f, 0.6f, 0.6f, 1.0f);
}

QColor AppState::color(const FileNode* node)
{
    FileNode* f = focus();
    if (!f)
        return standardGray();
    const auto l = layout(f);
    const auto it = l->colors.constFind(node);
    return it != l->colors.constEnd() ? it.value() : noSegmentColor();
}

void AppState::clearResultsCaches()
{
    m_layoutCache.reset();
    TreemapLayout::clearCache();
}

}  // namespace korvane
