// The diagonal score: its definition, and the plain scorer every other
// scorer, vector or pruned, is held to.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string_view>

#include "score/blosum62.h"

// Marks a pair that is not compared, and starts every best-match search: a
// score must be above it to count.
constexpr std::int32_t no_score = -1000000;

// What each position of overhang costs: a diagonal's sum is reduced by
// this times its overhang.
constexpr std::int32_t overhang_penalty = 4;

// Score of byte a of the first sequence against byte b of the second: the
// BLOSUM62 value when both are letters (case ignored), 0 otherwise.
std::int32_t byte_score(unsigned char a, unsigned char b);
// The same for every pair of bytes, [a][b], for plain scorers' inner
// loops: one indexed read a position, no case folding, no letter test.
using byte_table = std::array<std::array<std::int32_t, 256>, 256>;
const byte_table& byte_scores();

// Letters A..Z (either case) are classes 0..25; every other byte is
// other_class, which scores 0 against everything.
constexpr int other_class = 26;
constexpr int letter_classes = 27;
// The class of byte b.
inline std::uint8_t letter_class(unsigned char b) {
    if (b >= 'A' && b <= 'Z') return static_cast<std::uint8_t>(b - 'A');
    if (b >= 'a' && b <= 'z') return static_cast<std::uint8_t>(b - 'a');
    return other_class;
}

// Whether bytes a and b are the same letter, case ignored: what identity
// counts.
inline bool same_letter(unsigned char a, unsigned char b) {
    const unsigned folded = a | 0x20u;
    return folded >= 'a' && folded <= 'z' && folded == (b | 0x20u);
}

// The bound on a pair's overhang: floor(max(n, m) * mld / 100).
inline std::int64_t len_bound(std::int64_t n, std::int64_t m, std::int32_t mld) {
    return (n > m ? n : m) * mld / 100;
}

// Whether an n by m pair is comparable under mld: its least overhang, the
// difference of the lengths, is within the bound.
inline bool comparable_lengths(std::int64_t n, std::int64_t m, std::int32_t mld) {
    return len_bound(n, m, mld) >= (n > m ? n - m : m - n);
}

// The overhang of diagonal d of a pair whose lengths differ by delta = n - m:
// the offset between the two starts plus the offset between the two ends.
// On diagonal d, t[q] lies against s[q + d].
// Always inlined: the vector kernels use it too, and no copy of it built for
// their instruction sets may be left for others to link to.
template <typename I>
[[gnu::always_inline]] constexpr I overhang(I d, I delta) {
    return (d < 0 ? -d : d) + (d - delta < 0 ? delta - d : d - delta);
}

// The admitted diagonals of an n by m pair form one interval [lo, hi]
// (empty when lo > hi): those whose overhang is at most bound.
struct diag_range {
    std::int64_t lo, hi;
};
diag_range admitted_diagonals(std::int64_t n, std::int64_t m, std::int64_t bound);
inline diag_range admitted_diagonals_mld(std::int64_t n, std::int64_t m, std::int32_t mld) {
    return admitted_diagonals(n, m, len_bound(n, m, mld));
}

// The residue pairs on diagonals r.lo..r.hi of an n by m pair: the sum of
// their overlaps (0 for an empty range). What GCUPS figures count.
std::int64_t diagonal_cells(std::int64_t n, std::int64_t m, diag_range r);
inline std::int64_t admitted_cells(std::int64_t n, std::int64_t m, std::int32_t mld) {
    return diagonal_cells(n, m, admitted_diagonals_mld(n, m, mld));
}

// The plain scorer: every admitted diagonal, one table lookup per position,
// sums in 64 bits. The best diagonal's score of s against t under the
// length-difference limit mld (percent), or no_score when no diagonal is
// admitted or none scores above it. Every other scorer is tested against it.
std::int64_t fasta_score(std::string_view s, std::string_view t, std::int32_t mld);

// A pair's best diagonal in detail: the first of the equally best ones.
struct diagonal_detail {
    std::int64_t score;      // as fasta_score gives it
    std::int64_t diagonal;   // d: t[q] lies against s[q + d]
    std::int64_t overlap;    // positions where the two overlap on it
    std::int64_t identical;  // of those, the same letter (case ignored)
    std::int64_t positives;  // of those, the pairs that score above 0
};
// Only for pairs that score above no_score. known, when given, is the
// pair's score as a scorer found it: the scan stops at the first diagonal
// that reaches it, which is the first of the equally best.
diagonal_detail best_diagonal(std::string_view s, std::string_view t, std::int32_t mld,
                              std::int64_t known = std::numeric_limits<std::int64_t>::max());
