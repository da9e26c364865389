#pragma once
// The composition root's wiring of real services: what the application state
// asks of the other areas (StateServices), filled with the real functions
// where an area exists and an honest empty answer where it is not built yet
// (no candidates from the person's rules, "AI not configured"), and the ties
// between layers that may not know each other. Tests take realServices() and
// replace what they fake.
#include "model/state/StateServices.h"

namespace korvane {

class AppSettings;

StateServices realServices();

// A change of the AI connection or model empties the advisor's answer cache
// (the AI layer does not know the advisor). Made once per settings object.
void connectAnswerCache(AppSettings& settings);

}  // namespace korvane
