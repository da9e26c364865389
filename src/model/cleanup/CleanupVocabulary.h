#pragma once
// The small value types every cleanup is told in: how safe (Verdict), how an
// item is removed (CleanAction), how risky a permanent delete is (Risk).
// Each keeps its raw string for anything stored or exchanged; decoding an
// unknown string gives nothing.
#include <QString>
#include <optional>

namespace korvane {

enum class Verdict { Safe, Caution, Keep };

enum class CleanAction {
    Trash,
    TrashContents,
    Simulators,
    Homebrew,
    NpmCache,
    NpxCache,
    PnpmPrune,
    YarnCache,
    EmptyTrash,
    AdminTrash,
    None,
    // Flatpak's own uninstall of an app folder. Only the Apps tab asks for it;
    // it is never read from text (answers, add-ons, stored records), so it
    // stays after None, outside the actions offered to the AI.
    FlatpakUninstall,
};

enum class Risk { Ok, Warn, Danger };  // ordered: Ok < Warn < Danger

QString rawValue(Verdict v);
QString rawValue(CleanAction a);
QString rawValue(Risk r);
std::optional<Verdict> verdictFromRaw(const QString& raw);
std::optional<CleanAction> cleanActionFromRaw(const QString& raw);
std::optional<Risk> riskFromRaw(const QString& raw);

inline Risk worse(Risk a, Risk b) { return int(a) >= int(b) ? a : b; }

}  // namespace korvane
