#pragma once
// After a scan, walks the large branches of the tree and sorts what it meets
// into ready suggestions (catalogue places, forgotten node_modules folders,
// old editor-extension copies) and candidates only the AI advisor can judge
// (telling names, big files, big folders whose space is spread out).
// Synchronous (the root's big children are walked side by side on the
// thread pool), no state between calls; reads the tree without locks, so
// the tree must not change while it runs.
#include "model/cleanup/Suggestion.h"

#include <QString>
#include <vector>

namespace korvane {

struct KnownRule;
class RunningApps;

struct Candidate {
    FileNode* node = nullptr;
    QString path;                      // absolute, built during the walk
    const KnownRule* rule = nullptr;   // the matching catalogue row, if any
};

namespace CandidateFinder {

struct Result {
    std::vector<Candidate> candidates;
    std::vector<Suggestion> rules;
};

Result find(FileNode* root, const RunningApps& running, const TreeHandle& tree = {});

// "'" + path with every "'" written as "'\''" + "'".
QString shellQuoted(const QString& path);

}  // namespace CandidateFinder

namespace NodeModules {
// The ready suggestion for a node_modules folder, or nothing without a project.
std::optional<Suggestion> suggestion(const Candidate& candidate, const TreeHandle& tree = {});
// When the project was last worked on (seconds since 1970).
double lastWorked(const FileNode* project);
// "45 days ago", "13 months ago", "2 years ago".
QString ageText(int64_t days);
}  // namespace NodeModules

}  // namespace korvane
