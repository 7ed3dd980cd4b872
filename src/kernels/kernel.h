// The diagonal-score kernels and their registry. This header carries no
// vector types; each kernel lives in its own file, built for its own
// instruction set, and reads only the views below. The scorer builds what
// they read; nothing else calls a kernel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "score/blosum62.h"
#include "score/diagonal_score.h"
#include "score/bounds.h"
#include "score/masking.h"

// In masked copies (see score/masking.h), masked letters are classes of
// their own, masked_class_first + their place in the alphabet (32..57),
// which only the gapped scorers' rows and tables tell apart: position rows
// built for the diagonal score hold 0 there, as for any byte that is not
// a letter, and the profile kernels never see them.
constexpr int masked_class_first = 32;
// The class of byte b of a masked copy, when masked letters are told apart.
inline std::uint8_t letter_class(unsigned char b, bool masking) {
    if (masking && is_masked(b)) return static_cast<std::uint8_t>(masked_class_first + (b - masked_letters));
    return letter_class(b);
}
// The classes of t's bytes, in order, into out: what the striped kernels
// read of a target.
inline void classes_of_bytes(std::string_view t, bool masking, std::vector<std::uint8_t>& out) {
    out.resize(t.size());
    for (std::size_t j = 0; j < t.size(); ++j) out[j] = letter_class(static_cast<unsigned char>(t[j]), masking);
}
// A byte of class c, masked classes included (the bytes a class holds all
// score alike), or -1 for a number that is no class.
inline int byte_of_class(int c) {
    if (c < other_class) return 'A' + c;
    if (c == other_class) return 0;
    if (c >= masked_class_first && c < masked_class_first + 26) return masked_letters + (c - masked_class_first);
    return -1;
}

// Kernels sum scores plus this bias, so that every summand is 0 or more
// and unsigned sums work. Unrelated to the overhang penalty.
constexpr int score_bias = -lowest_score;
// The most a biased summand can be (15): n of them fit in an unsigned
// 8-bit sum for n up to steps_in_8_bits (17), in a 16-bit one for
// 256 times that.
constexpr int biased_highest = highest_score + score_bias;
constexpr int steps_in_8_bits = 255 / biased_highest;
static_assert(score_bias >= 0 && biased_highest > 0);
static_assert(steps_in_8_bits * 256 * biased_highest <= 65535, "16-bit sums overflow");

// Scores of 0 kept on both sides of every profile row, so that a group of
// diagonals that overhangs the query reads them instead of leaving the row.
// At least the widest group of diagonals a profile kernel sums at once.
constexpr std::int64_t profile_pad = 256;

// The longest sequence a pair_view may hold. A profile kernel keeps 32-bit
// sums of biased scores; at this length they reach 94% of the 32-bit range
// (15 * 2^27 of 2^31 - 1), and scores less their overhang penalties, like
// the query's prefix sums of best scores, stay within it too. Longer pairs
// go to the plain scorer, which sums in 64 bits.
constexpr std::int64_t profile_length_limit = std::int64_t{1} << 27;
static_assert(profile_length_limit * biased_highest <= INT32_MAX, "a profile kernel's biased sums overflow");
static_assert(-(score_bias + overhang_penalty) * profile_length_limit >= INT32_MIN, "a score less its penalty overflows");
static_assert(profile_length_limit * highest_score <= INT32_MAX, "prefix sums of best scores overflow");

// What a profile kernel sees of one pair. Row c of the query's profile
// (c < letter_classes) holds, at rows[c * stride + p] for p in 0..n-1, the
// score of query byte p against a letter of class c plus score_bias, and
// score_bias alone for p in -profile_pad..-1 and n..n+profile_pad-1. The
// target is its class codes. n and m are at most profile_length_limit.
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
    std::int64_t floor;              // no_floor: every diagonal is finished
    const std::int32_t* q_best;      // [n + 1], or nullptr
    std::int64_t* cells;             // out, or nullptr: adds the residue pairs it summed
};
// The best admitted diagonal's score (no_score when none scores above it).
using pair_fn = std::int32_t (*)(const pair_view&);

