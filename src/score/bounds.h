// What a score can still reach: the arguments behind every target the
// search skips, every diagonal or alignment a kernel leaves unfinished,
// and the floor they are measured against. Each is tested against brute
// force beside the others.
//
// The floor of a query's search is the least score that can still change
// its report: once it holds its top hits, the top-th best so far; and
// never below its cut-offs. Everything below is argued for that floor.
//
// Each pair of residues scores at most the best score of its query
// residue, and at most that of its target residue: the best a byte can
// score is the same whichever sequence it stands in, because the matrix is
// symmetric. Every byte's best score is at least 0, so a sum of best
// scores over more positions than are left bounds them too.
//
// The diagonal score is a diagonal's sum of positions' scores less
// overhang_penalty times its overhang. Hence, for a floor F:
//  - a pair whose smaller sum of best scores is B cannot reach F on any
//    diagonal whose overhang exceeds (B - F) / overhang_penalty;
//  - a diagonal with partial sum P after some positions cannot reach F when
//    P + (best scores of the positions left) - overhang_penalty * overhang
//    is below F.
//
// A local alignment's score is the sum of its pairs' scores less what its
// gaps cost, which is never below 0. Hence:
//  - a pair scores at most the smaller of its two sequences' sums of best
//    scores;
//  - taking the target's positions in order, an alignment that goes on past
//    position j has scored at most the best cell before j (the best score
//    of the target's first j positions), and adds at most the best scores
//    of the positions from j on against the query's residues; one that
//    starts there scores at most that sum. So the pair scores at most the
//    best before j plus that sum (local_rest).
//
// Only the kernels' own files include the vector parts; everything here is
// inlined, so that no copy built for one instruction set is left for
// others to link to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "score/blosum62.h"
#include "score/diagonal_score.h"
#include "score/hits.h"

static_assert(blosum62_is_symmetric, "the target's best scores bound its positions only if the matrix is symmetric");
static_assert(every_best_score_at_least_zero, "best scores over extra positions bound fewer only if none is negative");

// The floor that stops nothing: every diagonal of every pair is finished.
constexpr std::int64_t no_floor = INT64_MIN;

// The floor of a query whose hits so far are hits (best first), of which
// it keeps top, with least the least score it reports; no_floor without
// pruning.
inline std::int64_t floor_of(const std::vector<best_match>& hits, std::size_t top, std::int64_t least, bool prune) {
    if (!prune) return no_floor;
    return hits.size() < top ? least : (hits.back().score > least ? hits.back().score : least);
}

// Whether a kernel may leave diagonals unfinished: only under a floor that
// a real score can miss, and with the query's prefix sums of best scores.
[[gnu::always_inline]] inline bool may_stop(std::int64_t floor, const std::int32_t* q_best) {
    return floor > no_score && q_best != nullptr;
}

// The largest overhang, at most bound, with which a diagonal whose sum is
// at most most can still reach floor; below 0 when none can.
[[gnu::always_inline]] inline std::int64_t hopeful_overhang(std::int64_t bound, std::int64_t most, std::int64_t floor) {
    if (floor <= most - overhang_penalty * bound) return bound;
    return most >= floor ? (most - floor) / overhang_penalty : -1;
}

// The largest biased partial sum of a diagonal that can no longer reach
// floor. The sum so far holds summed positions, each plus bias; the
// positions left can add at most rest; the overhang is at least
// least_overhang. A diagonal whose biased sum is at most the result is
// hopeless (none is when it is below 0).
[[gnu::always_inline]] inline std::int64_t hopeless_sum_limit(std::int64_t floor, std::int64_t rest, std::int64_t bias,
                                                              std::int64_t summed, std::int64_t least_overhang) {
    return floor - rest + bias * summed + overhang_penalty * least_overhang - 1;
}

// The least overhang of diagonals first..last of a pair whose lengths
// differ by delta = n - m. Overhang is |delta| from 0 to delta and grows
// outside, so the diagonal nearest that stretch has the least.
[[gnu::always_inline]] inline std::int64_t least_overhang(std::int64_t first, std::int64_t last, std::int64_t delta) {
    const std::int64_t low = delta < 0 ? delta : 0, high = delta < 0 ? 0 : delta;
    const std::int64_t nearest = last < low ? last : first > high ? first : (first > low ? first : low);
    return overhang(nearest, delta);
}

// For a query of length n against targets of lengths m_j, the end
// overhang of lane j on diagonal d is |d - (n - m_j)|. For each d of
// d_lo..d_hi, the least of them over the count offsets n - m_j (in any
// order; sorted here, in place) into gaps[d - d_lo], at most INT32_MAX.
[[gnu::always_inline]] inline void least_end_gaps(std::int64_t* offsets, int count, std::int64_t d_lo,
                                                  std::int64_t d_hi, std::int32_t* gaps) {
    for (int i = 1; i < count; ++i)
        for (int j = i; j > 0 && offsets[j - 1] > offsets[j]; --j) {
            const std::int64_t swap = offsets[j];
            offsets[j] = offsets[j - 1];
            offsets[j - 1] = swap;
        }
    // A walk along the sorted offsets: at is the last one at or below d
    // (or the first); the nearest is it or the next.
    int at = 0;
    for (std::int64_t d = d_lo; d <= d_hi; ++d) {
        std::int64_t gap = INT32_MAX;
        if (count > 0) {
            while (at + 1 < count && offsets[at + 1] <= d) ++at;
            gap = d > offsets[at] ? d - offsets[at] : offsets[at] - d;
            if (at + 1 < count && offsets[at + 1] - d < gap) gap = offsets[at + 1] - d;
        }
        gaps[d - d_lo] = static_cast<std::int32_t>(gap < INT32_MAX ? gap : INT32_MAX);
    }
}

// Whether a local alignment of a query and a target whose sums of best
// scores are query_best and target_best can reach floor.
[[gnu::always_inline]] inline bool local_pair_can_reach(std::int64_t query_best, std::int64_t target_best,
                                                        std::int64_t floor) {
    return (query_best < target_best ? query_best : target_best) >= floor;
}

// What the target positions from..m-1 (their classes t_classes) can add at
// most to a local alignment against a query whose best score against a
// letter of class c is class_best[c] (of letter_classes): each at most its
// class's best, and at least 0.
inline std::int64_t local_rest(const std::int32_t* class_best, const std::uint8_t* t_classes, std::int64_t from,
                               std::int64_t m) {
    std::int64_t rest = 0;
    for (std::int64_t q = from; q < m; ++q) rest += class_best[t_classes[q]] > 0 ? class_best[t_classes[q]] : 0;
    return rest;
}

// Whether an alignment whose best cell so far scores best, with rest
// still to come, can reach floor.
[[gnu::always_inline]] inline bool local_can_reach(std::int64_t best, std::int64_t rest, std::int64_t floor) {
    return best + rest >= floor;
}
