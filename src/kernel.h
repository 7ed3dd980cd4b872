// The diagonal-score kernels: one plain scorer and one vector kernel per
// instruction set, chosen once at start. This header carries no vector
// types; each kernel lives in its own file, built for its own instruction set.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// Letters A..Z (either case) are classes 0..25; every other byte is class
// 26, which scores 0 against everything.
constexpr int letter_classes = 27;

// Scores of 0 kept on both sides of every profile row, so that a group of
// diagonals that overhangs the query reads them instead of leaving the row.
// Must be at least the widest group of diagonals a kernel sums at once.
constexpr std::int64_t profile_pad = 256;

// Profiles hold scores plus this bias, so that every entry is 0..15.
constexpr int profile_bias = 4;

// What a kernel sees of one pair. The vector kernels read the query's
// profile: row c (c in 0..26) holds, at rows[c * stride + p] for p in
// 0..n-1, the score of query byte p against a letter of class c plus
// profile_bias, and profile_bias alone (a score of 0) for p in
// -profile_pad..-1 and n..n+profile_pad-1. The target is its class codes.
// The plain scorer reads the raw bytes instead.
struct pair_view {
    std::string_view s, t;           // raw bytes: query, target
    std::int64_t n, m;               // their lengths
    const std::uint8_t* rows;        // profile of s, at position 0 of row 0
    std::int64_t stride;             // distance between profile rows
    const std::uint8_t* t_classes;   // class code of each byte of t
    std::int64_t lo, hi;             // admitted diagonals (lo <= hi)
    std::int32_t mld;                // for the plain scorer
};

// The best diagonal score of the pair (the caller has already checked that
// at least one diagonal is admitted).
using kernel_fn = std::int32_t (*)(const pair_view&);

// Targets scored side by side, one per lane: a batch of batch_lanes.
constexpr int batch_lanes = 64;

// What a batch kernel sees of one query and up to batch_lanes targets.
// The query is its position rows: row p (64 bytes at q_rows + 64 * p, for
// p in 0..n-1) holds at byte c the score of query byte p against a letter
// of class c plus profile_bias (profile_bias alone for c >= 26). The
// targets are their class codes in columns: byte j of row q (at
// t_cols + 64 * q) is the class of target j's byte q, and class 26 past its
// end. Lanes with lo[j] > hi[j] take no part.
struct batch_view {
    const std::uint8_t* q_rows;     // 64-byte aligned
    std::int64_t n;
    const std::uint8_t* t_cols;     // 64-byte aligned
    std::int64_t width;             // rows of t_cols: the longest target
    const std::int64_t* m;          // [batch_lanes] target lengths
    const std::int64_t* lo;         // [batch_lanes] admitted diagonals
    const std::int64_t* hi;
    std::int32_t* best;             // [batch_lanes] out: best diagonal score
};
using batch_fn = void (*)(const batch_view&);

// A kernel scores either one pair at a time (fn) or a batch (batch).
struct kernel_info {
    const char* name;
    kernel_fn fn;
    batch_fn batch;
    bool uses_profile;  // fn reads the profile and class codes
};

// Every kernel this build has, plain scorer first.
const std::vector<kernel_info>& all_kernels();
// Whether this CPU can run the kernel.
bool kernel_supported(const kernel_info& k);
// The fastest kernel this CPU runs.
const kernel_info& best_kernel();
// The kernel called name, or nullptr.
const kernel_info* find_kernel(std::string_view name);

// Class code of a byte.
std::uint8_t letter_class(unsigned char b);
// Fills prof with the padded profile of s; the rows begin at
// prof.data() + profile_pad, stride n + 2 * profile_pad.
void build_profile(std::string_view s, std::vector<std::uint8_t>& prof);

// Fills rows with the position rows of s (see batch_view), 64-byte
// aligned, and returns where they begin.
const std::uint8_t* build_position_rows(std::string_view s, std::vector<std::uint8_t>& rows);
// Writes the class columns of up to batch_lanes targets (see batch_view),
// width rows, to out.
void build_target_columns(const std::vector<std::string_view>& targets, std::int64_t width, std::uint8_t* out);
// A 64-byte aligned place for bytes bytes in buf.
std::uint8_t* aligned_bytes(std::vector<std::uint8_t>& buf, std::size_t bytes);

// Scores s against t under mld with kernel k, building what it reads: the
// whole pipeline of one pair, for tests and tools. Equals
// fasta_score_plain(s, t, mld) for every kernel.
std::int32_t score_pair(const kernel_info& k, std::string_view s, std::string_view t, std::int32_t mld);
// The same for up to batch_lanes targets at once.
std::vector<std::int32_t> score_targets(const kernel_info& k, std::string_view s,
                                        const std::vector<std::string_view>& targets, std::int32_t mld);
