/*
 * Stores records in an append-only block and finds them through an open-addressed hash table with
 * linear probing. insert() grows the table if needed, probes for the path, appends the record and
 * only then fills the slot; find() follows the same probe. Records are never removed one by one,
 * so a probe may stop at the first free slot.
 */
#include "platform/PathSizes.h"

#include <QHashFunctions>

#include <algorithm>
#include <bit>
#include <cstring>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>
#include <utility>

namespace korvane::platform {

namespace {
constexpr size_t kSmallestTable = 16;

// Slots for `entries` at most 3/4 full.
size_t slotsFor(size_t entries)
{
    // 11 entries need 11 + 3 + 1 = 15, so 16 slots; 12 need 17, so 32. A free slot therefore
    // remains, and slotFor relies on one to end its loop.
    return std::bit_ceil(std::max(kSmallestTable, entries + entries / 3 + 1));
}
}  // namespace

// Seeded anew in every process: the paths come from other people's file
// names, and names chosen to share a hash would make every look-up walk them.
uint64_t PathSizes::hashOf(std::string_view path)
{
    return qHashBits(path.data(), path.size(), QHashSeed::globalSeed());
}

PathSizes::Block::Block(const Block& other)
{
    // Copies the used bytes, not the spare capacity. An empty block has a null pointer, which
    // memcpy must not be given.
    if (other.used > 0)
        std::memcpy(extend(other.used), other.bytes, other.used);
    records = other.records;
}

PathSizes::Block::Block(Block&& other) noexcept
    : bytes(std::exchange(other.bytes, nullptr)),
      used(std::exchange(other.used, 0)),
      capacity(std::exchange(other.capacity, 0)),
      records(std::exchange(other.records, 0))
{
}

PathSizes::Block& PathSizes::Block::operator=(Block other) noexcept
{
    // The parameter is already a copy or a moved-in block, so after the swaps its destructor frees
    // the old bytes. Self-assignment works as well.
    std::swap(bytes, other.bytes);
    std::swap(used, other.used);
    std::swap(capacity, other.capacity);
    std::swap(records, other.records);
    return *this;
}

PathSizes::Block::~Block()
{
    std::free(bytes);
}

char* PathSizes::Block::extend(size_t count)
{
    // Doubling keeps the number of reallocations low. Growth may move the block, so pointers and
    // views into it from before this call no longer hold.
    if (count > capacity - used) {
        const size_t wanted = std::max({used + count, capacity * 2, size_t(4096)});
        void* grown = std::realloc(bytes, wanted);
        // A failed realloc leaves the old bytes in place, so the block is unchanged when this
        // throws.
        if (!grown)
            throw std::bad_alloc();
        bytes = static_cast<char*>(grown);
        capacity = wanted;
    }
    char* at = bytes + used;
    used += count;
    return at;
}

int64_t PathSizes::sizeAt(size_t at) const
{
    int64_t size;
    std::memcpy(&size, m_block.bytes + at, sizeof size);
    return size;
}

uint32_t PathSizes::lengthAt(size_t at) const
{
    uint32_t length;
    std::memcpy(&length, m_block.bytes + at + sizeof(int64_t), sizeof length);
    return length;
}

size_t PathSizes::slotFor(std::string_view path, uint64_t hash) const
{
    // The mask replaces a modulo because the size is a power of two. The table must not be empty:
    // insert() grows it first, and find() returns early when there are no records.
    const size_t mask = m_slots.size() - 1;
    const auto tag = static_cast<uint32_t>(hash >> 32);
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.record == 0)
            return i;
        if (slot.tag == tag && pathAt(recordAt(slot)) == path)
            return i;
    }
}

void PathSizes::grow(size_t slots)
{
    std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(slots));
    const size_t mask = slots - 1;
    for (const Slot& slot : old) {
        if (slot.record == 0)
            continue;
        // Hashed again from the path because the slot keeps just the high half, while the low bits
        // choose the position. The stored paths are distinct, so no comparison is needed.
        const uint64_t hash = hashOf(pathAt(recordAt(slot)));
        size_t i = hash & mask;
        while (m_slots[i].record != 0)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}

void PathSizes::reserve(size_t paths)
{
    if (const size_t slots = slotsFor(paths); slots > m_slots.size())
        grow(slots);
}

bool PathSizes::insert(std::string_view path, int64_t size)
{
    // The table's places and lengths are 32-bit (a block of up to 32 GB):
    // a journal is far smaller.
    const size_t at = m_block.used;
    if (path.size() > std::numeric_limits<uint32_t>::max()
        || (at + kRecordHead + path.size()) / 8 >= std::numeric_limits<uint32_t>::max())
        return false;
    // Must come before the slot reference is taken, since growing replaces the vector it points
    // into.
    if (const size_t slots = slotsFor(m_block.records + 1); slots > m_slots.size())
        grow(slots);
    const uint64_t hash = hashOf(path);
    Slot& slot = m_slots[slotFor(path, hash)];
    if (slot.record != 0)
        return false;
    // A path read from this very table would move with the block.
    std::string copy;
    if (m_block.bytes && path.data() >= m_block.bytes && path.data() < m_block.bytes + m_block.used)
        path = copy.assign(path);
    const auto length = static_cast<uint32_t>(path.size());
    // A 5-byte path takes 12 + 5 = 17 bytes, padded to 24, so the next record starts at a multiple
    // of 8 again.
    const size_t padded = (kRecordHead + path.size() + 7) & ~size_t(7);
    char* record = m_block.extend(padded);
    std::memcpy(record, &size, sizeof size);
    std::memcpy(record + sizeof size, &length, sizeof length);
    if (!path.empty())
        std::memcpy(record + kRecordHead, path.data(), path.size());
    std::memset(record + kRecordHead + path.size(), 0, padded - kRecordHead - path.size());
    ++m_block.records;
    // Filled last, so if extend() throws the slot is still free. The added 1 keeps offset 0 apart
    // from a free slot: offset 24 is stored as 4, and recordAt turns it back with (4 - 1) * 8.
    slot = {static_cast<uint32_t>(at / 8 + 1), static_cast<uint32_t>(hash >> 32)};
    return true;
}

std::optional<int64_t> PathSizes::find(std::string_view path) const
{
    if (m_block.records == 0)
        return std::nullopt;
    const Slot& slot = m_slots[slotFor(path, hashOf(path))];
    if (slot.record == 0)
        return std::nullopt;
    return sizeAt(recordAt(slot));
}

bool PathSizes::operator==(const PathSizes& other) const
{
    if (size() != other.size())
        return false;
    for (size_t at = 0; at < m_block.used; at = nextRecord(at)) {
        // One direction is enough, because the counts match and paths are unique within each
        // table. A missing path gives nullopt, which differs from every size.
        if (other.find(pathAt(at)) != sizeAt(at))
            return false;
    }
    return true;
}

}  // namespace korvane::platform
