#pragma once
// Sizes keyed by paths (their exact bytes), made for tables of millions of
// entries such as a sync journal's placeholders: the paths are kept one
// after another in one block and the table holds only their places, so
// filling it makes no allocation per path and a look-up copies nothing.
// The first size given for a path is the one kept.
//
// Threads: filled on one thread; once filled, looked up from any number.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::platform {

class PathSizes {
public:
    // Room for `paths` entries without growing the table.
    void reserve(size_t paths);
    // False when the path is there already (its first size stays), or is
    // longer than the table can hold (4 GB).
    bool insert(std::string_view path, int64_t size);
    std::optional<int64_t> find(std::string_view path) const;
    size_t size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.empty(); }

    // Every path with its size, in the order they were first inserted.
    template <class Visit>
    void forEach(Visit visit) const
    {
        for (const Entry& e : m_entries)
            visit(pathOf(e), e.size);
    }

    // The same paths with the same sizes, in any order.
    bool operator==(const PathSizes& other) const;

private:
    struct Entry {
        size_t offset;
        uint32_t length;
        int64_t size;
    };
    // A place in the table: the entry's index + 1 (0: free) and the high
    // half of its path's hash, so most misses never read the entry.
    struct Slot {
        uint32_t entry = 0;
        uint32_t tag = 0;
    };
    static uint64_t hashOf(std::string_view path);
    std::string_view pathOf(const Entry& e) const { return std::string_view(m_bytes).substr(e.offset, e.length); }
    // The slot that holds `path`, or the free one where it would go.
    size_t slotFor(std::string_view path, uint64_t hash) const;
    void grow(size_t slots);

    std::string m_bytes;
    std::vector<Entry> m_entries;
    std::vector<Slot> m_slots;  // a power of two in size, at most 3/4 full
};

}  // namespace korvane::platform
