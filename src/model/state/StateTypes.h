#pragma once
// The small shared types declared with the application state: the top-level
// screen, the side-panel tabs, the chart kind, what a scan is given, and the
// records of one cleaning outcome, one removed item, one fix proposal and
// one item's explanation state.
#include "model/cleanup/CleanupVocabulary.h"
#include "model/cloud/CloudDrive.h"
#include "model/guards/SettingChange.h"
#include "model/scan/ScanTree.h"
#include "model/scan/VolumeInfo.h"
#include "model/state/ChartStyle.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <memory>
#include <optional>

namespace korvane {

struct Explanation;  // the AI's structured answer about one item (AI area)

enum class Phase { Start, Scanning, Results };

// The results side-panel tabs, in enumeration order. The raw value is the
// title and the identity of the tab.
enum class PanelTab { Glance, Cleanup, Shrink, BigOld, Apps, Addons };
QString rawValue(PanelTab tab);
// Exactly one of the six titles (case and spaces as written), else nothing.
std::optional<PanelTab> panelTabFromRaw(const QString& raw);
QList<PanelTab> allPanelTabs();


// The onboarding tour step on the results screen.
enum class TourStep { Map, Overview, Tabs };

// What one scan is given. A plain value without equality.
struct ScanConfig {
    QString path;   // absolute path to scan
    QString title;  // "Home", a folder's name, a volume's name
    std::optional<VolumeInfo> volume;  // a whole volume
    std::optional<CloudDrive> cloud;   // a cloud drive (counted in logical sizes)
};

// The outcome of one cleaning, merging, shrinking or compressing run.
// Identified by `id`; its freed bytes enter the totals once per id.
struct CleanResult {
    QUuid id = QUuid::createUuid();
    int64_t freed = 0;
    std::optional<QString> note;
    std::optional<QString> headline;
    QList<QUrl> trashed;
    QStringList errors;
    bool permanentlyDeleted = false;
    bool changedDisk = false;

    bool operator==(const CleanResult&) const = default;
};

// An item taken out of the tree since launch that can still be put back.
// Holds its tree so `node` and `parent` stay readable.
struct RemovedItem {
    QUuid id = QUuid::createUuid();
    FileNode* node = nullptr;
    FileNode* parent = nullptr;
    TreeHandle tree;
    QString path;
    QByteArray pathBytes;  // the same place's exact bytes (put back goes there); empty: use `path`
    std::optional<QUrl> trashURL;
    CleanAction action = CleanAction::Trash;
    int64_t size = 0;

    bool operator==(const RemovedItem& o) const { return id == o.id; }
};

// A way to keep an explained item from coming back: a folder guard's age in
// days, or a change of another application's setting; either may be absent.
struct FixProposal {
    std::optional<int> days;
    std::optional<SettingChange> setting;
    bool operator==(const FixProposal&) const = default;
};

// One item's AI explanation: loading, loaded with the answer, or failed
// with a sentence.
// A measured Trash: bytes and item count.
struct TrashSize {
    int64_t size = 0;
    int items = 0;
    bool operator==(const TrashSize&) const = default;
};

struct ExplainState {
    enum class Kind { Loading, Loaded, Failed };
    Kind kind = Kind::Loading;
    std::shared_ptr<const Explanation> explanation;  // when loaded
    QString failure;                                 // when failed

    bool operator==(const ExplainState& o) const
    {
        return kind == o.kind && explanation == o.explanation && failure == o.failure;
    }
};

}  // namespace korvane
