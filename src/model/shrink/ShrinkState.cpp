/*
 * Loads the stored shrink settings, trims the two lists (media entries and compressible folders)
 * as keep rules or the tree change, and adds up what the lists could save. Once built, the state
 * listens on the shared notifier, so a change to the advisor's rules leads straight to dropKept().
 * Estimates are worked out on each call from the current settings, and the totals and the choice
 * of comparison entry both go through estimate().
 */
#include "model/shrink/ShrinkState.h"

#include "model/advisor/AdvisorState.h"
#include "model/cleanup/UserRule.h"
#include "model/jobs/Job.h"
#include "model/state/FeatureContext.h"
#include "model/state/StateSettings.h"

#include <algorithm>

namespace korvane {

ShrinkState::ShrinkState(FeatureContext& context, AdvisorState& advisor, CloudState& cloud, TrashState& trash)
    : FeatureState(context), m_advisor(advisor), m_cloud(cloud), m_trash(trash)
{
    // Each setting is loaded on its own; one that yields no value keeps the default given at its
    // member, which for shrinkCompare is true.
    if (auto v = StateSettings::loadSetting<bool>(QStringLiteral("shrinkCompare")))
        shrinkCompare.init(*v);
    if (auto v = StateSettings::loadSetting<VideoShrinkSettings>(QStringLiteral("videoShrink")))
        videoShrink.init(*v);
    if (auto v = StateSettings::loadSetting<PhotoShrinkSettings>(QStringLiteral("photoShrink")))
        photoShrink.init(*v);
    if (auto v = StateSettings::loadSetting<AudioShrinkSettings>(QStringLiteral("audioShrink")))
        audioShrink.init(*v);
    // A keep rule made anywhere ("Leave as it is", the rules in the settings)
    // takes its items off the lists at once.
    QObject::connect(notifier(), &StateNotifier::changed, notifier(), [this](const StateValueBase* which) {
        // The signal carries the address of the value that changed, so comparing addresses picks
        // out the rule list and ignores other values.
        if (which == &m_advisor.userRules)
            dropKept();
    });
}

// Tests every entry against the advisor's current rules and splits each list into what stays and
// what goes. The ids that go are also taken out of the selection, so no tick is left for an entry
// that was dropped here.
void ShrinkState::dropKept()
{
    const AdvisorState& rules = m_advisor;
    QSet<QUuid> gone;
    QList<ShrinkEntry> left;
    for (const ShrinkEntry& e : shrinkItems()) {
        if (rules.keepRuleFor(e.node))
            gone.insert(e.id);
        else
            left.append(e);
    }
    // With nothing to drop, neither the list nor the selection is written.
    if (!gone.isEmpty()) {
        shrinkItems.set(left);
        shrinkSelected.set(shrinkSelected() - gone);
    }
    QList<CompressFolder> folders;
    QSet<QUuid> goneFolders;
    for (const CompressFolder& f : compressItems()) {
        if (rules.keepRuleFor(f.node))
            goneFolders.insert(f.id);
        else
            folders.append(f);
    }
    if (!goneFolders.isEmpty()) {
        compressItems.set(folders);
        compressSelected.set(compressSelected() - goneFolders);
    }
}

void ShrinkState::jobStopping(const Job& job)
{
    // compressProgress is null when there is no progress object to cancel. The flag is set on the
    // shared object itself, so whoever holds the same pointer sees it.
    if (job.area.kind == Job::Area::Kind::Compress && compressProgress())
        compressProgress()->setCancelled(true);
}

void ShrinkState::dropCoveredBy(const std::vector<UserRule>& keeps)
{
    // An entry without a node counts as not covered and stays. The path is built once per node and
    // then tried against the rules until one matches.
    auto covered = [&](const FileNode* node) {
        if (!node)
            return false;
        const QString path = node->path();
        return std::any_of(keeps.begin(), keeps.end(), [&](const UserRule& r) { return r.covers(path, node->mtime); });
    };
    // The filtering works on a local copy, which is published only if at least one entry was
    // removed.
    QList<ShrinkEntry> media = shrinkItems();
    if (media.removeIf([&](const ShrinkEntry& e) { return covered(e.node); }) > 0)
        shrinkItems.set(media);
    QList<CompressFolder> folders = compressItems();
    if (folders.removeIf([&](const CompressFolder& c) { return covered(c.node); }) > 0)
        compressItems.set(folders);
}

void ShrinkState::persistShrinkCompare(StateNotifier&, const bool& v)
{
    StateSettings::saveSetting(v, QStringLiteral("shrinkCompare"));
}
void ShrinkState::persistVideoShrink(StateNotifier&, const VideoShrinkSettings& v)
{
    StateSettings::saveSetting(v, QStringLiteral("videoShrink"));
}
void ShrinkState::persistPhotoShrink(StateNotifier&, const PhotoShrinkSettings& v)
{
    StateSettings::saveSetting(v, QStringLiteral("photoShrink"));
}
void ShrinkState::persistAudioShrink(StateNotifier&, const AudioShrinkSettings& v)
{
    StateSettings::saveSetting(v, QStringLiteral("audioShrink"));
}

int64_t ShrinkState::estimate(const ShrinkEntry& entry) const
{
    return entry.info.estimate(videoShrink(), photoShrink(), audioShrink());
}

int64_t ShrinkState::shrinkPotential(ShrinkInfo::Kind kind) const
{
    int64_t sum = 0;
    for (const ShrinkEntry& e : shrinkItems()) {
        // A negative estimate counts as 0, so a file that would grow doesn't eat into the others:
        // estimates of 500 and -200 give 500, not 300.
        if (e.info.kind == kind)
            sum += std::max<int64_t>(0, estimate(e));
    }
    return sum;
}

int64_t ShrinkState::compressPotential() const
{
    int64_t sum = 0;
    // Takes 40 % of each folder, multiplying first to lose less in the division: 1009 bytes give
    // 4036 / 10 = 403. Two such folders add up to 806, though 40 % of their sum would be 807.
    for (const CompressFolder& f : compressItems())
        sum += f.compressible * 4 / 10;  // cut to whole bytes per folder
    return sum;
}

std::optional<ShrinkInfo::Kind> ShrinkState::shrinkCompareKind() const
{
    if (context().panelTab() != PanelTab::Shrink || shrinkTab().part != ShrinkTab::Part::Files)
        return std::nullopt;
    // Audio has no side-by-side comparison.
    if (shrinkTab().kind == ShrinkInfo::Kind::Audio)
        return std::nullopt;
    return shrinkTab().kind;
}

// The previewed entry wins if it is of the shown kind and passes the same filters as the rest;
// otherwise the first that passes is returned. With estimates 0, 300 and 700 for local files, a
// preview of the third returns the third, while a preview of the first falls back to the second.
std::optional<ShrinkEntry> ShrinkState::shrinkCompareEntry() const
{
    const auto kind = shrinkCompareKind();
    if (!kind)
        return std::nullopt;
    std::optional<ShrinkEntry> first;
    for (const ShrinkEntry& entry : shrinkItems()) {
        if (entry.info.kind != *kind)
            continue;
        // An online-only file cannot be estimated but can still be compared.
        if (!entry.info.onlineOnly && estimate(entry) < 1)
            continue;
        if (shrinkPreviewID() && entry.id == *shrinkPreviewID())
            return entry;
        if (!first)
            first = entry;
    }
    return first;
}

void ShrinkState::reset()
{
    // Only results and their ticks are cleared; the person's settings outlive a scan.
    shrinkItems.set({});
    shrinkSelected.set({});
    compressItems.set({});
    compressSelected.set({});
    shrinkDidRun.set(false);
}

void ShrinkState::forget(const Covered& covered)
{
    QList<ShrinkEntry> shrink;
    for (const ShrinkEntry& e : shrinkItems()) {
        if (!covered(e.node))
            shrink.append(e);
    }
    shrinkItems.set(shrink);
}

void ShrinkState::heldNodes(QList<FileNode*>& out) const
{
    for (const ShrinkEntry& e : shrinkItems())
        out.append(e.node);
}

int64_t ShrinkState::potential(PanelTab tab) const
{
    if (tab != PanelTab::Shrink)
        return 0;
    // Sums whole lists, whether or not their entries are ticked.
    return shrinkPotential(ShrinkInfo::Kind::Video) + shrinkPotential(ShrinkInfo::Kind::Photo) +
           shrinkPotential(ShrinkInfo::Kind::Audio) + compressPotential();
}

}  // namespace korvane
