#pragma once
// The second look at items before they are deleted for good: one CleanJob
// per item, the AI's SafetyReport, the JSON Schema it must follow and the
// prompt that lists the items.
#include "model/cleanup/CleanupVocabulary.h"
#include "model/scan/ScanTree.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>
#include <vector>

namespace korvane {

struct CleanJob {
    QUuid id;
    FileNode* node = nullptr;
    TreeHandle tree;  // keeps `node` readable
    CleanAction action = CleanAction::Trash;
    QString title;
    Risk risk = Risk::Ok;
    QStringList warnings;
};

struct SafetyReport {
    struct Item {
        int64_t index = 0;
        Risk risk = Risk::Ok;
        QString warning;
    };
    std::vector<Item> items;

    // Every key required; an unknown risk or a missing key fails the whole answer.
    static std::optional<SafetyReport> decode(const QByteArray& json, QString* error = nullptr);
    QByteArray encode() const;
};

namespace Prompts {
QString safetyPrompt(const std::vector<CleanJob>& jobs, bool pickedByPerson);
const QJsonObject& safetySchema();
}  // namespace Prompts

// A name or path made safe for a prompt: control characters become spaces,
// "<" and ">" become "‹" and "›", and text over 140 characters keeps its
// first 90 and last 40 around "…".
QString promptSafe(const QString& text);

}  // namespace korvane
