/*
 * Keeps one state per item key and moves it from Loading to Loaded or Failed as the AI answers.
 * explain() stores Loading, sends the prompt and leaves two callbacks behind that store the
 * outcome; each store emits changed(). A generation counter ties a callback to the scan it was
 * asked in, so answers from before a reset() are dropped.
 */
#include "model/advisor/ItemExplainer.h"

#include "model/advisor/AdvisorPrompts.h"
#include "ai/AnswerWatch.h"
#include "model/advisor/Explanation.h"
#include "model/scan/FileNode.h"

namespace korvane {

namespace {
ExplainState failedState(const QString& sentence)
{
    return {ExplainState::Kind::Failed, nullptr, sentence};
}
}  // namespace

ItemExplainer::ItemExplainer(BackendFactory makeBackend, ContextSource context, QObject* parent)
    : QObject(parent), m_makeBackend(std::move(makeBackend)), m_context(std::move(context))
{
}

QString ItemExplainer::key(const FileNode* node)
{
    // The prefix keeps a synthetic slice's name from colliding with a real item's full path.
    return node->isSynthetic() ? QStringLiteral("synthetic:") + node->name() : node->path();
}

QString ItemExplainer::prompt(const FileNode* node, const Context& context)
{
    const QString item = Prompts::explainPrompt(node, context.notes);
    return context.cloudDrive ? *context.cloudDrive + QStringLiteral("\n\n") + item : item;
}

void ItemExplainer::explain(const FileNode* node, bool force)
{
    const QString k = key(node);
    if (!force) {
        // Loading and Loaded both stop a second request; only a failed or unknown item is asked
        // again.
        const auto it = m_states.constFind(k);
        if (it != m_states.constEnd() && it->kind != ExplainState::Kind::Failed)
            return;
    }
    std::unique_ptr<AIBackend> backend;
    try {
        backend = m_makeBackend();
    } catch (...) {
        // A factory that throws becomes a Failed state under the item's key, so the panel shows
        // the reason and the next explain() tries again.
        store(k, failedState(describeAIFailure(std::current_exception())));
        return;
    }
    // Stored before the request goes out, so another explain() for the same item returns early and
    // the answer's state comes after this one.
    store(k, {ExplainState::Kind::Loading, nullptr, QString()});
    const QString text = prompt(node, m_context ? m_context(node) : Context{});
    // The callbacks keep copies of the key and generation, not the node, so they never touch the
    // node however late the answer comes.
    const quint64 generation = m_generation;
    watchAnswer(
        this,
        backend->complete(Prompts::explainSystem(), text, Prompts::explainSchema(), QStringLiteral("low")),
        [this, k, generation](const QByteArray& bytes) {
            if (generation != m_generation)
                return;
            QString why;
            // An answer that arrives but does not decode counts as failed, with the decoder's
            // message as the reason.
            if (auto e = Explanation::decode(bytes, &why))
                store(k, {ExplainState::Kind::Loaded, std::make_shared<const Explanation>(std::move(*e)), QString()});
            else
                store(k, failedState(AIError::badOutput(why).description()));
        },
        [this, k, generation](const QString& sentence) {
            if (generation == m_generation)
                store(k, failedState(sentence));
        });
}

std::optional<ExplainState> ItemExplainer::explanation(const FileNode* node) const
{
    const auto it = m_states.constFind(key(node));
    if (it == m_states.constEnd())
        return std::nullopt;
    return *it;
}

void ItemExplainer::reset()
{
    // Raised even when there are no states to clear. Clearing alone would not do: a late callback
    // would insert its old answer into the new scan's map.
    ++m_generation;
    if (m_states.isEmpty())
        return;
    m_states.clear();
    Q_EMIT changed();
}

void ItemExplainer::store(const QString& key, ExplainState state)
{
    // The map is updated before the signal, so a listener calling explanation() from it reads the
    // new state.
    m_states.insert(key, std::move(state));
    Q_EMIT changed();
}

}  // namespace korvane
