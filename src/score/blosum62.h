// BLOSUM62 over the letters A..Z, as a compile-time table, and the bounds
// of its entries that the kernels' sums and the pruning proofs are built
// on.
#pragma once

#include <array>
#include <cstdint>

// Row: the first sequence's letter; column: the second's.
using letter_table = std::array<std::array<std::int8_t, 26>, 26>;

namespace blosum62_source {

// BLOSUM62 as NCBI distributes it, in its own letter order (without '*').
constexpr char ncbi_order[] = "ARNDCQEGHILKMFPSTWYVBZX";
constexpr std::int8_t ncbi_blosum62[23][23] = {
    // A   R   N   D   C   Q   E   G   H   I   L   K   M   F   P   S   T   W   Y   V   B   Z   X
    {  4, -1, -2, -2,  0, -1, -1,  0, -2, -1, -1, -1, -1, -2, -1,  1,  0, -3, -2,  0, -2, -1,  0},  // A
    { -1,  5,  0, -2, -3,  1,  0, -2,  0, -3, -2,  2, -1, -3, -2, -1, -1, -3, -2, -3, -1,  0, -1},  // R
    { -2,  0,  6,  1, -3,  0,  0,  0,  1, -3, -3,  0, -2, -3, -2,  1,  0, -4, -2, -3,  3,  0, -1},  // N
    { -2, -2,  1,  6, -3,  0,  2, -1, -1, -3, -4, -1, -3, -3, -1,  0, -1, -4, -3, -3,  4,  1, -1},  // D
    {  0, -3, -3, -3,  9, -3, -4, -3, -3, -1, -1, -3, -1, -2, -3, -1, -1, -2, -2, -1, -3, -3, -2},  // C
    { -1,  1,  0,  0, -3,  5,  2, -2,  0, -3, -2,  1,  0, -3, -1,  0, -1, -2, -1, -2,  0,  3, -1},  // Q
    { -1,  0,  0,  2, -4,  2,  5, -2,  0, -3, -3,  1, -2, -3, -1,  0, -1, -3, -2, -2,  1,  4, -1},  // E
    {  0, -2,  0, -1, -3, -2, -2,  6, -2, -4, -4, -2, -3, -3, -2,  0, -2, -2, -3, -3, -1, -2, -1},  // G
    { -2,  0,  1, -1, -3,  0,  0, -2,  8, -3, -3, -1, -2, -1, -2, -1, -2, -2,  2, -3,  0,  0, -1},  // H
    { -1, -3, -3, -3, -1, -3, -3, -4, -3,  4,  2, -3,  1,  0, -3, -2, -1, -3, -1,  3, -3, -3, -1},  // I
    { -1, -2, -3, -4, -1, -2, -3, -4, -3,  2,  4, -2,  2,  0, -3, -2, -1, -2, -1,  1, -4, -3, -1},  // L
    { -1,  2,  0, -1, -3,  1,  1, -2, -1, -3, -2,  5, -1, -3, -1,  0, -1, -3, -2, -2,  0,  1, -1},  // K
    { -1, -1, -2, -3, -1,  0, -2, -3, -2,  1,  2, -1,  5,  0, -2, -1, -1, -1, -1,  1, -3, -1, -1},  // M
    { -2, -3, -3, -3, -2, -3, -3, -3, -1,  0,  0, -3,  0,  6, -4, -2, -2,  1,  3, -1, -3, -3, -1},  // F
    { -1, -2, -2, -1, -3, -1, -1, -2, -2, -3, -3, -1, -2, -4,  7, -1, -1, -4, -3, -2, -2, -1, -2},  // P
    {  1, -1,  1,  0, -1,  0,  0,  0, -1, -2, -2,  0, -1, -2, -1,  4,  1, -3, -2, -2,  0,  0,  0},  // S
    {  0, -1,  0, -1, -1, -1, -1, -2, -2, -1, -1, -1, -1, -2, -1,  1,  5, -2, -2,  0, -1, -1,  0},  // T
    { -3, -3, -4, -4, -2, -2, -3, -2, -2, -3, -2, -3, -1,  1, -4, -3, -2, 11,  2, -3, -4, -3, -2},  // W
    { -2, -2, -2, -3, -2, -1, -2, -3,  2, -1, -1, -2, -1,  3, -3, -2, -2,  2,  7, -1, -3, -2, -1},  // Y
    {  0, -3, -3, -3, -1, -2, -2, -3, -3,  3,  1, -2,  1, -1, -2, -2,  0, -3, -1,  4, -3, -2, -1},  // V
    { -2, -1,  3,  4, -3,  0,  1, -1,  0, -3, -4,  0, -3, -3, -2,  0, -1, -4, -3, -3,  4,  1, -1},  // B
    { -1,  0,  0,  1, -3,  3,  4, -2,  0, -3, -3,  1, -1, -3, -1,  0, -1, -3, -2, -2,  1,  4, -1},  // Z
    {  0, -1, -1, -1, -2, -1, -1, -1, -1, -1, -1, -1, -1, -1, -2,  0,  0, -2, -1, -1, -1, -1, -1},  // X
};

// J, O and U, which NCBI's table lacks, score 0 against everything.
constexpr letter_table in_alphabetical_order() {
    letter_table t{};
    for (int i = 0; i < 23; ++i)
        for (int j = 0; j < 23; ++j) t[ncbi_order[i] - 'A'][ncbi_order[j] - 'A'] = ncbi_blosum62[i][j];
    return t;
}

}  // namespace blosum62_source

inline constexpr letter_table blosum62 = blosum62_source::in_alphabetical_order();

namespace blosum62_source {

constexpr int extreme_entry(bool highest) {
    int e = 0;  // bytes that are not letters score 0: the range includes it
    for (const auto& row : blosum62)
        for (std::int8_t v : row) e = highest ? (v > e ? v : e) : (v < e ? v : e);
    return e;
}

constexpr bool symmetric() {
    for (int i = 0; i < 26; ++i)
        for (int j = 0; j < 26; ++j)
            if (blosum62[i][j] != blosum62[j][i]) return false;
    return true;
}

// Whether each letter scores at least 0 against some letter.
constexpr bool every_best_at_least_zero() {
    for (const auto& row : blosum62) {
        int best = row[0];
        for (std::int8_t v : row) best = v > best ? v : best;
        if (best < 0) return false;
    }
    return true;
}

}  // namespace blosum62_source

// The highest and lowest scores of any pair of bytes (11 and -4).
constexpr int highest_score = blosum62_source::extreme_entry(true);
constexpr int lowest_score = blosum62_source::extreme_entry(false);

// A letter of the first sequence scores against one of the second as that
// one would against it: the best a byte can score is the same whichever
// sequence it stands in.
constexpr bool blosum62_is_symmetric = blosum62_source::symmetric();
// Every byte's best score is at least 0 (every byte that is not a letter
// scores 0 against everything).
constexpr bool every_best_score_at_least_zero = blosum62_source::every_best_at_least_zero();
static_assert(blosum62_is_symmetric && every_best_score_at_least_zero);
