// The batch diagonal kernel for AVX-512 VBMI: 64 targets side by side, one
// per byte lane, scored against one query.
//
// For diagonal d and target position q, lane j needs the score of query
// byte q + d against target j's byte q. Query position row q + d holds that
// byte's score against every letter class, and the class column row q holds
// each target's class at q, so one vpermb (a 64-entry table lookup per
// lane) gives all 64 scores, and one add sums them: both loads aligned,
// both streams sequential.
//
// Positions are taken in tiles of batch_tile, every diagonal per tile,
// batch_wide diagonals at a time sharing each class row, so that the tile's class rows
// and the query rows it meets stay in the first-level cache. The zero rows
// around the query and the pad class past the targets make every tile
// whole: a diagonal reads 0 wherever it does not overlap.
//
// Sums carry score_bias per position (entries 0..biased_highest): exact in
// 8 bits for a tile, then widened into 16-bit sums (even and odd lanes apart, exact
// for 256 tiles), which go into 32-bit sums only for longer sequences. The
// bias comes off per diagonal: every lane takes the same positions, and a
// lane past its target's end reads other_class, whose entry is the bias
// alone.
//
// Every other tile, a diagonal whose lanes cannot reach the floor even if
// every position left scored its best is stopped. Lanes may come in any
// order.
#include <immintrin.h>

#include "kernels/kernel.h"
#include "score/bounds.h"

namespace {

// Diagonals summed side by side over a tile, sharing its class rows.
constexpr int wide = batch_wide;
static_assert(batch_tile * biased_highest <= 255, "8-bit sums overflow within a tile");
// Tiles between widenings of the 16-bit sums into 32-bit ones.
constexpr std::int64_t tiles_16bit = 256;
static_assert(tiles_16bit * batch_tile * biased_highest <= 65535, "16-bit sums overflow");
// Tiles between looks for diagonals that cannot reach the floor.
constexpr std::int64_t tiles_between_checks = 2;

inline std::int64_t at_least(std::int64_t a, std::int64_t b) { return a > b ? a : b; }
inline std::int64_t at_most(std::int64_t a, std::int64_t b) { return a < b ? a : b; }
inline std::int64_t magnitude(std::int64_t a) { return a < 0 ? -a : a; }

// The 32-bit sums are kept in the order unpacking the 16-bit ones gives:
// element e of vector v is lane lane_of(v, e).
inline int lane_of(int v, int e) { return (v == 0 ? 0 : v == 1 ? 32 : v == 2 ? 8 : 40) + e + (e >= 8 ? 8 : 0); }

// The 16-bit sums of even and odd lanes as four vectors of 32-bit sums.
inline void widen_16_to_32(__m512i even16, __m512i odd16, __m512i out[4]) {
    const __m512i lo = _mm512_unpacklo_epi16(even16, odd16);
    const __m512i hi = _mm512_unpackhi_epi16(even16, odd16);
    out[0] = _mm512_cvtepu16_epi32(_mm512_castsi512_si256(lo));
    out[1] = _mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(lo, 1));
    out[2] = _mm512_cvtepu16_epi32(_mm512_castsi512_si256(hi));
    out[3] = _mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(hi, 1));
}

