// One door between the sweep and the kernels: the second genome is
// prepared once for a kernel, then each query is scored against every
// target it is comparable with. What the kernels read (profiles, position
// rows, class columns), the scratch they fill and the pairs they cannot take
// stay behind this door.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "genome.h"
#include "kernel.h"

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

// What scoring a query builds, kept by a worker from one query to the next.
struct query_scratch {
    std::vector<std::uint8_t> query;  // its profile or position rows
    std::vector<std::uint8_t> sums;   // a batch kernel's running sums
    std::vector<std::int32_t> best_prefix;  // prefix sums of its residues' best scores
    std::vector<std::uint8_t> profile;      // for the lanes a batch kernel leaves to a pair kernel
    std::vector<std::uint8_t> classes;      // the class codes of such a lane's target
};

// Receives a target's index in the second genome and its score against the
// query (no_score or below: it does not count), and returns the floor: the
// score a target must reach from now on to matter.
using score_sink = std::function<std::int64_t(std::size_t target, std::int64_t score)>;

// The floor below which nothing is ever skipped.
constexpr std::int64_t no_floor = INT64_MIN;

// Scores query against the targets of ts it is comparable with under the
// length-difference limit mld, nearest in length first, and hands each
// score to sink. A target is skipped, and not handed on, when no diagonal
// of it can reach the floor (at first the given one, then what sink
// returned last): each position can score at most its residue's best, and
// each diagonal loses its overhang penalty. The scores handed on are exact.
void score_query(const target_set& ts, std::string_view query, std::int32_t mld, query_scratch& scratch,
                 std::int64_t floor, const score_sink& sink);


// For tests and tools: s against each of targets with kernel k, in their
// order; no_score for a pair that is not compared.
std::vector<std::int64_t> score_targets(const kernel_info& k, std::string_view s,
                                        const std::vector<std::string_view>& targets, std::int32_t mld);
std::int64_t score_pair(const kernel_info& k, std::string_view s, std::string_view t, std::int32_t mld);