// Targets scored side by side, one per lane: a batch of batch_lanes,
// taken batch_tile positions at a time (as many as 8-bit sums hold),
// batch_wide diagonals at a time.
constexpr int batch_lanes = 64;
constexpr int batch_tile = steps_in_8_bits;
constexpr int batch_wide = 8;

// A class that reads 0 from every position row: target columns hold it
// past the batch's width.
constexpr std::uint8_t pad_class = 63;

// Zero rows kept before and after a query's position rows, so that a tile
// of diagonals that overhangs the query reads them. A tile starting at
// target position q0 takes the diagonals d that meet it, so that q0 + d
// runs from -(batch_tile - 1) to n - 1, batch_wide of them at a time from
// the first: it reads rows q0 + d + i + k for i < batch_tile and
// k < batch_wide.
constexpr std::int64_t batch_rows_before = batch_tile - 1;
constexpr std::int64_t batch_rows_after = batch_tile + batch_wide - 2;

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
    std::int64_t floor;             // no_floor: every diagonal is finished
    const std::int32_t* q_best;     // [n + 1]
    std::uint8_t* scratch;          // 64-byte aligned, batch_scratch(d_hi - d_lo + 1).bytes
    std::int32_t* best;             // [batch_lanes] out: best diagonal score
    std::int64_t* cells;            // out, or nullptr: adds the lane positions it summed
};
using batch_fn = void (*)(const batch_view&);

// How a batch kernel carves its scratch for the given number of
// diagonals, in bytes from its start: two vectors of 16-bit sums and four
// of 32-bit sums a diagonal (with room for a last pass of batch_wide
// past the end), then each diagonal's least end overhang (32 bits) and
// whether it was stopped (a byte).
struct batch_scratch_plan {
    std::size_t sums16, sums32, end_gaps, stopped, bytes;
};
[[gnu::always_inline]] constexpr batch_scratch_plan batch_scratch(std::int64_t diagonals) {
    const auto count = static_cast<std::size_t>(diagonals), passes = count + batch_wide;
    batch_scratch_plan p{};
    p.sums16 = 0;
    p.sums32 = p.sums16 + passes * 2 * batch_lanes;
    p.end_gaps = p.sums32 + passes * 4 * batch_lanes;
    p.stopped = p.end_gaps + count * sizeof(std::int32_t);
    p.bytes = p.stopped + count;
    return p;
}

// What a local-alignment batch kernel sees of one query and up to
// batch_lanes targets, laid out as for a batch kernel (q_rows, t_cols,
// width as in batch_view). Each lane's Smith-Waterman score with affine
// gaps (a gap's first position costs first_gap, each further one extend)
// is computed in 8-bit saturating lanes: a lane whose score reaches
// local_batch_saturated may have saturated, and its score is then only a
// lower bound.
//
// The kernel may stop once no lane of live can reach floor: a lane's score
// is then exact when it is floor or more, and below floor (as its true
// score is) otherwise. It looks every local_check target positions: a
// lane's score is at most its best so far plus what its target's
// positions left can add, each at most its best score against the query.
struct local_batch_view {
    const std::uint8_t* q_rows;     // 64-byte aligned
    std::int64_t n;
    const std::uint8_t* t_cols;     // 64-byte aligned
    std::int64_t width;             // the longest target
    std::uint8_t first_gap, extend;
    std::int64_t floor;             // no_floor: every lane is finished
    std::uint64_t live;             // bit j: lane j's score matters
    std::uint8_t* scratch;          // 64-byte aligned, local_scratch_bytes(n, width)
    std::int32_t* best;             // [batch_lanes] out
};
constexpr std::int64_t local_check = 16;
static_assert(local_check * biased_highest <= 255, "a check's 8-bit sums overflow");
// The scratch a local-alignment batch kernel needs: two vectors a query
// position, and 32-bit sums for every lane at every check.
constexpr std::int64_t local_scratch_bytes(std::int64_t n, std::int64_t width) {
    return 64 * 2 * n + 4 * 64 * (width / local_check + 1);
}
using local_batch_fn = void (*)(const local_batch_view&);
constexpr std::int32_t local_batch_saturated = 255 - biased_highest;

