// Smith-Waterman with affine gaps for 64 targets side by side, one per
// byte lane, against one query, for AVX-512 VBMI: the batch layout's
// query position rows and target class columns, one vpermb a cell group
// for the 64 scores, and Gotoh's recurrences in unsigned saturating bytes.
//
// The query is taken in stripes of local_stripe positions. Within a
// stripe, columns are target positions, taken in order; down each column
// the stripe's query positions. Per query position the scratch keeps the
// column before's H and this column's gap along the target (E), taken in
// the column before; the gap down the column (F), the diagonal H and the
// H above less the cost of opening a gap travel in registers. H less the
// opening cost is taken once a cell and serves both kinds of gap. Per
// target position the scratch keeps the H and F of the stripe's last row,
// where the next stripe starts. A score s + score_bias comes from the
// rows, so H + s is adds(H, s + bias) less bias, saturating at 0 (the
// local restart) and at 255 (a lane the caller rescores). Past a target's
// end its class scores 0, which can carry a score along but never raise
// it.
#include <immintrin.h>

#include "kernel.h"

void local_batch_avx512vbmi(const local_batch_view& v) {
    const std::int64_t n = v.n, width = v.width;
    const std::int64_t stripe = n < local_stripe ? n : local_stripe;
    auto* h_before = reinterpret_cast<__m512i*>(v.scratch);
    __m512i* e_here = h_before + stripe;
    __m512i* last_h = e_here + stripe;
    __m512i* last_f = last_h + width;
    const __m512i zero = _mm512_setzero_si512();
    for (std::int64_t j = 0; j < width; ++j) last_h[j] = last_f[j] = zero;
    const __m512i bias = _mm512_set1_epi8(static_cast<char>(score_bias));
    const __m512i open = _mm512_set1_epi8(static_cast<char>(v.open + v.extend));
    const __m512i extend = _mm512_set1_epi8(static_cast<char>(v.extend));
    __m512i best = zero;
    for (std::int64_t first = 0; first < n; first += local_stripe) {
        const std::int64_t rows = n - first < stripe ? n - first : stripe;
        const std::uint8_t* q_rows = v.q_rows + first * 64;
        for (std::int64_t i = 0; i < rows; ++i) h_before[i] = e_here[i] = zero;
        // H of the row above the stripe, one column back.
        __m512i corner = zero;
        for (std::int64_t j = 0; j < width; ++j) {
            const __m512i classes = _mm512_load_si512(v.t_cols + j * 64);
            __m512i diagonal = corner, above = last_h[j], f = last_f[j];
            __m512i opened_above = _mm512_subs_epu8(above, open);
            corner = above;
#pragma GCC unroll 2
            for (std::int64_t i = 0; i < rows; ++i) {
                const __m512i left = _mm512_load_si512(h_before + i);
                const __m512i e = _mm512_load_si512(e_here + i);
                const __m512i score = _mm512_permutexvar_epi8(classes, _mm512_load_si512(q_rows + i * 64));
                __m512i h = _mm512_subs_epu8(_mm512_adds_epu8(diagonal, score), bias);
                f = _mm512_max_epu8(_mm512_subs_epu8(f, extend), opened_above);
                h = _mm512_max_epu8(h, _mm512_max_epu8(e, f));
                best = _mm512_max_epu8(best, h);
                opened_above = _mm512_subs_epu8(h, open);
                // E of this row in the next column.
                _mm512_store_si512(e_here + i, _mm512_max_epu8(_mm512_subs_epu8(e, extend), opened_above));
                _mm512_store_si512(h_before + i, h);
                diagonal = left;
                above = h;
            }
            last_h[j] = above;
            last_f[j] = f;
        }
    }
    alignas(64) std::uint8_t lanes[64];
    _mm512_store_si512(lanes, best);
    for (int j = 0; j < batch_lanes; ++j) v.best[j] = lanes[j];
}
