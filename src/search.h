// One query against the second genome: which targets are comparable, in
// which order they are visited, which can be skipped, and which kernel
// path scores the rest. The one door between the sweep and the kernels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "layout.h"
#include "stop_bound.h"

// What the search did, summed over the queries it took: the pairs the
// length limit admits and their diagonals, and of those what pruning
// skipped (whole pairs; diagonals of pairs skipped or narrowed before a
// kernel runs).
// And the cells (residue pairs) of the admitted diagonals, beside those a
// kernel summed: lane positions of a batch kernel, padding and lanes out of
// the batch included, so that it may pass the admitted ones unpruned.
struct search_stats {
    std::uint64_t pairs_admitted = 0, pairs_skipped = 0;
    std::uint64_t diagonals_admitted = 0, diagonals_skipped = 0;
    std::int64_t cells_admitted = 0, cells_summed = 0;
    // With gaps: the pairs aligned, and of those the ones found only by a
    // shared segment (see gapped_search.h).
    std::uint64_t pairs_aligned = 0, aligned_by_segment_only = 0;
    search_stats& operator+=(const search_stats& o) {
        pairs_admitted += o.pairs_admitted;
        pairs_skipped += o.pairs_skipped;
        diagonals_admitted += o.diagonals_admitted;
        diagonals_skipped += o.diagonals_skipped;
        cells_admitted += o.cells_admitted;
        cells_summed += o.cells_summed;
        pairs_aligned += o.pairs_aligned;
        aligned_by_segment_only += o.aligned_by_segment_only;
        return *this;
    }
};

// What scoring a query builds, kept by a worker from one query to the next.
struct query_scratch {
    search_stats stats;                     // added to by every query
    std::vector<std::uint8_t> query;        // its profile or position rows
    std::vector<std::uint8_t> batch;        // a batch kernel's scratch
    std::vector<std::int32_t> best_prefix;  // prefix sums of its residues' best scores
    std::vector<std::uint8_t> profile;      // for the lanes a batch kernel leaves to a pair kernel
    std::vector<std::uint8_t> classes;      // the class codes of such a lane's target
    std::vector<std::uint8_t> local_rows, local_columns, local_sums;  // the local-alignment batch kernel's
};

// Receives a target's index in the second genome and its score against the
// query (no_score or below: it does not count), and returns the floor: the
// score a target must reach from now on to matter.
using score_sink = std::function<std::int64_t(std::size_t target, std::int64_t score)>;

// Scores query against the targets of ts it is comparable with under the
// length-difference limit mld, nearest in length first, and hands each
// score to sink. A target is skipped, and not handed on, when no diagonal
// of it can reach the floor (at first the given one, then what sink
// returned last; see stop_bound.h). A score handed on is exact when it is
// at the floor or above, and below the floor (as the true score is)
// otherwise.
void score_query(const target_set& ts, std::string_view query, std::int32_t mld, query_scratch& scratch,
                 std::int64_t floor, const score_sink& sink);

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
// length n under mld, nearest in length first.
void visit_comparable(const target_set& ts, std::int64_t n, std::int32_t mld,
                      const std::function<void(const comparable_group&)>& visit);
