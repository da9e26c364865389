#pragma once
// The privileged scan's result file: one compact JSON object
//   {"trees": {path: node}, "errors": {path: message}, "whoami": "uid N"}
// where a node is {"n": name, "s": size, "d": isDirectory, "p": true (package
// only), "x": true (access denied only), "m": mtime, "f": fileCount,
// "c": [children, largest first], "i": "device:inode" (when known)}. The file has no other reader or writer.
//
// A node budget bounds every tree: each node written spends one, and a
// child met with the budget spent is left out, so the largest parts keep
// their detail while every node still carries its full size and count. The
// writer also stops descending past kMaxDepth levels so the reader's JSON
// parser (nesting limit 1024) can always take what was written.
#include "model/scan/ScanTree.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>

class QJsonObject;

namespace korvane {

struct NodeDTO {
    static constexpr int64_t kBudget = 1'000'000;
    static constexpr int kMaxDepth = 300;

    // Appends the node of `node` and, within `budget` (spent in place), of its
    // subtree. False when a value has no JSON form (a non-finite time).
    static bool encode(const FileNode* node, int64_t& budget, QByteArray& out);

    // Rebuilds a new tree in `tree` from a decoded node. Null with a reason
    // in *error when a required key is missing or has the wrong type.
    static FileNode* node(const QJsonObject& object, ScanTree& tree, QString* error);
};

namespace Admin {

struct ScanOutput {
    QMap<QString, QByteArray> trees;  // requested path → encoded node
    QMap<QString, QString> errors;
    QString whoami;

    // The whole file; nothing when a tree could not be encoded.
    std::optional<QByteArray> encode() const;
};

// Limits the reader puts on a result file before trusting it.
constexpr qint64 kMaxResultBytes = 512ll * 1024 * 1024;

struct DecodedScan {
    QMap<QString, FileNode*> trees;
    QMap<QString, QString> errors;
    QString whoami;
};
// Decodes a result file into `tree`. Throws Admin::Failure with a sentence
// when it is not JSON or a required key is missing or mistyped.
DecodedScan decodeScanOutput(const QByteArray& bytes, ScanTree& tree);

}  // namespace Admin

}  // namespace korvane
