// The batch diagonal kernel for AVX-512 VBMI: 64 targets side by side, one
// per byte lane, scored against one query.
//
// For diagonal d and target position q, lane j needs the score of query
// byte q + d against target j's byte q. Query position row q + d holds that
// byte's score against every letter class, and the class column row q holds
// each target's class at q, so one vpermb (a 64-entry table lookup per
// lane) gives all 64 scores, and one add sums them: both loads aligned,
// both streams sequential. Diagonals are visited one at a time, each over
// the positions where it overlaps the query.
//
// Sums carry score_bias per position (entries 0..15): exact in 8 bits for
// 17 positions, then widened into 16-bit sums (even and odd lanes apart,
// exact for 4352 positions) and those into 32-bit sums. The bias comes off
// per diagonal: every lane takes the same positions, and a lane past its
// target's end reads other_class, whose entry is the bias alone.
#include <immintrin.h>

#include "kernel.h"

namespace {

// Diagonals summed side by side over a tile, sharing its class rows.
constexpr int wide = 4;
constexpr int steps_8bit = 17;                          // 17 * 15 = 255

inline std::int64_t at_least(std::int64_t a, std::int64_t b) { return a > b ? a : b; }
inline std::int64_t at_most(std::int64_t a, std::int64_t b) { return a < b ? a : b; }

// The 32-bit sums are kept in the order unpacking the 16-bit ones gives:
// element e of vector v is lane lane_of(v, e).
inline int lane_of(int v, int e) {
    static const int base[4] = {0, 32, 8, 40};
    return base[v] + e + (e >= 8 ? 8 : 0);
}

inline void add_16_to_32(__m512i even16, __m512i odd16, __m512i sum32[4]) {
    const __m512i lo = _mm512_unpacklo_epi16(even16, odd16);
    const __m512i hi = _mm512_unpackhi_epi16(even16, odd16);
    sum32[0] = _mm512_add_epi32(sum32[0], _mm512_cvtepu16_epi32(_mm512_castsi512_si256(lo)));
    sum32[1] = _mm512_add_epi32(sum32[1], _mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(lo, 1)));
    sum32[2] = _mm512_add_epi32(sum32[2], _mm512_cvtepu16_epi32(_mm512_castsi512_si256(hi)));
    sum32[3] = _mm512_add_epi32(sum32[3], _mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(hi, 1)));
}

// Adds to acc8 the scores of diagonal d at target positions q0..q1-1.
inline __m512i add_scores(const batch_view& b, std::int64_t d, std::int64_t q0, std::int64_t q1) {
    const std::uint8_t* cols = b.t_cols;
    const std::uint8_t* rows = b.q_rows + d * 64;
    __m512i acc = _mm512_setzero_si512();
    auto step = [&](std::int64_t q) {
        const __m512i classes = _mm512_load_si512(cols + q * 64);
        const __m512i scores = _mm512_load_si512(rows + q * 64);
        acc = _mm512_add_epi8(acc, _mm512_permutexvar_epi8(classes, scores));
    };
    if (q1 - q0 == steps_8bit) {
#pragma GCC unroll 17
        for (int i = 0; i < steps_8bit; ++i) step(q0 + i);
    } else {
        for (std::int64_t q = q0; q < q1; ++q) step(q);
    }
    return acc;
}

// The same for the D diagonals d..d+D-1 over a whole tile q0..q0+16,
// each class row loaded once for all of them.
template <int D>
inline void add_scores_wide(const batch_view& b, std::int64_t d, std::int64_t q0, __m512i acc[D]) {
    const std::uint8_t* cols = b.t_cols + q0 * 64;
    const std::uint8_t* rows = b.q_rows + (d + q0) * 64;
    for (int k = 0; k < D; ++k) acc[k] = _mm512_setzero_si512();
#pragma GCC unroll 17
    for (int i = 0; i < steps_8bit; ++i) {
        const __m512i classes = _mm512_load_si512(cols + i * 64);
        for (int k = 0; k < D; ++k)
            acc[k] = _mm512_add_epi8(acc[k], _mm512_permutexvar_epi8(classes, _mm512_load_si512(rows + (i + k) * 64)));
    }
}

inline void widen(__m512i acc, __m512i* a16) {
    a16[0] = _mm512_add_epi16(a16[0], _mm512_and_si512(acc, _mm512_set1_epi16(0xff)));
    a16[1] = _mm512_add_epi16(a16[1], _mm512_srli_epi16(acc, 8));
}

}  // namespace

