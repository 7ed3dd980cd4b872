// The diagonal stage: one query against the second genome by the diagonal
// score. Which targets are comparable and in which order they come is the
// targets' (see targets.h); which can be skipped is the bounds' (see
// bounds.h); which kernel path scores the rest is the level's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "score/bounds.h"
#include "search/stage.h"
#include "search/targets.h"

// What the search did, summed over the queries it took: the pairs the
// length limit admits and their diagonals, and of those what pruning
// skipped (whole pairs; diagonals of pairs skipped or narrowed before a
// kernel runs). And the cells (residue pairs) of the admitted diagonals,
// beside those a kernel summed: lane positions of a batch kernel, padding
// and lanes out of the batch included, so that it may pass the admitted
// ones unpruned.
struct diagonal_stats {
    std::uint64_t pairs_admitted = 0, pairs_skipped = 0;
    std::uint64_t diagonals_admitted = 0, diagonals_skipped = 0;
    std::int64_t cells_admitted = 0, cells_summed = 0;
    diagonal_stats& operator+=(const diagonal_stats& o) {
        pairs_admitted += o.pairs_admitted;
        pairs_skipped += o.pairs_skipped;
        diagonals_admitted += o.diagonals_admitted;
        diagonals_skipped += o.diagonals_skipped;
        cells_admitted += o.cells_admitted;
        cells_summed += o.cells_summed;
        return *this;
    }
};
// What --verbose says of them: the pairs admitted of all pairs (queries x
// targets) by mld, what pruning skipped, and the cells the kernels summed.
std::vector<std::string> describe(const diagonal_stats& s, std::uint64_t pairs, std::int32_t mld);
// part of whole in percent, as --verbose prints it.
std::string percent(std::uint64_t part, std::uint64_t whole);

// What scoring a query builds, kept by a worker from one query to the next.
struct diagonal_scratch {
    diagonal_stats stats;                   // added to by every query
    std::vector<std::uint8_t> query;        // its profile or position rows
    std::vector<std::uint8_t> batch;        // a batch kernel's scratch
    std::vector<std::int32_t> best_prefix;  // prefix sums of its residues' best scores
    std::vector<std::uint8_t> profile;      // for the lanes a batch kernel leaves to a pair kernel
    std::vector<std::uint8_t> classes;      // the class codes of such a lane's target
};

// Receives a target's index in the second genome and its score against the
// query (no_score or below: it does not count), and returns the floor: the
// score a target must reach from now on to matter.
using score_sink = std::function<std::int64_t(std::size_t target, std::int64_t score)>;

// Scores query against the targets of ts it is comparable with under the
// length-difference limit mld, nearest in length first, and hands each
// score to sink. A target is skipped, and not handed on, when no diagonal
// of it can reach the floor (at first the given one, then what sink
// returned last; see bounds.h). A score handed on is exact when it is
// at the floor or above, and below the floor (as the true score is)
// otherwise.
void score_query(const target_set& ts, std::string_view query, std::int32_t mld, diagonal_scratch& scratch,
                 std::int64_t floor, const score_sink& sink);

// The stage that ranks each query's targets by the diagonal score: its top
// hits, every one exact, pruned by the floor. The counts of its workers go
// to totals, which must outlive it, as second must.
stage diagonal_stage(const genome& second, const kernel_info& level, std::int32_t mld, diagonal_stats& totals);
