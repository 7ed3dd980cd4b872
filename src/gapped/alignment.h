// The gapped score: exact local alignment (Smith-Waterman) with affine
// gaps over BLOSUM62, the plain scorer every other one is held to, and an
// optimal alignment with what it holds.
//
// Letters score by BLOSUM62 whatever their case; every other byte scores
// 0 against everything, as in the diagonal score.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kernels/kernel.h"
#include "score/gap_costs.h"

// The plain scorer every other gapped scorer is held to: Gotoh's
// recurrences, one cell at a time, in 64 bits.
// masking: s and t are masked copies (see score/masking.h).
std::int64_t gotoh_score(std::string_view s, std::string_view t, const gap_costs& costs, bool masking = false);

// One optimal local alignment of s against t: the first best cell in the
// order rows of s, then columns of t, and of the paths that reach it, the
// one that prefers a match column, then a gap in s, then a gap in t, at
// every step. Positions are 0-based and half-open; an alignment of score 0
// is empty.
struct gapped_alignment {
    std::int64_t score = 0;
    std::int64_t s_begin = 0, s_end = 0, t_begin = 0, t_end = 0;
    std::int64_t length = 0;      // columns: aligned pairs and gap positions
    std::int64_t identical = 0;   // aligned pairs of the same letter (case ignored)
    std::int64_t mismatches = 0;  // aligned pairs that are not
    std::int64_t positives = 0;   // aligned pairs that score above 0
    std::int64_t gap_opens = 0;   // runs of gap positions
    // The score with the pairs that hold a masked letter counted as
    // reduced_scores counts them (masked copies); the score otherwise.
    std::int64_t reduced_score = 0;
};
// The alignment's choices are kept up to traceback_cells at a time (4 Mi
// by default: two proteins of 2,047 residues at once); a longer pair's
// pass keeps what it needs to take up again at the start of each block of
// that many, and the walk back works out each block's choices again:
// about twice the work, in memory of the order of (n + m) to the power
// 1.5. Every block size gives the same alignment.
constexpr std::size_t default_traceback_cells = std::size_t{1} << 22;
// Its passes over the matrix are those of the instruction-set level given.
// masking: s and t are masked copies; identity and positives count the
// letters they stand for, and reduced_score the masked pairs reduced.
// The pass looks for the first cell that reaches the pair's score, which
// align_gapped works out first with the plain scorer, and align_scored
// takes as known (score: gotoh_score's of the pair, which the vector
// scorers give).
gapped_alignment align_gapped(std::string_view s, std::string_view t, const gap_costs& costs, const kernel_info& level,
                              std::size_t traceback_cells = default_traceback_cells, bool masking = false);
gapped_alignment align_scored(std::string_view s, std::string_view t, const gap_costs& costs, const kernel_info& level,
                              std::int64_t score, std::size_t traceback_cells = default_traceback_cells,
                              bool masking = false);
