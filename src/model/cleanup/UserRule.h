#pragma once
// The person's keep and clean rules. A rule is a path pattern ("~" for the
// home folder) whose components are matched one by one with shell
// wildcards, case-sensitively, an optional minimum age in days and a
// one-sentence summary. A keep rule covers what its pattern names and
// everything inside; a clean rule only items at the pattern's own depth.
// Values: pass them between threads freely.
#include "model/scan/FileNode.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>
#include <vector>

namespace korvane {

struct UserRule {
    enum class Kind { Keep, Clean };

    QUuid id;
    Kind kind = Kind::Keep;
    QString pattern;
    int64_t olderThanDays = 0;  // positive: only items last changed more than this many days ago
    QString summary;

    bool operator==(const UserRule&) const = default;

    bool covers(const QString& path, double mtime) const;
    // The items below `root` the pattern names (never the root or above);
    // reads the tree without locks.
    std::vector<FileNode*> matches(FileNode* root) const;
    // A keep rule naming exactly this path (wildcard characters escaped).
    static UserRule keep(const QString& path, const QString& summary);

    QJsonObject toJson() const;
    // Nothing when a key is missing or of the wrong kind.
    static std::optional<UserRule> fromJson(const QJsonObject& object);
};

QString rawValue(UserRule::Kind kind);
size_t qHash(const UserRule& rule, size_t seed = 0);

// The AI's answer when a rule is made from a sentence.
struct ParsedRule {
    bool understood = false;
    QString problem;
    UserRule::Kind kind = UserRule::Kind::Keep;
    QString pattern;
    int64_t olderThanDays = 0;
    QString summary;

    // Every key required; `error` gets a sentence on failure.
    static std::optional<ParsedRule> decode(const QByteArray& json, QString* error = nullptr);
};

namespace Prompts {
// "Home folder: <home>\nThe user's rule: <sentence>".
QString rulePrompt(const QString& sentence);
const QJsonObject& ruleSchema();
}  // namespace Prompts

}  // namespace korvane