// Adds the scores of the wide diagonals d.. over the tile q0.. to their
// 16-bit sums at a16 (two vectors each). Query row r of the tile serves
// diagonal d + k at tile position r - k: taken row by row, each row and
// each class row is loaded once a tile (loads, not lookups, bound the
// kernel otherwise). Each accumulator is pinned after every add, so that
// the compiler keeps one chain of adds per diagonal in a register instead
// of reordering them into trees that spill.
inline void add_tile(const batch_view& b, std::int64_t d, std::int64_t q0, __m512i* a16) {
    const std::uint8_t* cols = b.t_cols + q0 * 64;
    const std::uint8_t* rows = b.q_rows + (d + q0) * 64;
    // Opaque to the compiler, so that it addresses the rows from these two
    // pointers instead of keeping offsets of its own live.
    asm("" : "+r"(cols), "+r"(rows));
    __m512i acc[wide], classes[batch_tile];
    for (int k = 0; k < wide; ++k) acc[k] = _mm512_setzero_si512();
#pragma GCC unroll 32
    for (int r = 0; r < batch_tile + wide - 1; ++r) {
        if (r < batch_tile) classes[r] = _mm512_load_si512(cols + r * 64);
        const __m512i row = _mm512_load_si512(rows + r * 64);
#pragma GCC unroll 8
        for (int k = 0; k < wide; ++k) {
            if (r - k < 0 || r - k >= batch_tile) continue;
            acc[k] = _mm512_add_epi8(acc[k], _mm512_permutexvar_epi8(classes[r - k], row));
            asm("" : "+v"(acc[k]));
        }
    }
    const __m512i low_bytes = _mm512_set1_epi16(0xff);
    for (int k = 0; k < wide; ++k) {
        a16[2 * k] = _mm512_add_epi16(a16[2 * k], _mm512_and_si512(acc[k], low_bytes));
        a16[2 * k + 1] = _mm512_add_epi16(a16[2 * k + 1], _mm512_srli_epi16(acc[k], 8));
    }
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
    const std::int64_t d_lo = b.d_lo, d_hi = b.d_hi, diagonals = d_hi - d_lo + 1;
    const batch_scratch_plan plan = batch_scratch(diagonals);
    auto* acc16 = reinterpret_cast<__m512i*>(b.scratch + plan.sums16);
    auto* sum32 = reinterpret_cast<__m512i*>(b.scratch + plan.sums32);
    auto* end_gap = reinterpret_cast<std::int32_t*>(b.scratch + plan.end_gaps);
    auto* stopped = b.scratch + plan.stopped;
    for (std::int64_t i = 0; i < 2 * (diagonals + wide); ++i) acc16[i] = _mm512_setzero_si512();
    for (std::int64_t i = 0; i < diagonals; ++i) stopped[i] = 0;

    // Stopping needs a floor, and 16-bit sums that hold all the positions
    // summed so far (no widening into 32 bits yet).
    const bool stopping = may_stop(b.floor, b.q_best);
    if (stopping) {
        // Each lane's end overhang on diagonal d is |d - (n - m)|: the least
        // of them over the lanes taking part. Lanes usually come shortest
        // first: taken from the last, their offsets come in the order the
        // sort wants, and it costs one pass.
        std::int64_t offsets[batch_lanes];
        int count = 0;
        for (int j = batch_lanes - 1; j >= 0; --j)
            if (b.lo[j] <= b.hi[j]) offsets[count++] = b.n - b.m[j];
        least_end_gaps(offsets, count, d_lo, d_hi, end_gap);
    }

    // Diagonal d overlaps the query at target positions max(0, -d) ..
    // min(width, n - d) - 1. live_lo..live_hi: the diagonals not stopped at
    // either end.
    std::int64_t live_lo = d_lo, live_hi = d_hi;
    const std::int64_t q_first = at_least(0, -d_hi);
    std::int64_t tiles = 0, widenings = 0;
    for (std::int64_t t0 = q_first; live_lo <= live_hi && t0 < at_most(b.width, b.n - live_lo); t0 += batch_tile) {
        const std::int64_t t1 = t0 + batch_tile;
        // The diagonals that meet this tile: q + d in 0..n-1 for some q.
        const std::int64_t first_d = at_least(live_lo, -(t1 - 1)), last_d = at_most(live_hi, b.n - 1 - t0);
        for (std::int64_t d = first_d; d <= last_d; d += wide) add_tile(b, d, t0, &acc16[2 * (d - d_lo)]);
        if (b.cells) *b.cells += ((last_d - first_d) / wide + 1) * wide * batch_tile * batch_lanes;
        ++tiles;
        if (tiles % tiles_16bit == 0) {
            for (std::int64_t i = 0; i < diagonals; ++i) {
                __m512i wider[4];
                widen_16_to_32(acc16[2 * i], acc16[2 * i + 1], wider);
                for (int v = 0; v < 4; ++v)
                    sum32[4 * i + v] = widenings ? _mm512_add_epi32(sum32[4 * i + v], wider[v]) : wider[v];
                acc16[2 * i] = acc16[2 * i + 1] = _mm512_setzero_si512();
            }
            ++widenings;
        }
        if (!stopping || widenings || tiles % tiles_between_checks) continue;
        for (std::int64_t d = first_d; d <= last_d; ++d) {
            const std::int64_t i = d - d_lo;
            const std::int64_t q_begin = at_least(0, -d), q_end = at_most(b.width, b.n - d);
            if (stopped[i] || t1 >= q_end) continue;
            // The rest can add at most what the query's positions left can
            // score; the overhang is at least |d| + the least end gap. Stop
            // when no lane can reach the floor.
            const std::int64_t rest = b.q_best[at_most(b.n, d + b.width)] - b.q_best[at_least(0, t1 + d)];
            const std::int64_t limit =
                hopeless_sum_limit(b.floor, rest, score_bias, t1 - q_begin, magnitude(d) + end_gap[i]);
            if (limit < 0) continue;
            const __m512i most = _mm512_set1_epi16(static_cast<short>(at_most(limit, 65535)));
            if (limit >= 65535 || (_mm512_cmpgt_epu16_mask(acc16[2 * i], most) |
                                   _mm512_cmpgt_epu16_mask(acc16[2 * i + 1], most)) == 0)
                stopped[i] = 1;
        }
        while (live_lo <= live_hi && stopped[live_lo - d_lo]) ++live_lo;
        while (live_hi >= live_lo && stopped[live_hi - d_lo]) --live_hi;
    }

    __m512i m[4], lo[4], hi[4], best[4];
    for (int v = 0; v < 4; ++v) {
        m[v] = _mm512_load_si512(m32 + 16 * v);
        lo[v] = _mm512_load_si512(lo32 + 16 * v);
        hi[v] = _mm512_load_si512(hi32 + 16 * v);
        best[v] = _mm512_set1_epi32(no_score);
    }
    const __m512i penalty_per_step = _mm512_set1_epi32(overhang_penalty);
    for (std::int64_t d = d_lo; d <= d_hi; ++d) {
        const std::int64_t i = d - d_lo;
        if (stopped[i]) continue;
        const std::int64_t q_begin = at_least(0, -d), q_end = at_most(b.width, b.n - d);
        __m512i sums[4];
        widen_16_to_32(acc16[2 * i], acc16[2 * i + 1], sums);
        if (widenings)
            for (int v = 0; v < 4; ++v) sums[v] = _mm512_add_epi32(sums[v], sum32[4 * i + v]);
        // score = sum - score_bias * steps - overhang_penalty * overhang,
        // where overhang = |d| + |d + m - n|; kept where d is admitted for
        // the lane.
        const __m512i dv = _mm512_set1_epi32(static_cast<std::int32_t>(d));
        const __m512i fixed = _mm512_set1_epi32(
            static_cast<std::int32_t>(score_bias * (q_end - q_begin) + overhang_penalty * magnitude(d)));
        const __m512i end_shift = _mm512_set1_epi32(static_cast<std::int32_t>(d - b.n));
        for (int v = 0; v < 4; ++v) {
            const __m512i end_overhang = _mm512_abs_epi32(_mm512_add_epi32(m[v], end_shift));
            const __m512i score = _mm512_sub_epi32(_mm512_sub_epi32(sums[v], fixed),
                                                   _mm512_mullo_epi32(end_overhang, penalty_per_step));
            const __mmask16 admitted = _mm512_cmple_epi32_mask(lo[v], dv) & _mm512_cmple_epi32_mask(dv, hi[v]);
            best[v] = _mm512_mask_max_epi32(best[v], admitted, best[v], score);
        }
    }
    for (int v = 0; v < 4; ++v) _mm512_store_si512(best32 + 16 * v, best[v]);
    for (int v = 0; v < 4; ++v)
        for (int e = 0; e < 16; ++e) b.best[lane_of(v, e)] = best32[v * 16 + e];
}
