/*
 * Finds the stored picture whose 64-bit hash is nearest to a given one, among those of similar
 * proportions. The constructor files each print under the four 16-bit quarters of its hash, and
 * find compares only prints that share a quarter in the same place. Hashes differing in at most
 * three bits must share one, as three bits touch at most three quarters. findByWalk answers by
 * comparing the prints one after another.
 */
#include "model/photos/MatchIndex.h"

#include "model/photos/PhotoHash.h"

namespace korvane {

MatchIndex::MatchIndex(std::vector<PhotoFingerprint> prints) : m_prints(std::move(prints))
{
    for (int i = 0; i < int(m_prints.size()); ++i)
        for (int q = 0; q < 4; ++q)
            m_quarters[q][quint32((m_prints[i].hash >> (16 * q)) & 0xffff)].push_back(i);
}

bool MatchIndex::closeProportion(double p, double q)
{
    if (p <= 0 || q <= 0)
        return false;
    return std::min(p, q) / std::max(p, q) > kMinRatio;
}

int MatchIndex::findByWalk(uint64_t hash, double ratio) const
{
    int best = -1, bestBits = kMaxBits + 1;
    for (int i = 0; i < int(m_prints.size()); ++i) {
        const int bits = PhotoHash::distance(hash, m_prints[i].hash);
        if (bits > kMaxBits || !closeProportion(ratio, m_prints[i].ratio))
            continue;
        if (bits < bestBits) {
            best = i;
            bestBits = bits;
        }
        if (bits == 0)
            break;
    }
    return best;
}

int MatchIndex::find(uint64_t hash, double ratio) const
{
    int best = -1, bestBits = kMaxBits + 1;
    for (int q = 0; q < 4; ++q) {
        const auto it = m_quarters[q].constFind(quint32((hash >> (16 * q)) & 0xffff));
        if (it == m_quarters[q].cend())
            continue;
        for (int i : *it) {
            const int bits = PhotoHash::distance(hash, m_prints[i].hash);
            if (bits > kMaxBits || !closeProportion(ratio, m_prints[i].ratio))
                continue;
            // A print sharing several quarters comes up more than once, harmlessly. Ties go to the
            // lower position, as in findByWalk, whatever the bucket order.
            if (bits < bestBits || (bits == bestBits && i < best)) {
                best = i;
                bestBits = bits;
            }
        }
    }
    return best;
}

}  // namespace korvane
