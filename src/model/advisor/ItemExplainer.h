#pragma once
// "What is this?" for any item of the scan: asks the AI once per item, keeps
// the answer per item for the rest of the scan and publishes each item's
// progress (loading, loaded, failed) for the explanation panel to draw.
// An item is keyed by its full path, a synthetic slice by "synthetic:" and
// its name. A failed answer is asked again the next time the panel opens;
// a forced request replaces even a loaded answer.
//
// Main thread only. Requests are never cancelled: an answer that arrives
// after the panel closed is there the next time it opens. reset() forgets
// everything, and answers of requests made before it are dropped.
//
// Wiring: the advisor's state part owns one, resets it with the scan's
// results and gives it the one backend factory and the scan's context (the
// cloud drive's paragraph, the Mail and cloud notes of an item).
#include "ai/BackendFactory.h"
#include "model/advisor/Prompts.h"
#include "model/state/StateTypes.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace korvane {

class FileNode;

class ItemExplainer : public QObject {
    Q_OBJECT
public:
    // What surrounds an item's own prompt.
    struct Context {
        std::optional<QString> cloudDrive;  // the scanned cloud drive's paragraph for the AI
        Prompts::ExplainNotes notes;        // Mail account and cloud provider notes of the item
    };
    using ContextSource = std::function<Context(const FileNode*)>;

    explicit ItemExplainer(BackendFactory makeBackend, ContextSource context = {}, QObject* parent = nullptr);

    static QString key(const FileNode* node);
    // The cloud drive's paragraph and a blank line when there is one, then the item's prompt.
    static QString prompt(const FileNode* node, const Context& context);

    // Starts a request unless one is under way or answered (or `force`).
    // Without an AI connection the item fails at once and nothing is sent.
    void explain(const FileNode* node, bool force);
    std::optional<ExplainState> explanation(const FileNode* node) const;
    const QHash<QString, ExplainState>& explanations() const { return m_states; }
    void reset();

Q_SIGNALS:
    // Some item's state changed.
    void changed();

private:
    void store(const QString& key, ExplainState state);

    BackendFactory m_makeBackend;
    ContextSource m_context;
    QHash<QString, ExplainState> m_states;
    quint64 m_generation = 0;
};

}  // namespace korvane
