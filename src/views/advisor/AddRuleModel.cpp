/*
 * Turns a typed sentence into a rule that can be saved, with an asynchronous parse in between.
 * make() starts the parse and its outcome lands in m_parsed or m_error; problem() judges the
 * reading, canSave() builds on that, and the primary button and rule() build on canSave(). The
 * static helpers word the preview from a reading and, for matches, a scan tree. Changes are
 * announced by one signal, after which a view reads everything again.
 */
#include "views/advisor/AddRuleModel.h"

#include "ai/AIError.h"
#include "model/advisor/AdvisorRules.h"
#include "model/scan/FileNode.h"
#include "model/scan/Fmt.h"
#include "model/state/FutureWatch.h"

#include <QPointer>

namespace korvane {

const QStringList& AddRuleModel::examples()
{
    static const QStringList list{
        QStringLiteral("Always clean video exports in Videos older than 30 days"),
        QStringLiteral("Never suggest anything in my Steam folder"),
        QStringLiteral("Clean node_modules in ~/Projects folders"),
    };
    return list;
}

AddRuleModel::AddRuleModel(Parse parse, QObject* parent) : QObject(parent), m_parse(std::move(parse)) {}

void AddRuleModel::setText(const QString& text)
{
    // Setting the same text again must not throw away a reading that still belongs to it.
    if (text == m_text)
        return;
    m_text = text;
    ++m_textVersion;
    m_parsed.reset();
    Q_EMIT changed();
}

// Unlike setText() there is no check for equal text, so picking the same example twice also drops
// the reading.
void AddRuleModel::pickExample(const QString& example)
{
    m_text = example;
    ++m_textVersion;
    m_parsed.reset();
    Q_EMIT changed();
}

void AddRuleModel::make()
{
    const QString sentence = m_text.trimmed();
    if (sentence.isEmpty() || m_working)
        return;
    // Set before parsing starts, so a second call returns early; the signal lets the view show the
    // request at once.
    m_working = true;
    m_error.reset();
    Q_EMIT changed();
    QPointer<AddRuleModel> self(this);
    // Success and failure both end here. The guarded pointer turns a late call into nothing once
    // the model is deleted.
    auto done = [self](std::optional<ParsedRule> parsed, std::optional<QString> error) {
        if (!self)
            return;
        if (parsed)
            self->m_parsed = std::move(parsed);
        if (error)
            self->m_error = std::move(error);  // the previous reading stays
        self->m_working = false;
        Q_EMIT self->changed();
    };
    QFuture<ParsedRule> future;
    // The parser can fail by throwing before it returns a future, or later through the future;
    // both are turned into the same kind of error text.
    try {
        future = m_parse(sentence);
    } catch (...) {
        done(std::nullopt, describeAIFailure(std::current_exception()));
        return;
    }
    // A watcher rather than future.then(this, ...): the sheet may close
    // before the answer comes.
    whenSettled(this, future, [done](QFuture<ParsedRule> settled) {
        try {
            settled.waitForFinished();  // rethrows the failure it carries
        } catch (...) {
            done(std::nullopt, describeAIFailure(std::current_exception()));
            return;
        }
        if (settled.resultCount() > 0)
            done(settled.result(), std::nullopt);
    });
}

// No reading also means no problem, so callers must check m_parsed as well, as canSave() does.
// Only clean rules are tested for breadth; a keep rule may cover a large area.
std::optional<QString> AddRuleModel::problem() const
{
    if (!m_parsed)
        return std::nullopt;
    if (!m_parsed->understood)
        return m_parsed->problem;
    if (m_parsed->kind == UserRule::Kind::Clean && AdvisorRules::tooBroad(m_parsed->pattern))
        return QStringLiteral("That would cover too much. Please name a more specific folder.");
    return std::nullopt;
}

bool AddRuleModel::canSave() const
{
    return m_parsed && !problem();
}

// A reading that can be saved takes precedence, even over a request under way.
QString AddRuleModel::primaryText() const
{
    if (canSave())
        return QStringLiteral("Save rule");
    return m_working ? QStringLiteral("Thinking\u2026") : QStringLiteral("Make rule");
}

bool AddRuleModel::primaryEnabled() const
{
    if (canSave())
        return true;
    // The same conditions under which make() would go ahead.
    return !m_working && !m_text.trimmed().isEmpty();
}

std::optional<UserRule> AddRuleModel::rule() const
{
    if (!canSave())
        return std::nullopt;
    UserRule r;
    // Each call makes a new id, so two calls give two different rules; call it once per save.
    r.id = QUuid::createUuid();
    r.kind = m_parsed->kind;
    r.pattern = m_parsed->pattern;
    r.olderThanDays = std::max<int64_t>(0, m_parsed->olderThanDays);
    r.summary = m_parsed->summary;
    return r;
}

QString AddRuleModel::appliesTo(const ParsedRule& parsed)
{
    QString line = QStringLiteral("Applies to: ") + parsed.pattern;
    // An age of 0 or less means no age limit is shown, while 30 adds "(older than 30 days)".
    if (parsed.olderThanDays >= 1)
        line += QStringLiteral(" (older than ") + QString::number(parsed.olderThanDays) + QStringLiteral(" days)");
    return line;
}

// Builds a temporary rule from the reading and runs it over the tree, so the preview counts real
// matches. With 3 matches, 1 of them marked to keep, the line says 3 items and "except 1 marked to
// keep".
std::optional<QString> AddRuleModel::matchesLine(const ParsedRule& parsed, FileNode* root,
                                                 const QHash<FileNode*, Verdict>& flagged)
{
    if (parsed.kind != UserRule::Kind::Clean || !root)
        return std::nullopt;
    UserRule r;
    r.id = QUuid::createUuid();
    r.kind = UserRule::Kind::Clean;
    r.pattern = parsed.pattern;
    r.olderThanDays = std::max<int64_t>(0, parsed.olderThanDays);
    r.summary = parsed.summary;
    const std::vector<FileNode*> found = r.matches(root);
    if (found.empty())
        return QStringLiteral("Nothing in this scan matches yet.");
    int64_t total = 0;
    qsizetype keeps = 0;
    for (FileNode* n : found) {
        total += n->size;
        const auto mark = flagged.constFind(n);
        // An item without a mark counts as not kept. The end check comes first because the end
        // iterator has no value to read.
        keeps += mark != flagged.constEnd() && mark.value() == Verdict::Keep ? 1 : 0;
    }
    const qsizetype count = qsizetype(found.size());
    const QString head = QStringLiteral("Matches ") + QString::number(count) + QStringLiteral(" item") +
                         (count == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" (") + Fmt::bytes(total) +
                         QStringLiteral(") in this scan.");
    // At least one item was found, so "none kept" and "all kept" can't both hold, and what falls
    // through is a true mix.
    if (keeps == 0)
        return head + QStringLiteral(" They'll be ticked in Clean Up.");
    if (keeps == count)
        return head + (count == 1 ? QStringLiteral(" It's marked to keep, so it won't be ticked in Clean Up.")
                                  : QStringLiteral(" They're marked to keep, so they won't be ticked in Clean Up."));
    return head + QStringLiteral(" They'll be ticked in Clean Up, except ") + QString::number(keeps)
           + QStringLiteral(" marked to keep.");
}

}  // namespace korvane