void diag_batch_avx512vbmi(const batch_view& b) {
    // Per-lane lengths and admitted diagonals, in the 32-bit sums' order.
    alignas(64) std::int32_t m32[64], lo32[64], hi32[64], best32[64];
    for (int v = 0; v < 4; ++v)
        for (int e = 0; e < 16; ++e) {
            const int j = lane_of(v, e);
            const bool on = b.lo[j] <= b.hi[j];
            m32[v * 16 + e] = static_cast<std::int32_t>(b.m[j]);
            lo32[v * 16 + e] = on ? static_cast<std::int32_t>(b.lo[j]) : 1;
            hi32[v * 16 + e] = on ? static_cast<std::int32_t>(b.hi[j]) : 0;
        }
    __m512i m[4], lo[4], hi[4], best[4];
    for (int v = 0; v < 4; ++v) {
        m[v] = _mm512_load_si512(m32 + 16 * v);
        lo[v] = _mm512_load_si512(lo32 + 16 * v);
        hi[v] = _mm512_load_si512(hi32 + 16 * v);
        best[v] = _mm512_set1_epi32(no_score);
    }
    const std::int64_t d_lo = b.d_lo, d_hi = b.d_hi;
    // Diagonal d overlaps the query at target positions max(0, -d) ..
    // min(width, n - d) - 1. The positions are taken in tiles of
    // steps_8bit, every diagonal per tile, so that the tile's class rows and
    // the query rows it meets stay in the first-level cache; each
    // diagonal's 16-bit sums wait in acc16 between tiles, and go into its
    // 32-bit sums in sum32 every 256 tiles.
    const std::int64_t diagonals = d_hi - d_lo + 1;
    auto* acc16 = reinterpret_cast<__m512i*>(b.sums);
    __m512i* sum32 = acc16 + 2 * diagonals;
    for (std::int64_t i = 0; i < 6 * diagonals; ++i) acc16[i] = _mm512_setzero_si512();
    const std::int64_t q_first = at_least(0, -d_hi), q_last = at_most(b.width, b.n - d_lo);
    std::int64_t tiles = 0;
    for (std::int64_t t0 = q_first; t0 < q_last; t0 += steps_8bit) {
        const std::int64_t t1 = t0 + steps_8bit;
        // The diagonals that meet this tile: q + d in 0..n-1 for some q.
        const std::int64_t first_d = at_least(d_lo, -(t1 - 1)), last_d = at_most(d_hi, b.n - 1 - t0);
        // Diagonals that cover the whole tile go four at a time.
        const bool tile_in_targets = t1 <= b.width;
        for (std::int64_t d = first_d; d <= last_d;) {
            __m512i* a = &acc16[static_cast<std::size_t>(2 * (d - d_lo))];
            if (tile_in_targets && d >= -t0 && d + wide - 1 <= last_d && d + wide - 1 <= b.n - t1) {
                __m512i acc[wide];
                add_scores_wide<wide>(b, d, t0, acc);
                for (int k = 0; k < wide; ++k) widen(acc[k], a + 2 * k);
                d += wide;
            } else {
                const std::int64_t q0 = at_least(t0, -d), q1 = at_most(at_most(t1, b.width), b.n - d);
                widen(add_scores(b, d, q0, q1), a);
                d += 1;
            }
        }
        if (++tiles % 256 == 0 || t1 >= q_last)
            for (std::int64_t i = 0; i < diagonals; ++i) {
                __m512i* a = &acc16[static_cast<std::size_t>(2 * i)];
                add_16_to_32(a[0], a[1], &sum32[static_cast<std::size_t>(4 * i)]);
                a[0] = a[1] = _mm512_setzero_si512();
            }
    }
    for (std::int64_t d = d_lo; d <= d_hi; ++d) {
        const std::int64_t q_begin = at_least(0, -d), q_end = at_most(b.width, b.n - d);
        // score = sum - score_bias * steps - overhang_penalty * overhang,
        // where overhang = |d| + |d + m - n|; kept where d is admitted for
        // the lane.
        const __m512i dv = _mm512_set1_epi32(static_cast<std::int32_t>(d));
        const __m512i fixed = _mm512_set1_epi32(
            static_cast<std::int32_t>(score_bias * (q_end - q_begin) + overhang_penalty * (d < 0 ? -d : d)));
        const __m512i end_shift = _mm512_set1_epi32(static_cast<std::int32_t>(d - b.n));
        const __m512i* sums = &sum32[static_cast<std::size_t>(4 * (d - d_lo))];
        for (int v = 0; v < 4; ++v) {
            const __m512i end_overhang = _mm512_abs_epi32(_mm512_add_epi32(m[v], end_shift));
            const __m512i penalty = _mm512_mullo_epi32(end_overhang, _mm512_set1_epi32(overhang_penalty));
            const __m512i score = _mm512_sub_epi32(_mm512_sub_epi32(sums[v], fixed), penalty);
            const __mmask16 admitted = _mm512_cmple_epi32_mask(lo[v], dv) & _mm512_cmple_epi32_mask(dv, hi[v]);
            best[v] = _mm512_mask_max_epi32(best[v], admitted, best[v], score);
        }
    }
    for (int v = 0; v < 4; ++v) _mm512_store_si512(best32 + 16 * v, best[v]);
    for (int v = 0; v < 4; ++v)
        for (int e = 0; e < 16; ++e) b.best[lane_of(v, e)] = best32[v * 16 + e];
}
