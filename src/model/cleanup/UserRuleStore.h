#pragma once
// The person's rules in the user defaults, as one JSON array under
// "userRules". Unreadable stored rules read as no rules (and stay stored as
// they were); a failed save leaves the old data. Safe from any thread.
#include "model/cleanup/UserRule.h"

#include <vector>

namespace korvane::UserRuleStore {

std::vector<UserRule> load();
void save(const std::vector<UserRule>& rules);

}  // namespace korvane::UserRuleStore
