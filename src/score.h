// The letter substitution table and the pieces of the diagonal score that
// the plain scorer and the vector kernels share.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// BLOSUM62 over the letters A..Z (row: first sequence's letter, column:
// second's). J, O and U score 0 against everything.
using letter_table = std::array<std::array<std::int8_t, 26>, 26>;
extern const letter_table blosum62;

// Score of byte a of the first sequence against byte b of the second: the
// BLOSUM62 value when both are letters (case ignored), 0 otherwise.
std::int32_t byte_score(unsigned char a, unsigned char b);

// The bound on a pair's overhang: floor(max(n, m) * mld / 100).
inline std::int64_t len_bound(std::int64_t n, std::int64_t m, std::int32_t mld) {
    return (n > m ? n : m) * mld / 100;
}

// The admitted diagonals of an n by m pair form one interval [lo, hi]
// (empty when lo > hi). On diagonal d, t[q] lies against s[q + d]; its
// overhang is |d| + |d + m - n| and it is admitted when that is <= bound.
struct diag_range {
    std::int64_t lo, hi;
};
diag_range admitted_diagonals(std::int64_t n, std::int64_t m, std::int64_t bound);

// The residue pairs a pair's score sums: the overlaps of its admitted
// diagonals (0 when the pair is not compared). What GCUPS figures count.
std::int64_t admitted_cells(std::int64_t n, std::int64_t m, std::int32_t mld);

// A pair's best diagonal in detail: the first of the equally best ones.
struct diagonal_detail {
    std::int32_t score;      // as fasta_score_plain gives it
    std::int64_t diagonal;   // d: t[q] lies against s[q + d]
    std::int64_t overlap;    // positions where the two overlap on it
    std::int64_t identical;  // of those, the same letter (case ignored)
};
// Only for pairs that score above no_score.
diagonal_detail best_diagonal(std::string_view s, std::string_view t, std::int32_t mld);

// The plain scorer: every diagonal, one table lookup per position.
std::int32_t fasta_score_plain(std::string_view s, std::string_view t, std::int32_t mld);
