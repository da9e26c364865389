// The heavy areas are loaded by name the first time they are used: a module
// that is there gives its entry, and one that is missing (or lacks the
// entry) is a sentence for people, never a crash.
#include "platform/Module.h"

#include <QtGlobal>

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

TEST(Module, WhatAModuleNeedsIsPreparedOnceJustBeforeItsFirstLoad)
{
    // The window registers the web view's graphics set-up this way: nothing
    // is made before the module is asked for, and a second ask (here, a
    // failed load asked again) doesn't make it twice.
    int prepared = 0;
    korvane::platform::beforeModuleLoads("prepared_part", [&prepared] { ++prepared; });
    EXPECT_EQ(prepared, 0);
    for (int ask = 0; ask < 2; ++ask)
        EXPECT_THROW(moduleSymbol("prepared_part", "korvane_prepared_part_entry"), ModuleMissing);
    EXPECT_EQ(prepared, 1);
}

TEST(Module, TheWindowsLibrariesComeFirstOnlyWhenNothingWasPutBeforeThem)
{
    // What the environment preloads (an allocator, a tracer) must reach the
    // window's libraries too, so they are then looked up in the usual order.
    const QByteArray saved = qgetenv("LD_PRELOAD");
    const bool hadPreload = qEnvironmentVariableIsSet("LD_PRELOAD");
    qunsetenv("LD_PRELOAD");
    const bool onThisMachine = korvane::platform::ownLibrariesFirst();  // /etc/ld.so.preload may say no
    const struct {
        const char* preload;
        bool first;
    } cases[] = {
        {"", onThisMachine},
        {"/usr/lib/x86_64-linux-gnu/libSegFault.so", false},
        {"libjemalloc.so.2 libfaketime.so.1", false},
    };
    for (const auto& c : cases) {
        qputenv("LD_PRELOAD", c.preload);
        EXPECT_EQ(korvane::platform::ownLibrariesFirst(), c.first) << c.preload;
    }
    if (hadPreload)
        qputenv("LD_PRELOAD", saved);
    else
        qunsetenv("LD_PRELOAD");
}
