#include "platform/PathSizes.h"

#include <QHashFunctions>

#include <algorithm>
#include <bit>
#include <limits>
#include <utility>

namespace korvane::platform {

namespace {
constexpr size_t kSmallestTable = 16;

// Slots for `entries` at most 3/4 full.
size_t slotsFor(size_t entries)
{
    return std::bit_ceil(std::max(kSmallestTable, entries + entries / 3 + 1));
}
}  // namespace

// Seeded anew in every process: the paths come from other people's file
// names, and names chosen to share a hash would make every look-up walk them.
uint64_t PathSizes::hashOf(std::string_view path)
{
    return qHashBits(path.data(), path.size(), QHashSeed::globalSeed());
}

size_t PathSizes::slotFor(std::string_view path, uint64_t hash) const
{
    const size_t mask = m_slots.size() - 1;
    const auto tag = static_cast<uint32_t>(hash >> 32);
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = m_slots[i];
        if (slot.entry == 0)
            return i;
        if (slot.tag == tag && pathOf(m_entries[slot.entry - 1]) == path)
            return i;
    }
}

void PathSizes::grow(size_t slots)
{
    std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(slots));
    const size_t mask = slots - 1;
    for (const Slot& slot : old) {
        if (slot.entry == 0)
            continue;
        const uint64_t hash = hashOf(pathOf(m_entries[slot.entry - 1]));
        size_t i = hash & mask;
        while (m_slots[i].entry != 0)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}

void PathSizes::reserve(size_t paths)
{
    m_entries.reserve(paths);
    if (const size_t slots = slotsFor(paths); slots > m_slots.size())
        grow(slots);
}

bool PathSizes::insert(std::string_view path, int64_t size)
{
    // The table's indexes and lengths are 32-bit: a journal is far smaller.
    if (path.size() > std::numeric_limits<uint32_t>::max()
        || m_entries.size() >= std::numeric_limits<uint32_t>::max() - 1)
        return false;
    if (const size_t slots = slotsFor(m_entries.size() + 1); slots > m_slots.size())
        grow(slots);
    const uint64_t hash = hashOf(path);
    Slot& slot = m_slots[slotFor(path, hash)];
    if (slot.entry != 0)
        return false;
    m_entries.push_back({m_bytes.size(), static_cast<uint32_t>(path.size()), size});
    m_bytes.append(path);
    slot = {static_cast<uint32_t>(m_entries.size()), static_cast<uint32_t>(hash >> 32)};
    return true;
}

std::optional<int64_t> PathSizes::find(std::string_view path) const
{
    if (m_entries.empty())
        return std::nullopt;
    const Slot& slot = m_slots[slotFor(path, hashOf(path))];
    if (slot.entry == 0)
        return std::nullopt;
    return m_entries[slot.entry - 1].size;
}

bool PathSizes::operator==(const PathSizes& other) const
{
    if (size() != other.size())
        return false;
    for (const Entry& e : m_entries) {
        if (other.find(pathOf(e)) != e.size)
            return false;
    }
    return true;
}

}  // namespace korvane::platform
