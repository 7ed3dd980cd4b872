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

// Zeros kept on both sides of every profile row, so that a group of
// diagonals that overhangs the query reads zeros instead of leaving the row.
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

struct kernel_info {
    const char* name;
    kernel_fn fn;
    bool uses_profile;  // false for the plain scorer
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

// Scores s against t under mld with kernel k, building what it reads: the
// whole pipeline of one pair, for tests and tools. Equals
// fasta_score_plain(s, t, mld) for every kernel.
std::int32_t score_pair(const kernel_info& k, std::string_view s, std::string_view t, std::int32_t mld);
