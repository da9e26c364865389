#pragma once
// The user text of the at-a-glance overview request: the scan, its category
// totals, the biggest folders numbered as the AI's tips refer to them (with
// what is inside, installed apps, mail accounts, what Clean Up already
// offers, mail and cloud notes), then what the other tabs found. Every name
// from the disk stays inside <scan_data> and passes Prompts::clean.
//
// Threads: main thread (it reads the tree and the state's lists); the
// insights area's state part fills the input from the application state.
#include "model/cleanup/Suggestion.h"
#include "model/guards/SizeSnapshot.h"
#include "model/insights/Insights.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace korvane {

struct InsightsPromptInput {
    struct Volume {
        QString name;
        int64_t total = 0;
        int64_t importantAvailable = 0;
    };
    std::optional<QString> cloudDriveContext;  // the scanned cloud drive's paragraph
    std::optional<Volume> scannedVolume;
    const FileNode* root = nullptr;
    QList<Suggestion> suggestions;                                // the Clean Up list as shown
    std::function<CleanAction(const Suggestion&)> effectiveAction;  // the cleaner's own
    bool dupDidRun = false;
    int dupGroups = 0;
    int64_t dupReclaimable = 0;
    QList<Growth> growth;
    QList<BigItem> bigItems;
    // The Clean Up suggestions inside a folder, and the one that covers it.
    std::function<QList<Suggestion>(const FileNode*)> cleanUpItems;
    std::function<std::optional<Suggestion>(const FileNode*)> cleanUpItem;
    // Mail account knowledge (nothing given: no mail notes).
    std::function<std::optional<QString>(const QString& path)> mailKindName;
    std::function<QList<FileNode*>(const FileNode*)> mailAccountFolders;
    std::function<bool(const QString& path)> mailIsAccountFolder;
    std::function<bool(const QString& path)> mailIsLeftover;
    std::function<std::optional<QString>(const QString& path)> mailContext;
    // A cloud provider's own sync data (nothing given: no note).
    std::function<std::optional<QString>(const QString& path)> cloudContext;
};

QString insightsPrompt(const Insights& insights, const InsightsPromptInput& in);

}  // namespace korvane
