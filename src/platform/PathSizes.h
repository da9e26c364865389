#pragma once
// Sizes keyed by paths (their exact bytes), made for tables of millions of
// entries such as a sync journal's placeholders: each path is kept with its
// size and length, one after another in one block, and the table holds only
// their places, so filling it makes no allocation per path, a look-up copies
// nothing and reads the memory of one slot and one record.
// The first size given for a path is the one kept.
//
// Threads: filled on one thread; once filled, looked up from any number.
#include <cstddef>
#include <cstdint>
#include <optional>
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
    size_t size() const { return m_block.records; }
    bool isEmpty() const { return m_block.records == 0; }

    // Every path with its size, in the order they were first inserted.
    template <class Visit>
    void forEach(Visit visit) const
    {
        for (size_t at = 0; at < m_block.used; at = nextRecord(at))
            visit(pathAt(at), sizeAt(at));
    }

    // The same paths with the same sizes, in any order.
    bool operator==(const PathSizes& other) const;

private:
    // A record in the block, at a multiple of 8: the size (8 bytes), the
    // path's length (4 bytes), the path, and padding to the next multiple of 8.
    static constexpr size_t kRecordHead = 12;
    // A place in the table: the record's offset / 8 + 1 (0: free) and the
    // high half of its path's hash, so most misses never read the record.
    struct Slot {
        uint32_t record = 0;
        uint32_t tag = 0;
    };
    static uint64_t hashOf(std::string_view path);
    int64_t sizeAt(size_t at) const;
    uint32_t lengthAt(size_t at) const;
    std::string_view pathAt(size_t at) const { return {m_block.bytes + at + kRecordHead, lengthAt(at)}; }
    size_t nextRecord(size_t at) const { return (at + kRecordHead + lengthAt(at) + 7) & ~size_t(7); }
    static size_t recordAt(const Slot& slot) { return size_t(slot.record - 1) * 8; }
    // The slot that holds `path`, or the free one where it would go.
    size_t slotFor(std::string_view path, uint64_t hash) const;
    void grow(size_t slots);

    // The records, one after another. Grown with realloc: once it is large
    // the C library moves its pages to a larger mapping instead of copying
    // them, so no reservation is needed and none is left over.
    struct Block {
        char* bytes = nullptr;
        size_t used = 0;
        size_t capacity = 0;
        size_t records = 0;
        Block() = default;
        Block(const Block& other);
        Block(Block&& other) noexcept;
        Block& operator=(Block other) noexcept;
        ~Block();
        // Room for `count` more bytes (throws std::bad_alloc, as a string would).
        char* extend(size_t count);
    };
    Block m_block;
    std::vector<Slot> m_slots;  // a power of two in size, at most 3/4 full
};

}  // namespace korvane::platform
