#pragma once
// Looking up online picture fingerprints near a computer picture's: hashes
// within 3 differing bits and proportions within 5 %. A multi-index: the
// 64-bit hash is cut into four 16-bit quarters, each with its own table, so
// any hash within 3 bits shares at least one quarter exactly with the query
// (three differing bits can't touch all four). The answer is the one the
// plain walk over all fingerprints gives: the fewest differing bits, the
// earliest fingerprint on a tie.
// Threads: build once, then query from many threads.
#include <QHash>
#include <QString>
#include <cstdint>
#include <vector>

namespace korvane {

struct PhotoFingerprint {
    QString id;
    uint64_t hash = 0;
    double ratio = 0;  // width / height
};

class MatchIndex {
public:
    explicit MatchIndex(std::vector<PhotoFingerprint> prints);
    // Index of the best fingerprint, or -1.
    int find(uint64_t hash, double ratio) const;
    // The same by walking every fingerprint (the reference and the benchmark's baseline).
    int findByWalk(uint64_t hash, double ratio) const;
    const PhotoFingerprint& at(int i) const { return m_prints[i]; }
    bool empty() const { return m_prints.empty(); }

    static constexpr int kMaxBits = 3;
    static constexpr double kMinRatio = 0.95;
    static bool closeProportion(double p, double q);

private:
    std::vector<PhotoFingerprint> m_prints;
    QHash<quint32, std::vector<int>> m_quarters[4];  // key: quarter value
};

}  // namespace korvane
