// The heavy areas are loaded by name the first time they are used: a module
// that is there gives its entry, and one that is missing (or lacks the
// entry) is a sentence for people, never a crash.
#include "platform/Module.h"

#include <gtest/gtest.h>

#include <string>

using korvane::platform::ModuleMissing;
using korvane::platform::moduleSymbol;

TEST(Module, FindsTheWindowsEntryInTheCoreLibrary)
{
    // The program loads the window this way; the core library sits beside
    // every program that links it.
    EXPECT_NE(moduleSymbol("core", "korvane_run_window"), nullptr);
}

TEST(Module, AMissingModuleOrEntryIsASentence)
{
    const struct {
        const char* module;
        const char* symbol;
    } cases[] = {
        {"no_such_part", "korvane_no_such_part_entry"},
        {"core", "korvane_no_such_entry"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module);
        try {
            moduleSymbol(c.module, c.symbol);
            FAIL() << "loaded";
        } catch (const ModuleMissing& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(std::string("Korvane's ") + c.module + " part could not be loaded"), std::string::npos)
                << what;
        }
    }
}
