// The targets, and what the kernels read of them and of a query: the
// second genome ordered by length and laid out once for a level, the
// targets comparable with a query in the order a search visits them, a
// query's profile or position rows and the prefix sums of its best
// scores, and the kernels' views built from these. Every stage, test and
// benchmark builds a view here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "score/gap_costs.h"
#include "io/genome.h"
#include "kernels/kernel.h"

// Position rows and class columns take 64 bytes per position, so a batch
// kernel takes only sequences up to this long: then the columns hold at
// most 64 * 65536 bytes more than the residues, and a query's rows at most
// that.
constexpr std::int64_t batch_length_limit = std::int64_t{1} << 16;

// The sum of the best scores of s's residues (each residue's best against
// any byte). masking: s is a masked copy, scored as the gapped scorers
// score masked copies (see score/masking.h).
std::int64_t best_total(std::string_view s, bool masking = false);

// The prefix sums of the best scores of s's residues (s.size() + 1 of
// them), into best; nullptr for a query longer than profile_length_limit,
// whose pairs the plain scorer takes.
const std::int32_t* best_prefix_of(std::string_view s, std::vector<std::int32_t>& best);

// The padded profile of s (see pair_view), built in prof: rows begin
// profile_pad bytes in, stride n + 2 * profile_pad apart. Points at
// position 0 of row 0.
const std::uint8_t* build_profile(std::string_view s, std::vector<std::uint8_t>& prof);

// The position rows of s (see batch_view), 64-byte aligned, with their zero
// rows around them, built in rows. Points at row 0. A masked letter's
// class scores 0 in them, unless masking: then they hold the scores of
// masked copies, for the local-alignment kernels.
const std::uint8_t* build_position_rows(std::string_view s, std::vector<std::uint8_t>& rows, bool masking = false);

// A 64-byte aligned place for bytes bytes in buf.
std::uint8_t* aligned_bytes(std::vector<std::uint8_t>& buf, std::size_t bytes);

// The rows of class columns a batch of the given width takes.
std::size_t column_rows(std::int64_t width);

// The class columns (see batch_view) of count targets (at most
// batch_lanes, none longer than width) side by side, lane j holding
// targets[j], into column_rows(width) * batch_lanes bytes at out. masking:
// masked letters take their own classes.
void build_target_columns(const std::string_view* targets, std::size_t count, std::int64_t width, std::uint8_t* out,
                          bool masking = false);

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

// Prepares g for kernel. g must outlive the result. masking: g's sequences
// are masked copies, whose best scores and batch columns take the masked
// letters as the gapped scorers do (a profile kernel's codes never do).
target_set prepare_targets(const genome& g, const kernel_info& kernel, bool masking = false);

// A group of targets, by their positions in ts: first .. first + lanes - 1.
// When ts holds batch columns, a group is one batch, columns are its
// columns (nullptr when it is too wide for them) and width its longest
// target; lane j is comparable when bit j of comparable is set. Otherwise
// a group is one target.
struct comparable_group {
    std::size_t first;
    std::size_t lanes;
    std::uint64_t comparable;
    const std::uint8_t* columns;
    std::int64_t width;
};
static_assert(batch_lanes <= 64, "a group's lanes are the bits of a 64-bit word");

// Visits the groups of ts that hold targets comparable with a query of
// length n under mld, nearest in length first: the targets a query can
// reach its floor against early come first.
void visit_comparable(const target_set& ts, std::int64_t n, std::int32_t mld,
                      const std::function<void(const comparable_group&)>& visit);

// A pair kernel's view of a query of length n with the prefix sums of its
// best scores q_best, adding the cells it sums to *cells (or not, when
// null): all but its profile (rows) and the target's part.
pair_view pair_view_of(std::int64_t n, const std::int32_t* q_best, std::int64_t* cells);

// A batch kernel's view of a query (its position rows, length and prefix
// sums of best scores) with the lanes' target lengths, admitted diagonals
// and bests in the arrays given (batch_lanes each), adding the cells it
// sums to *cells (or not): all but a batch's part (see take_batch).
batch_view batch_view_of(const std::uint8_t* q_rows, std::int64_t n, const std::int32_t* q_best, std::int64_t* m,
                         std::int64_t* lo, std::int64_t* hi, std::int32_t* best, std::int64_t* cells);
// A batch's part of the view: its columns and width, its diagonals (the
// span of its lanes'), the floor, and its scratch, made in buf.
void take_batch(batch_view& b, const std::uint8_t* columns, std::int64_t width, std::int64_t d_lo, std::int64_t d_hi,
                std::int64_t floor, std::vector<std::uint8_t>& buf);

// A local-alignment batch kernel's view of a query's position rows (n
// rows) and a batch's columns (of the given width), under the gap costs
// (their first position at most 255), the floor and the live lanes, its
// scratch made in buf, each lane's best into best (batch_lanes).
local_batch_view local_batch_view_of(const std::uint8_t* q_rows, std::int64_t n, const std::uint8_t* columns,
                                     std::int64_t width, const gap_costs& costs, std::int64_t floor, std::uint64_t live,
                                     std::vector<std::uint8_t>& buf, std::int32_t* best);
