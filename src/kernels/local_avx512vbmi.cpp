// Smith-Waterman with affine gaps for 64 targets side by side, one per
// byte lane, against one query, for AVX-512 VBMI: the batch layout's
// query position rows and target class columns, one vpermb a cell group
// for the 64 scores, and Gotoh's recurrences in unsigned saturating bytes.
//
// Columns are target positions, taken in order; down each column the
// query positions. Per query position the scratch keeps the column
// before's H and this column's gap along the target (E), taken in the
// column before; the gap down the column (F), the diagonal H and the H
// above less the cost of opening a gap travel in registers. H less the
// opening cost is taken once a cell and serves both kinds of gap. A score
// s + score_bias comes from the rows, so H + s is adds(H, s + bias) less
// bias, saturating at 0 (the local restart) and at 255 (a lane the caller
// rescores). Past a target's end its class scores 0, which can carry a
// score along but never raise it.
//
// With a floor, a pass from the last column back first sums, for every
// local_check-th column, what each lane's positions from there on can add
// at most (local_rest in bounds.h: the best score of each position's class
// against the query's letters, or 0); every local_check columns a lane
// whose best so far plus that sum is below the floor is hopeless
// (local_can_reach, argued in bounds.h), and once every live lane is, the
// batch stops.
#include <immintrin.h>

#include "kernels/kernel.h"

namespace {

// The 64 byte lanes of v as four vectors of 32-bit lanes, in order.
inline void widen_8_to_32(__m512i v, __m512i out[4]) {
    out[0] = _mm512_cvtepu8_epi32(_mm512_castsi512_si128(v));
    out[1] = _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(v, 1));
    out[2] = _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(v, 2));
    out[3] = _mm512_cvtepu8_epi32(_mm512_extracti32x4_epi32(v, 3));
}

// Fills rest[c] (four vectors) with what each lane's columns from
// c * local_check on can add at most, for c in 1..(width - 1) / local_check.
void sum_what_is_left(const local_batch_view& v, __m512i* rest) {
    const __m512i bias = _mm512_set1_epi8(static_cast<char>(score_bias));
    // Each class's best biased score against the query, at least the bias
    // (a position may be left out of an alignment).
    __m512i best_of_class = bias;
    for (std::int64_t i = 0; i < v.n; ++i) best_of_class = _mm512_max_epu8(best_of_class, _mm512_load_si512(v.q_rows + i * 64));
    __m512i total[4];
    for (auto& t : total) t = _mm512_setzero_si512();
    __m512i chunk = _mm512_setzero_si512();
    for (std::int64_t j = v.width - 1; j >= local_check; --j) {
        chunk = _mm512_add_epi8(chunk, _mm512_permutexvar_epi8(_mm512_load_si512(v.t_cols + j * 64), best_of_class));
        if (j % local_check) continue;
        // Columns j .. j + local_check - 1 (or to the last): less their bias.
        const std::int64_t columns = (v.width - j < local_check ? v.width - j : local_check);
        const __m512i less = _mm512_set1_epi32(static_cast<std::int32_t>(score_bias * columns));
        __m512i wide[4];
        widen_8_to_32(chunk, wide);
        for (int q = 0; q < 4; ++q) {
            total[q] = _mm512_add_epi32(total[q], _mm512_sub_epi32(wide[q], less));
            rest[4 * (j / local_check) + q] = total[q];
        }
        chunk = _mm512_setzero_si512();
    }
}

}  // namespace

void local_batch_avx512vbmi(const local_batch_view& v) {
    const std::int64_t n = v.n, width = v.width;
    auto* h_before = reinterpret_cast<__m512i*>(v.scratch);
    __m512i* e_here = h_before + n;
    __m512i* rest = e_here + n;
    const __m512i zero = _mm512_setzero_si512();
    for (std::int64_t i = 0; i < n; ++i) h_before[i] = e_here[i] = zero;
    // Stopping needs a floor some lane could miss: a best and the rest are
    // never below 0.
    const bool stopping = v.floor > 0 && width > local_check;
    __m512i floor32 = zero;
    if (stopping) {
        sum_what_is_left(v, rest);
        floor32 = _mm512_set1_epi32(static_cast<std::int32_t>(v.floor < INT32_MAX ? v.floor : INT32_MAX));
    }
    const __m512i bias = _mm512_set1_epi8(static_cast<char>(score_bias));
    const __m512i open = _mm512_set1_epi8(static_cast<char>(v.first_gap));
    const __m512i extend = _mm512_set1_epi8(static_cast<char>(v.extend));
    __m512i best = zero;
    for (std::int64_t j = 0; j < width; ++j) {
        if (stopping && j % local_check == 0 && j > 0) {
            // A lane is hopeless when its best plus the rest stays below the
            // floor. (One whose best has saturated is scored again by the
            // caller, finished or not.)
            __m512i wide[4];
            widen_8_to_32(best, wide);
            std::uint64_t hopeless = 0;
            for (int q = 0; q < 4; ++q)
                hopeless |= std::uint64_t{_mm512_cmplt_epi32_mask(_mm512_add_epi32(wide[q], rest[4 * (j / local_check) + q]), floor32)}
                            << (16 * q);
            if ((hopeless | ~v.live) == ~std::uint64_t{0}) break;
        }
        const __m512i classes = _mm512_load_si512(v.t_cols + j * 64);
        __m512i diagonal = zero, f = zero, opened_above = zero;
#pragma GCC unroll 2
        for (std::int64_t i = 0; i < n; ++i) {
            const __m512i left = _mm512_load_si512(h_before + i);
            const __m512i e = _mm512_load_si512(e_here + i);
            const __m512i score = _mm512_permutexvar_epi8(classes, _mm512_load_si512(v.q_rows + i * 64));
            __m512i h = _mm512_subs_epu8(_mm512_adds_epu8(diagonal, score), bias);
            f = _mm512_max_epu8(_mm512_subs_epu8(f, extend), opened_above);
            h = _mm512_max_epu8(h, _mm512_max_epu8(e, f));
            best = _mm512_max_epu8(best, h);
            opened_above = _mm512_subs_epu8(h, open);
            // E of this row in the next column.
            _mm512_store_si512(e_here + i, _mm512_max_epu8(_mm512_subs_epu8(e, extend), opened_above));
            _mm512_store_si512(h_before + i, h);
            diagonal = left;
        }
    }
    alignas(64) std::uint8_t lanes[64];
    _mm512_store_si512(lanes, best);
    for (int j = 0; j < batch_lanes; ++j) v.best[j] = lanes[j];
}
