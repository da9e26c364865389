#pragma once
// The heavy areas of Korvane (media encoding, add-on scripts, the web view,
// the media player) are shared libraries of their own, loaded the first
// time they are used, so the background runs and the window start without
// the engines they link. Each one is `libkorvane_<name>.so`, found beside
// the library that asks for it (the program's run path), and exports one
// C entry, `korvane_<name>_entry`, that returns the module's table.
//
// Threads: any; a module is loaded once and never unloaded.
#include <functional>
#include <stdexcept>
#include <string>

namespace korvane::platform {

// A module or its entry could not be loaded; what() is a sentence for people.
class ModuleMissing : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The address of `symbol` in module `name` (loaded on the first call, with
// every symbol bound at once, so a broken install fails here and not in the
// middle of a job; "core", the window's library, binds as its calls are
// first made). Throws ModuleMissing.
void* moduleSymbol(const char* name, const char* symbol);

// Runs `prepare` once, just before module `name` is first opened, on the
// thread that opens it (what the module's libraries expect to find set up
// when they load, made only when they are used). Register at start, before
// any module loads.
void beforeModuleLoads(const char* name, std::function<void()> prepare);

// The module's table: `korvane_<name>_entry()` called once and kept.
template <class Table>
const Table& moduleTable(const char* name)
{
    using Entry = const Table* (*)();
    static const Table* table = [name] {
        const std::string symbol = std::string("korvane_") + name + "_entry";
        auto entry = reinterpret_cast<Entry>(moduleSymbol(name, symbol.c_str()));
        const Table* t = entry();
        if (!t)
            throw ModuleMissing(std::string("Korvane's ") + name + " part gave no entry.");
        return t;
    }();
    return *table;
}

}  // namespace korvane::platform
