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

// When a module's calls into other libraries are bound.
enum class ModuleBinding {
    // All when it loads, so a broken install fails at the first use and not
    // in the middle of a job.
    AtLoad,
    // Each as it is first made: for the library the window starts from,
    // where a broken install shows at once anyway and binding everything
    // (the GUI libraries' calls too) delayed the first paint by ~4 ms.
    // Its calls are also looked up in its own libraries first (see
    // ownLibrariesFirst()).
    AsCalled,
};

// Whether a library loaded with ModuleBinding::AsCalled looks its calls up
// in itself and the libraries it brings first, before the program's own
// (RTLD_DEEPBIND). That library brings the GUI libraries with it, and their
// tens of thousands of lookups otherwise walk every library of the program
// first: about 2 ms of the window's start. Not when a library was put in
// front of everyone on purpose (LD_PRELOAD, /etc/ld.so.preload, or an
// allocator or checker linked into the program): what it replaces must stay
// replaced for the window's libraries too.
bool ownLibrariesFirst();

// The address of `symbol` in module `name`, loaded on the first call with
// `binding` (a later call finds it loaded). Throws ModuleMissing.
void* moduleSymbol(const char* name, const char* symbol, ModuleBinding binding = ModuleBinding::AtLoad);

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

// The module's table, or null when it can't be loaded; `missing`, when
// given, then receives the sentence why. The outcome is settled on the
// first call and kept: a missing module is not looked for again (each look
// is a failed dlopen and a throw), and every caller gets the same answer.
template <class Table>
const Table* moduleTableIfLoads(const char* name, std::string* missing = nullptr)
{
    struct Outcome {
        const Table* table = nullptr;
        std::string missing;
    };
    static const Outcome outcome = [name] {
        Outcome o;
        try {
            o.table = &moduleTable<Table>(name);
        } catch (const ModuleMissing& e) {
            o.missing = e.what();
        }
        return o;
    }();
    if (!outcome.table && missing)
        *missing = outcome.missing;
    return outcome.table;
}

}  // namespace korvane::platform
