/*
 * Finds superseded copies of code-editor extensions in one known extensions folder and turns each
 * into a Trash suggestion. suggestions() looks the folder up in editors(), reads the editor's own
 * extensions.json for copies it still lists, groups the child folders by the id parse() takes from
 * their names, and proposes the copies below the highest version of each group. Running
 * applications change the verdict and the wording, not which copies are proposed. Names and sizes
 * come from the scan tree; only the JSON list is read from disk.
 */
#include "model/cleanup/OldExtensions.h"

#include "model/cleanup/CandidateFinder.h"
#include "model/cleanup/RunningApps.h"

#include "platform/CheckedRead.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <map>

namespace korvane::OldExtensions {

const QHash<QString, Editor>& editors()
{
    // The first identifier of each editor is its application identifier on
    // macOS; the others are its desktop entry names here.
    static const QHash<QString, Editor> table = {
        {QStringLiteral("~/.vscode/extensions"),
         {QStringLiteral("VS Code"), {QStringLiteral("com.microsoft.vscode"), QStringLiteral("code")}}},
        {QStringLiteral("~/.vscode-insiders/extensions"),
         {QStringLiteral("VS Code Insiders"),
          {QStringLiteral("com.microsoft.vscodeinsiders"), QStringLiteral("code-insiders")}}},
        {QStringLiteral("~/.cursor/extensions"),
         {QStringLiteral("Cursor"), {QStringLiteral("com.todesktop.230313mzl4w4u92"), QStringLiteral("cursor")}}},
        {QStringLiteral("~/.windsurf/extensions"),
         {QStringLiteral("Windsurf"), {QStringLiteral("com.exafunction.windsurf"), QStringLiteral("windsurf")}}},
        {QStringLiteral("~/.vscode-oss/extensions"),
         {QStringLiteral("VSCodium"), {QStringLiteral("com.vscodium"), QStringLiteral("codium")}}},
    };
    return table;
}

// Splits at the last "-N.N.N" in the name, so an earlier version-like piece stays in the id. Text
// after the version is dropped: "a.b-1.2.3-linux-x64" gives "a.b" and 1 2 3.
std::optional<Parsed> parse(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("-\\d+\\.\\d+\\.\\d+"));
    QRegularExpressionMatch last;
    auto it = re.globalMatch(name);
    while (it.hasNext())
        last = it.next();
    if (!last.hasMatch())
        return std::nullopt;
    Parsed out;
    // mid(1) drops the leading hyphen. A number too large for 64 bits fails to convert and is left
    // out, so the count check below rejects the name.
    for (const QString& piece : last.captured(0).mid(1).split(QLatin1Char('.'))) {
        bool ok = false;
        const qlonglong v = piece.toLongLong(&ok);
        if (ok)
            out.version.push_back(v);
    }
    // Lower case, so copies whose folder names differ only in case land in the same group.
    out.id = name.left(last.capturedStart(0)).toLower();
    if (out.version.size() != 3 || out.id.isEmpty())
        return std::nullopt;
    return out;
}

std::vector<Suggestion> suggestions(FileNode* folder, const QString& path, const QString& tildePath,
                                    const RunningApps& running, const TreeHandle& tree)
{
    std::vector<Suggestion> out;
    const auto editor = editors().constFind(tildePath);
    if (editor == editors().cend() || !folder)
        return out;

    // Copies the editor lists as in use.
    QSet<QString> inUse;
    // If the read fails, inUse stays empty and the version order alone decides.
    const platform::CheckedRead list = platform::readCheckedFile(path + QStringLiteral("/extensions.json"), 16 * 1024 * 1024);
    if (list.ok()) {
        const QJsonDocument doc = QJsonDocument::fromJson(list.data);
        // The list counts as a whole or not at all: one entry that isn't an object leaves inUse
        // empty. An object without a text relativeLocation is merely passed over.
        bool allObjects = doc.isArray();
        QSet<QString> found;
        for (const QJsonValue& v : doc.array()) {
            if (!v.isObject()) {
                allObjects = false;
                break;
            }
            const QJsonValue loc = v.toObject().value(QStringLiteral("relativeLocation"));
            if (loc.isString())
                found.insert(loc.toString());
        }
        if (allObjects)
            inUse = found;
    }

    // Ordered by id, so the suggestions come out in the same order on every run over the same
    // tree.
    std::map<QString, std::vector<std::pair<std::vector<int64_t>, FileNode*>>> groups;
    for (FileNode* child : folder->children()) {
        if (!child->isDirectory() || child->isSynthetic())
            continue;
        if (auto p = parse(child->name()))
            groups[p->id].push_back({p->version, child});
    }

    bool open = false;
    for (const RunningApps::App& app : running.apps()) {
        if (editor->ids.contains(app.id))
            open = true;
    }
    const auto joined = [](const std::vector<int64_t>& v) {
        QStringList parts;
        for (int64_t n : v)
            parts.append(QString::number(n));
        return parts.join(QLatin1Char('.'));
    };

    for (auto& [id, copies] : groups) {
        if (copies.size() < 2)
            continue;
        // Versions compare number by number, so 1.10.0 sorts after 1.9.0, which a text sort would
        // reverse. Equal versions keep their order in the tree.
        std::stable_sort(copies.begin(), copies.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        // The part after the last dot: "ms-python.python" shows as "python"; an id without a dot
        // shows whole.
        const QString display = id.section(QLatin1Char('.'), -1);
        const QString newest = joined(copies.back().first);
        // Stops one short of the end: the last copy has the highest version and must stay.
        for (size_t i = 0; i + 1 < copies.size(); ++i) {
            FileNode* node = copies[i].second;
            const QString folderName = node->name();
            // The editor's list is compared with the full folder name as it stands on disk, not
            // with the lowered id. Copies under 1 MB aren't worth a row.
            if (inUse.contains(folderName) || node->size < 1000000)
                continue;
            Suggestion s;
            s.id = QUuid::createUuid();
            s.node = node;
            s.tree = tree;
            s.verdict = open ? Verdict::Caution : Verdict::Safe;
            s.title = QStringLiteral("Old “") + display + QStringLiteral("” extension (") + joined(copies[i].first)
                + QStringLiteral(")");
            s.reason = QStringLiteral("An old copy of the “") + display + QStringLiteral("” extension; ") + newest
                + QStringLiteral(" is the one in use. ") + editor->name
                + QStringLiteral(" keeps the previous copy every time an extension updates itself and only clears it "
                                 "when it's fully quit and reopened. To stop them piling up, quit ")
                + editor->name + QStringLiteral(" (Ctrl+Q) now and then instead of leaving it open for weeks.");
            if (open)
                s.reason += QStringLiteral(" Quit ") + editor->name + QStringLiteral(" first, it's open right now.");
            s.action = CleanAction::Trash;
            s.expertCommand = QStringLiteral("rm -rf ") + CandidateFinder::shellQuoted(path + QLatin1Char('/') + folderName);
            s.source = Suggestion::Source::Rule;
            out.push_back(std::move(s));
        }
    }
    return out;
}

}  // namespace korvane::OldExtensions