// What an alignment pass sees of one anti-diagonal: Gotoh's recurrences
// for local alignment, in 32-bit values, one anti-diagonal at a time (cell
// (i, j), of s[i - 1] against t[j - 1], lies on anti-diagonal i + j, and
// no cell depends on another of its own). Rows lo..hi of anti-diagonal k,
// each cell from the two before it: h2 (H of k - 2) and h1, e1, f1 (H, E,
// F of k - 1), into h0, e0, f0; by row. E is a gap in s (along the row), F
// a gap in t (down the column); first_gap and extend are what a gap's
// first and each further position cost. The score of cell (i, k - i) is
// scores[a * class_row + b], a the class of s[i - 1] (s_class[i - 1]) and
// b that of t[k - i - 1] (t_class_reversed[m - k + i]: t's classes last
// first). An opening wins a tie with an extension, a match column one
// with a gap in s, and that one with a gap in t. The pass writes each
// cell's choices into choice[i - lo], and returns the first row whose
// cell reaches best (the pair's score, known beforehand), or no_row.
// Rows past hi: see choice_overrun.
constexpr int class_row = 64;  // classes to a row of the class scores: a power of two
static_assert(class_row >= masked_class_first + 26 && masked_class_first + 26 <= pad_class);
// A cell's choices, in a byte: where its best path comes from (the bits of
// from_mask), and whether the best path with a gap in s (along the row)
// and in t (down the column) extends one.
enum : std::uint8_t { from_none = 0, from_match = 1, from_row_gap = 2, from_column_gap = 3, from_mask = 3,
                      row_gap_extends = 4, column_gap_extends = 8 };
struct antidiagonal_view {
    std::int32_t lo, hi, k, m;
    std::int32_t first_gap, extend;
    const std::int32_t* scores;
    const std::int32_t* s_class;
    const std::int32_t* t_class_reversed;
    const std::int32_t *h2, *h1, *e1, *f1;
    std::int32_t *h0, *e0, *f0;
    std::int32_t best;
    std::uint8_t* choice;
};
constexpr std::int32_t no_row = INT32_MAX;
// A pass works out rows lo..hi rounded up to whole vectors: up to
// choice_overrun rows past hi, reading and writing every array past its
// last row and choice past its last cell. No cell of the matrix reads
// what they hold.
constexpr std::int32_t choice_overrun = 63;
using antidiagonal_fn = std::int32_t (*)(const antidiagonal_view&);

// Instruction sets a kernel may need, as bits.
enum : unsigned {
    isa_sse41 = 1u << 0,
    isa_avx2 = 1u << 1,
    isa_avx512bw = 1u << 2,
    isa_avx512vbmi = 1u << 3,
};
// The instruction sets this CPU has.
unsigned cpu_isa();

// How a level takes the diagonal score's work: the plain scorer on raw
// bytes, a profile kernel one pair at a time, or a batch kernel
// batch_lanes targets at once.
enum class kernel_family { plain, profile, batch };

// What a level's own striped scorer sees of one pair: the query's profile
// in 16-bit lanes, striped_lanes to a vector (the score of query position
// l * segments + g against class c at profile[(c * segments + g) *
// striped_lanes + l], a very low score past the query's end), the
// target's classes (letter_class) and scratch. It returns the pair's
// Smith-Waterman score, gaps costing first_gap for their first position
// and extend for each further one (first_gap > extend), or
// striped_saturated when a cell may have passed striped_highest.
struct striped_view {
    const std::int16_t* profile;  // 64-byte aligned
    std::int64_t segments;
    const std::uint8_t* t_class;
    std::int64_t m;
    std::int16_t first_gap, extend;
    std::int16_t* scratch;        // 64-byte aligned, striped_scratch_values(segments) values
};
constexpr int striped_lanes = 32;
constexpr std::int32_t striped_highest = INT16_MAX - 128, striped_saturated = -1;
constexpr std::int64_t striped_scratch_values(std::int64_t segments) { return 4 * segments * striped_lanes; }
using striped16_fn = std::int32_t (*)(const striped_view&);

