// What the kernels read, built from sequences: letter classes, a query's
// profile or position rows, the prefix sums of its best scores, and the
// second genome ordered by length and laid out once for a kernel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "genome.h"
#include "kernel.h"

// Position rows and class columns take 64 bytes per position, so a batch
// kernel takes only sequences up to this long: then the columns hold at
// most 64 * 65536 bytes more than the residues, and a query's rows at most
// that.
constexpr std::int64_t batch_length_limit = std::int64_t{1} << 16;

// The sum of the best scores of s's residues (each residue's best against
// any byte).
std::int64_t best_total(std::string_view s);

// The prefix sums of the best scores of s's residues (s.size() + 1 of
// them), into best; nullptr for a query longer than profile_length_limit,
// whose pairs the plain scorer takes.
const std::int32_t* best_prefix_of(std::string_view s, std::vector<std::int32_t>& best);

// The padded profile of s (see pair_view), built in prof: rows begin
// profile_pad bytes in, stride n + 2 * profile_pad apart. Points at
// position 0 of row 0.
const std::uint8_t* build_profile(std::string_view s, std::vector<std::uint8_t>& prof);

// The position rows of s (see batch_view), 64-byte aligned, with their zero
// rows around them, built in rows. Points at row 0.
const std::uint8_t* build_position_rows(std::string_view s, std::vector<std::uint8_t>& rows);

// A 64-byte aligned place for bytes bytes in buf.
std::uint8_t* aligned_bytes(std::vector<std::uint8_t>& buf, std::size_t bytes);

// The rows of class columns a batch of the given width takes.
std::size_t column_rows(std::int64_t width);

// The class columns (see batch_view) of count targets (at most
// batch_lanes, none longer than width) side by side, lane j holding
// targets[j], into column_rows(width) * batch_lanes bytes at out.
void build_target_columns(const std::string_view* targets, std::size_t count, std::int64_t width, std::uint8_t* out);

// The second genome ordered by length, so that the sequences comparable
// with a query form one run, laid out for one kernel: class codes back to
// back for the profile kernels, class columns in batches of batch_lanes for
// the batch kernels, nothing more for the plain scorer.
struct target_set {
    const genome* g;
    const kernel_info* kernel;
    std::vector<std::size_t> index;     // genome index of the j-th shortest
    std::vector<std::int64_t> length;   // its length
    std::vector<std::int64_t> best;     // the sum of its residues' best scores
    std::vector<std::size_t> start;     // where its codes (or its batch's columns) begin in codes
    std::vector<std::uint8_t> codes;    // batch columns start 64-byte aligned within it
};

// Prepares g for kernel. g must outlive the result.
target_set prepare_targets(const genome& g, const kernel_info& kernel);
