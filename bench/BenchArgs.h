#pragma once
// The command line the timing benchmarks share: "--runs N" (at least 1),
// the flags a benchmark names (e.g. "--even"), and an optional folder to
// time against instead of a synthetic tree (the last other word given).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace korvane::bench {

struct BenchArgs {
    int runs = 1;
    const char* path = nullptr;
    std::vector<std::string> flags;  // the named flags that were given

    bool has(const char* flag) const { return std::find(flags.begin(), flags.end(), flag) != flags.end(); }
};

inline BenchArgs parseBenchArgs(int argc, char** argv, int defaultRuns,
                                std::initializer_list<const char*> knownFlags = {})
{
    BenchArgs args;
    args.runs = defaultRuns;
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (!std::strcmp(word, "--runs") && i + 1 < argc)
            args.runs = std::max(1, std::atoi(argv[++i]));
        else if (std::any_of(knownFlags.begin(), knownFlags.end(), [&](const char* f) { return !std::strcmp(word, f); }))
            args.flags.emplace_back(word);
        else
            args.path = word;
    }
    return args;
}

}  // namespace korvane::bench
