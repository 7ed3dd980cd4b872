// The walk back from an alignment's last cell over the choices each cell
// made: what the alignments keep of a pass over the matrix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "score/diagonal_score.h"
#include "gapped/alignment.h"
#include "kernels/kernel.h"
#include "score/masking.h"

// The alignment that ends at cell (best_i, best_j) of score best: the walk
// back from it over the choices choice_at(i, j) gives, in the state of the
// path being taken.
// With masking, s and t are masked copies: identity and positives count
// the letters they stand for, and the reduced score the masked pairs as
// reduced_scores counts them.
template <typename Choices>
gapped_alignment walk_back(std::string_view s, std::string_view t, std::int64_t best, std::size_t best_i,
                           std::size_t best_j, Choices choice_at, bool masking = false) {
    gapped_alignment out;
    out.score = best;
    const byte_table& full = scores_of(masking);
    const byte_table& reduced = masking ? reduced_scores() : full;
    std::int64_t reduced_by = 0;
    out.s_end = static_cast<std::int64_t>(best_i);
    out.t_end = static_cast<std::int64_t>(best_j);
    enum { in_cell, in_row_gap, in_column_gap } state = in_cell;
    std::size_t i = best_i, j = best_j;
    for (;;) {
        const std::uint8_t c = choice_at(i, j);
        if (state == in_cell) {
            const int from = c & from_mask;
            if (from == from_none) break;
            if (from == from_row_gap) {
                state = in_row_gap;
                continue;
            }
            if (from == from_column_gap) {
                state = in_column_gap;
                continue;
            }
            ++out.length;
            auto a = static_cast<unsigned char>(s[i - 1]), b = static_cast<unsigned char>(t[j - 1]);
            reduced_by += full[a][b] - reduced[a][b];
            if (masking) a = unmasked(a), b = unmasked(b);
            (same_letter(a, b) ? out.identical : out.mismatches) += 1;
            out.positives += byte_score(a, b) > 0;
            --i, --j;
        } else {
            // A gap position: along the row (a gap in s) or down the column.
            const bool row_gap = state == in_row_gap;
            ++out.length;
            if (!(c & (row_gap ? row_gap_extends : column_gap_extends))) {
                ++out.gap_opens;
                state = in_cell;
            }
            (row_gap ? j : i) -= 1;
        }
    }
    out.reduced_score = best - reduced_by;
    out.s_begin = static_cast<std::int64_t>(i);
    out.t_begin = static_cast<std::int64_t>(j);
    return out;
}
