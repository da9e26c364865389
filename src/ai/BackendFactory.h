#pragma once
// How a feature gets its AI backend: made anew at the moment of each
// request (the person may change the connection at any time). The factory
// throws AIError::notConfigured with the sentence that says what to set;
// it never gives a null backend.
#include "ai/AIBackend.h"

#include <functional>
#include <memory>

namespace korvane {

using BackendFactory = std::function<std::unique_ptr<AIBackend>()>;

}  // namespace korvane
