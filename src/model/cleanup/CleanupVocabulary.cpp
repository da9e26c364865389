/*
 * Converts three enums to and from their stored strings by position, so each table must list its
 * strings in the order of the enumerators.
 */
#include "model/cleanup/CleanupVocabulary.h"

#include <array>

namespace korvane {

namespace {
constexpr std::array<const char*, 3> kVerdicts = {"safe", "caution", "keep"};
constexpr std::array<const char*, 12> kActions = {"trash",      "trash_contents", "simulators", "homebrew",
                                                  "npm_cache",  "npx_cache",      "pnpm_prune", "yarn_cache",
                                                  "empty_trash", "admin_trash",   "none",      "flatpak_uninstall"};
// The actions text may name: all but Flatpak's uninstall, which only the
// Apps tab's own request starts.
constexpr size_t kParsedActions = size_t(CleanAction::None) + 1;
constexpr std::array<const char*, 3> kRisks = {"ok", "warn", "danger"};

// Compares case-sensitively, so "keep" at index 2 gives Verdict::Keep while "Keep" gives nothing.
// A count below N hides the tail of the table from parsing.
template <typename E, size_t N>
std::optional<E> fromRaw(const std::array<const char*, N>& table, const QString& raw, size_t count = N)
{
    for (size_t i = 0; i < count && i < N; ++i) {
        if (raw == QLatin1String(table[i]))
            return E(i);
    }
    return std::nullopt;
}
}  // namespace

QString rawValue(Verdict v) { return QLatin1String(kVerdicts[size_t(v)]); }
QString rawValue(CleanAction a) { return QLatin1String(kActions[size_t(a)]); }
QString rawValue(Risk r) { return QLatin1String(kRisks[size_t(r)]); }
std::optional<Verdict> verdictFromRaw(const QString& raw) { return fromRaw<Verdict>(kVerdicts, raw); }
// With 11 parsed entries, "none" at index 10 is the last one accepted; "flatpak_uninstall" at
// index 11 gives nothing, though rawValue still writes it.
std::optional<CleanAction> cleanActionFromRaw(const QString& raw) { return fromRaw<CleanAction>(kActions, raw, kParsedActions); }
std::optional<Risk> riskFromRaw(const QString& raw) { return fromRaw<Risk>(kRisks, raw); }

}  // namespace korvane
