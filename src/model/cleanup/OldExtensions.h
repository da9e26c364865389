#pragma once
// Old copies of code-editor extensions: editors keep the previous copy each
// time an extension updates itself and clear it only after a full restart.
#include "model/cleanup/Suggestion.h"

#include <QHash>
#include <QString>
#include <optional>
#include <vector>

namespace korvane {

class RunningApps;

namespace OldExtensions {

struct Editor {
    QString name;
    QStringList ids;  // the running application's identifiers, lower case
};

// Keyed by the tilde path of the editor's extensions folder.
const QHash<QString, Editor>& editors();

struct Parsed {
    QString id;
    std::vector<int64_t> version;  // exactly three numbers
};
// "ms-python.python-2024.2.1" → ("ms-python.python", 2024 2 1); nothing when
// the name holds no "-N.N.N" or nothing before it.
std::optional<Parsed> parse(const QString& name);

std::vector<Suggestion> suggestions(FileNode* folder, const QString& path, const QString& tildePath,
                                    const RunningApps& running, const TreeHandle& tree = {});

}  // namespace OldExtensions
}  // namespace korvane
