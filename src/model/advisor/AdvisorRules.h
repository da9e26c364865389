#pragma once
// The parts of the person's keep and clean rules that need no application
// state: keeping one item (once, however often it is asked), the reach check
// of a clean rule, and turning a sentence into a rule with the AI.
//
// Wiring: the advisor's state part calls these with its `userRules` and
// then recomputes the Clean Up list; nothing here touches the list.
#include "ai/BackendFactory.h"
#include "model/cleanup/UserRule.h"

#include <QFuture>
#include <QString>
#include <optional>
#include <vector>

namespace korvane::AdvisorRules {

// "Keep “" + title + "”".
QString keepSummary(const QString& title);

// The keep rule for exactly this path, or nothing when a keep rule of
// `rules` already covers it (the path itself or a folder around it).
std::optional<UserRule> keepRuleFor(const std::vector<UserRule>& rules, const QString& path, double mtime,
                                    const QString& title);
// Appends that rule to `rules` and saves the whole list; false (and
// nothing saved) when the item was already kept.
bool keep(std::vector<UserRule>& rules, const QString& path, double mtime, const QString& title);

// Whether a clean rule with this pattern would reach too far: it must name
// at least two components below the home folder that are not made only of
// wildcards ("*", "?", "[…]"). Anything outside the home folder is too
// broad. Keep rules are never tested.
bool tooBroad(const QString& pattern);

// Asks the AI to read the sentence as a rule (effort "low"). The backend is
// made first; when that fails, the future carries its error and nothing is
// sent. A request failure or an answer that is no valid rule fails the
// future too. Call on the main thread; the future finishes there.
QFuture<ParsedRule> parseRule(const QString& sentence, const BackendFactory& makeBackend);

}  // namespace korvane::AdvisorRules
