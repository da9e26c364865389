#include "platform/PathSizes.h"

#include <QHashFunctions>

#include <algorithm>
#include <bit>
#include <cstring>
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

int64_t PathSizes::sizeAt(size_t at) const
{
    int64_t size;
    std::memcpy(&size, m_bytes.data() + at, sizeof size);
    return size;
}

uint32_t PathSizes::lengthAt(size_t at) const
{
    uint32_t length;
    std::memcpy(&length, m_bytes.data() + at + sizeof(int64_t), sizeof length);
    return length;
}

size_t PathSizes::slotFor(std::string_view path, uint64_t hash) const
{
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
        const uint64_t hash = hashOf(pathAt(recordAt(slot)));
        size_t i = hash & mask;
        while (m_slots[i].record != 0)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}

void PathSizes::reserve(size_t paths, size_t pathBytes)
{
    if (pathBytes > 0)
        m_bytes.reserve(m_bytes.size() + paths * (kRecordHead + 7) + pathBytes);
    if (const size_t slots = slotsFor(paths); slots > m_slots.size())
        grow(slots);
}

bool PathSizes::insert(std::string_view path, int64_t size)
{
    // The table's places and lengths are 32-bit (a block of up to 32 GB):
    // a journal is far smaller.
    const size_t at = m_bytes.size();
    if (path.size() > std::numeric_limits<uint32_t>::max()
        || (at + kRecordHead + path.size()) / 8 >= std::numeric_limits<uint32_t>::max())
        return false;
    if (const size_t slots = slotsFor(m_count + 1); slots > m_slots.size())
        grow(slots);
    const uint64_t hash = hashOf(path);
    Slot& slot = m_slots[slotFor(path, hash)];
    if (slot.record != 0)
        return false;
    const auto length = static_cast<uint32_t>(path.size());
    m_bytes.append(reinterpret_cast<const char*>(&size), sizeof size);
    m_bytes.append(reinterpret_cast<const char*>(&length), sizeof length);
    m_bytes.append(path);
    m_bytes.append(m_bytes.size() % 8 ? 8 - m_bytes.size() % 8 : 0, '\0');
    ++m_count;
    slot = {static_cast<uint32_t>(at / 8 + 1), static_cast<uint32_t>(hash >> 32)};
    return true;
}

std::optional<int64_t> PathSizes::find(std::string_view path) const
{
    if (m_count == 0)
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
    for (size_t at = 0; at < m_bytes.size(); at = nextRecord(at)) {
        if (other.find(pathAt(at)) != sizeAt(at))
            return false;
    }
    return true;
}

}  // namespace korvane::platform
