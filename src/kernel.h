// The diagonal-score kernels and their registry. This header carries no
// vector types; each kernel lives in its own file, built for its own
// instruction set, and reads only the views below. The scorer builds what
// they read; nothing else calls a kernel.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "score.h"

// Letters A..Z (either case) are classes 0..25; every other byte is
// other_class, which scores 0 against everything.
constexpr int other_class = 26;
constexpr int letter_classes = 27;

// Kernels sum scores plus this bias, so that every summand is 0..15 and
// unsigned 8-bit sums stay exact for 17 positions. Unrelated to the
// overhang penalty.
constexpr int score_bias = 4;

// Scores of 0 kept on both sides of every profile row, so that a group of
// diagonals that overhangs the query reads them instead of leaving the row.
// At least the widest group of diagonals a profile kernel sums at once.
constexpr std::int64_t profile_pad = 256;

// What a profile kernel sees of one pair. Row c of the query's profile
// (c < letter_classes) holds, at rows[c * stride + p] for p in 0..n-1, the
// score of query byte p against a letter of class c plus score_bias, and
// score_bias alone for p in -profile_pad..-1 and n..n+profile_pad-1. The
// target is its class codes.
//
// A group of diagonals that cannot reach floor may be left unfinished: the
// result is then exact when it is floor or more, and below floor (as the
// pair's true best is) otherwise. q_best holds the prefix sums of the
// query's best residue scores (n + 1 of them), by which the kernel knows
// what the positions it has not summed can add at most.
struct pair_view {
    std::int64_t n, m;               // query and target lengths
    const std::uint8_t* rows;        // profile of the query, at position 0 of row 0
    std::int64_t stride;             // distance between profile rows
    const std::uint8_t* t_classes;   // class code of each target byte
    std::int64_t lo, hi;             // admitted diagonals (lo <= hi)
    std::int64_t floor;              // INT64_MIN: every diagonal is finished
    const std::int32_t* q_best;      // [n + 1], or nullptr
};
// The best admitted diagonal's score (no_score when none scores above it).
using pair_fn = std::int32_t (*)(const pair_view&);

// Targets scored side by side, one per lane: a batch of batch_lanes,
// taken batch_tile positions at a time.
constexpr int batch_lanes = 64;
constexpr int batch_tile = 17;

// A class that reads 0 from every position row: target columns hold it
// past the batch's width.
constexpr std::uint8_t pad_class = 63;

// Zero rows kept before and after a query's position rows, so that a tile
// of diagonals that overhangs the query reads them.
constexpr std::int64_t batch_rows_before = 17, batch_rows_after = 24;

// What a batch kernel sees of one query and up to batch_lanes targets.
// The query is its position rows: row p (64 bytes at q_rows + 64 * p, for
// p in 0..n-1) holds at byte c the score of query byte p against a letter
// of class c plus score_bias (score_bias alone for c = other_class, 0 for
// c > other_class); the batch_rows_before rows before it and the
// batch_rows_after rows after the last are all 0. The targets are their
// class codes in columns: byte j of row q (at t_cols + 64 * q) is the
// class of target j's byte q, other_class past its end, and pad_class in
// the batch_tile rows from width on. Lanes with lo[j] > hi[j] take no
// part; d_lo..d_hi spans the others' diagonals.
//
// A diagonal that cannot reach floor for any lane may be left unfinished:
// a lane's best is then exact when it is floor or more, and below floor
// (as its true best is) otherwise. q_best holds the prefix sums of the
// query's best residue scores (n + 1 of them), by which the kernel knows
// what the positions it has not summed can add at most.
struct batch_view {
    const std::uint8_t* q_rows;     // 64-byte aligned
    std::int64_t n;
    const std::uint8_t* t_cols;     // 64-byte aligned
    std::int64_t width;             // the longest target
    const std::int64_t* m;          // [batch_lanes] target lengths
    const std::int64_t* lo;         // [batch_lanes] admitted diagonals
    const std::int64_t* hi;
    std::int64_t d_lo, d_hi;        // d_lo <= d_hi
    std::int64_t floor;             // INT64_MIN: every diagonal is finished
    const std::int32_t* q_best;     // [n + 1]
    std::uint8_t* sums;             // 64-byte aligned, batch_sum_bytes(d_hi - d_lo + 1)
    std::int32_t* best;             // [batch_lanes] out: best diagonal score
};
using batch_fn = void (*)(const batch_view&);

// The scratch a batch kernel needs for its running sums and its notes on
// diagonals.
constexpr std::size_t batch_sum_bytes(std::int64_t diagonals) {
    return static_cast<std::size_t>(diagonals + 4) * (6 * 64 + 8) + 64;
}

// Instruction sets a kernel may need, as bits.
enum : unsigned {
    isa_sse41 = 1u << 0,
    isa_avx2 = 1u << 1,
    isa_avx512bw = 1u << 2,
    isa_avx512vbmi = 1u << 3,
};
// The instruction sets this CPU has.
unsigned cpu_isa();

// How a kernel takes its work: the plain scorer on raw bytes, a profile
// kernel one pair at a time, or a batch kernel batch_lanes targets at once.
enum class kernel_family { plain, profile, batch };

struct kernel_info {
    const char* name;
    unsigned needs;        // instruction sets it requires
    int rank;              // the highest-ranked supported kernel is the default
    kernel_family family;
    pair_fn pair;          // kernel_family::profile: the kernel; batch: for lanes a batch would carry at a loss
    batch_fn batch;        // for kernel_family::batch
};

// Every kernel this build has, the plain scorer first.
const std::vector<kernel_info>& all_kernels();
// Whether this CPU can run the kernel.
bool kernel_supported(const kernel_info& k);
// The kernels this CPU runs, best first.
std::vector<const kernel_info*> runnable_kernels();
// The highest-ranked kernel this CPU runs.
const kernel_info& best_kernel();
// The kernel called name, or nullptr.
const kernel_info* find_kernel(std::string_view name);
