// A query's hits and the one rule that ranks them: the higher score first,
// and of equal scores the lower target index (the order a scan in index
// order with a strictly-greater test gives). A score of no_score or below
// is never a hit.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "score/diagonal_score.h"

// The most hits kept for one query (--top).
constexpr std::size_t most_top = 1000000;

struct best_match {
    long long index;      // in the second genome; -1 when nothing was comparable
    std::int64_t score;   // no_score when nothing was comparable
};

inline bool operator==(const best_match& a, const best_match& b) { return a.index == b.index && a.score == b.score; }

// Whether a hit of score against index ranks before other.
inline bool ranks_before(std::int64_t score, long long index, const best_match& other) {
    return score > other.score || (score == other.score && index < other.index);
}

// Takes a hit into hits (best first, at most top of them). False when it
// does not rank among them.
inline bool keep_top(std::vector<best_match>& hits, std::size_t top, long long index, std::int64_t score) {
    if (score <= no_score) return false;
    if (hits.size() >= top && !ranks_before(score, index, hits.back())) return false;
    auto at = std::partition_point(hits.begin(), hits.end(),
                                   [&](const best_match& b) { return !ranks_before(score, index, b); });
    hits.insert(at, best_match{index, score});
    if (hits.size() > top) hits.pop_back();
    return true;
}
