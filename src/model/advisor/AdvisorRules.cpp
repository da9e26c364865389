/*
 * Makes the person's keep and clean rules. A keep rule comes straight from an item's path and is
 * saved at once, unless an existing one already covers the item. A sentence goes to the AI through
 * parseRule(), which returns a future with the decoded rule and saves nothing. tooBroad() is a
 * separate check on a pattern that parseRule() does not run itself.
 */
#include "model/advisor/AdvisorRules.h"

#include "ai/AIError.h"
#include "model/advisor/AdvisorPrompts.h"
#include "model/cleanup/UserRuleStore.h"
#include "model/scan/Fmt.h"

namespace korvane::AdvisorRules {

namespace {
// Whether a pattern component names something by itself: at least one
// character outside "*", "?" and bracket sets. An escaped character and an
// unclosed "[" are literal.
bool namesSomething(const QString& component)
{
    const qsizetype n = component.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = component[i];
        if (c == QLatin1Char('*') || c == QLatin1Char('?')) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('[')) {
            qsizetype j = i + 1;
            if (j < n && (component[j] == QLatin1Char('!') || component[j] == QLatin1Char('^')))
                ++j;
            if (j < n && component[j] == QLatin1Char(']'))
                ++j;  // a "]" first in the set is one of its members
            while (j < n && component[j] != QLatin1Char(']'))
                ++j;
            // A closed set such as "[!a]" is skipped like a wildcard, while an unclosed "[ab"
            // falls through and counts as a name.
            if (j < n) {
                i = j + 1;
                continue;
            }
        }
        return true;
    }
    return false;
}
}  // namespace

QString keepSummary(const QString& title)
{
    return QStringLiteral("Keep \u201C") + title + QStringLiteral("\u201D");
}

std::optional<UserRule> keepRuleFor(const std::vector<UserRule>& rules, const QString& path, double mtime,
                                    const QString& title)
{
    for (const UserRule& r : rules) {
        // Only keep rules count here; a clean rule covering the same path doesn't stop a keep rule
        // from being added.
        if (r.kind == UserRule::Kind::Keep && r.covers(path, mtime))
            return std::nullopt;
    }
    return UserRule::keep(path, keepSummary(title));
}

bool keep(std::vector<UserRule>& rules, const QString& path, double mtime, const QString& title)
{
    auto rule = keepRuleFor(rules, path, mtime, title);
    if (!rule)
        return false;
    rules.push_back(std::move(*rule));
    UserRuleStore::save(rules);
    return true;
}

bool tooBroad(const QString& pattern)
{
    const QString home = Fmt::home();
    QString expanded = pattern;
    if (pattern == QLatin1String("~"))
        expanded = home;
    else if (pattern.startsWith(QLatin1String("~/")))
        expanded = home + pattern.mid(1);
    const QString prefix = home + QLatin1Char('/');
    // Home itself fails this test too, as it lacks the trailing slash, and so does a path outside
    // home.
    if (home.isEmpty() || !expanded.startsWith(prefix))
        return true;
    int named = 0;
    for (const QString& part : expanded.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (namesSomething(part))
            ++named;
    }
    return named < 2;
}

QFuture<ParsedRule> parseRule(const QString& sentence, const BackendFactory& makeBackend)
{
    std::unique_ptr<AIBackend> backend;
    try {
        backend = makeBackend();
    } catch (...) {
        // A factory that throws gives a failed future, so callers handle this and a failed request
        // in the same way.
        return QtFuture::makeExceptionalFuture<ParsedRule>(std::current_exception());
    }
    // The backend is destroyed when this function returns, so the future from complete() must not
    // depend on it. If that future fails, the continuation is skipped and the error passes on.
    return backend->complete(Prompts::ruleSystem(), Prompts::rulePrompt(sentence), Prompts::ruleSchema(),
                             QStringLiteral("low"))
        .then(QtFuture::Launch::Sync, [](const QByteArray& bytes) {
            QString why;
            auto parsed = ParsedRule::decode(bytes, &why);
            if (!parsed)
                throw AIError::badOutput(why);
            return *parsed;
        });
}

}  // namespace korvane::AdvisorRules