// A query's profile for the striped kernels (see striped_view), in 64-byte
// aligned storage; classes of masked letters only with masking.
struct striped_profile {
    std::vector<std::int16_t> values;
    std::int16_t* profile = nullptr;
    std::int64_t segments = 0;
};
striped_profile make_striped_profile(std::string_view s, bool masking);
// The first 64-byte boundary in v, which holds 32 values to spare.
inline std::int16_t* at_64_bytes(std::vector<std::int16_t>& v) {
    return v.data() + (64 - reinterpret_cast<std::uintptr_t>(v.data()) % 64) % 64 / sizeof(std::int16_t);
}

// What a striped alignment pass sees: the columns of t first..last - 1
// (t_class: all of t's classes), from the state that h and e hold (H and
// E of column first - 1, by segment, as striped_view lays out rows; 0 and
// the lowest value before the first column), which it leaves as they
// are after the last; choices for each column's rows in the striped
// order, striped_lanes bytes a segment, the choice bytes of alignment.h's
// pass (from which cell a path comes, whether its gaps extend) at
// choice[((j - first) * segments + g) * striped_lanes + l]; and for each
// column the first row (1-based) whose cell reaches best, or no_row, at
// first_row[j - first]. Every value must stay at most striped_highest:
// best, the pair's score, is.
struct striped_choices_view {
    const std::int16_t* profile;
    std::int64_t segments;
    const std::uint8_t* t_class;
    std::int64_t first, last;
    std::int16_t first_gap, extend, best;
    std::int16_t *h, *e;           // 64-byte aligned, segments * striped_lanes each
    std::int16_t* scratch;         // 64-byte aligned, 4 * segments * striped_lanes
    std::uint8_t* choice;
    std::int32_t* first_row;
};
using striped_choices_fn = void (*)(const striped_choices_view&);

// The instruction set of parasail's striped scorer that a level uses for
// gapped scores: none (the plain scorer), or one the level's CPUs have.
enum class striped_isa { none, sse2, sse41, avx2, neon };

// One instruction-set level: the code of every family built for it, which
// every stage of a run takes (--kernel names a level). A family a level
// lacks is nullptr (a local batch: each pair goes to the striped scorer).
struct kernel_info {
    const char* name;
    unsigned needs;                  // instruction sets it requires
    kernel_family family;            // of the diagonal score
    pair_fn pair;                    // kernel_family::profile: the kernel; batch: for pairs too long for its rows
    batch_fn batch;                  // for kernel_family::batch
    local_batch_fn local;            // local alignment of a batch, or nullptr
    antidiagonal_fn align_choices;   // the alignment pass
    striped_isa striped;
    striped16_fn striped16 = nullptr;  // own 16-bit scorer, in place of parasail's, or nullptr
    striped_choices_fn striped_choices = nullptr;  // 16-bit alignment pass, or nullptr
};

// Every level this build has, best first: the first one a CPU runs is its
// default. The plain one, last, runs anywhere.
const std::vector<kernel_info>& all_kernels();
// Whether this CPU can run the level.
bool kernel_supported(const kernel_info& k);
// The levels this CPU runs, best first.
std::vector<const kernel_info*> runnable_kernels();
// The best level this CPU runs.
const kernel_info& best_kernel();
// The level called name, or nullptr.
const kernel_info* find_kernel(std::string_view name);
// What a level holds, for --kernel list.
std::string kernel_description(const kernel_info& k);
