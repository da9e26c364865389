#pragma once
// The JavaScript engine's watchdog. The engine's installed headers offer no
// way to stop a script that runs away, but the library exports its
// watchdog; these are its declarations (the build checks that they link).
// Every `limit` seconds of script time the callback is asked whether to end
// the running call: true ends it with an uncatchable termination, false lets
// it run on for another `limit`.
#include <JavaScriptCore/JavaScript.h>

extern "C" {
typedef bool (*JSShouldTerminateCallback)(JSContextRef ctx, void* context);
JS_EXPORT void JSContextGroupSetExecutionTimeLimit(JSContextGroupRef group, double limit,
                                                   JSShouldTerminateCallback callback, void* context);
JS_EXPORT void JSContextGroupClearExecutionTimeLimit(JSContextGroupRef group);
}
