// Statistics of the diagonal score: how likely an unrelated pair is to
// score at least as well as a hit did.
//
// A pair's diagonal score is not a local score. It sums every position of
// its best diagonal's overlap and pays for the overhang, so an unrelated
// pair's score drifts down by about one a position (BLOSUM62's expected
// score) and the chance scores of long pairs lie far below those of short
// ones: no one lambda and K describe them. Instead the chance is worked
// out for the pair itself: each admitted diagonal's sum is a sum of
// independent letter pairs drawn from the two sequences' compositions,
// whose upper tail is taken by the saddle-point (Lugannani-Rice) formula
// for a lattice variable, and the pair's chance is the sum of its
// diagonals' (an upper bound on the chance of their maximum). A pair of
// sequences rich in the same letters is judged by its own compositions.
//
// A hit's E-value is the number of the second genome's sequences expected
// to score as well by chance: the sum of that chance over their lengths,
// each length scored as the hit's target would be at it. A target much
// longer or shorter than the query pays a large overhang, so only lengths
// near the query's count.
#pragma once

#include <cstdint>
#include <map>

#include "score/composition.h"

// The natural logarithm of the chance that sequences of lengths n and m,
// of compositions p and q, score at least score on some diagonal admitted
// under mld; at most 0.
double log_diagonal_tail(const composition& p, const composition& q, std::int64_t n, std::int64_t m,
                         std::int64_t score, std::int32_t mld);

// What the sum below is scaled by: the one constant fitted to searches
// where no hit is real (bench/fit_diagonal_stats.sh: unrelated shuffled
// proteins, 500 queries, --top 100). The sum overstates the chance hits
// of any one target, since the hit's own compositions, which drew it to
// the top, stand in for every target's, and the query's letters, which
// are given, count as drawn.
constexpr double diagonal_e_scale = 0.64;

// The natural logarithm of the number of sequences, lengths[m] of them of
// length m (sequences in all), expected to score at least score against a
// query of length n by chance, under mld, compositions p and q as above;
// times diagonal_e_scale.
double log_expected_chance_hits(const composition& p, const composition& q, std::int64_t n,
                                const std::map<std::uint64_t, std::uint64_t>& lengths, std::uint64_t sequences,
                                std::int64_t score, std::int32_t mld);

// The chance that a sum of overlap letter pairs drawn from p and q
// reaches threshold, as its natural logarithm.
double log_sum_tail(const composition& p, const composition& q, std::int64_t overlap, std::int64_t threshold);
