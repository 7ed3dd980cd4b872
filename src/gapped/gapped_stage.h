// The gapped stage: each query's targets ranked by their Smith-Waterman
// scores (see alignment.h), with affine gaps.
//
// With candidates, a query's pairs aligned are its best `candidates`
// targets by a shared ungapped segment (see seeds.h), and, for a query
// with fewer than `top` of those, its best by the diagonal score: a
// filter, which finds the best gapped hit when it is among them. The
// segments find homologs whatever their lengths, those that match over
// part of their length only or across indels too. With all, every pair
// the length limit admits is aligned: exact by construction. A pair is
// skipped, or its alignment left unfinished, only when it cannot reach
// the floor (see bounds.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "diagonal/diagonal_stage.h"
#include "gapped/striped.h"
#include "gapped/seeds.h"
#include "search/stage.h"

// Whether and how a search ranks by gapped scores: not at all, by
// aligning each query's candidates, or by aligning every pair.
enum class gapped_mode { off, candidates, all };

constexpr std::size_t default_candidates = 7;

struct gapped_settings {
    gapped_mode mode = gapped_mode::off;
    std::size_t candidates = default_candidates;  // targets by a shared segment aligned per query
    gap_costs costs;
    // Both genomes are masked copies (see score/masking.h): masked letters
    // hold no word and align as the letters they stand for. A query that
    // takes its best by the diagonal score besides reads them as 0 there.
    bool masking = false;
};

// What the stage did, summed over the queries it took. With candidates:
// what the diagonal search for the queries that needed it did, the pairs
// aligned, and of those the ones a shared segment found. With all: the
// pairs the length limit admits, those the bounds skipped, and the pairs
// aligned.
struct gapped_stats {
    diagonal_stats search;
    std::uint64_t pairs_aligned = 0, aligned_by_segment = 0;
    gapped_stats& operator+=(const gapped_stats& o) {
        search += o.search;
        pairs_aligned += o.pairs_aligned;
        aligned_by_segment += o.aligned_by_segment;
        return *this;
    }
};

// What aligning a query builds, kept by a worker from one query to the
// next.
struct gapped_scratch {
    gapped_stats stats;
    diagonal_scratch diagonal;                                     // the candidates' diagonal search
    seed_scratch seeds;                                            // and their segments
    std::vector<std::uint8_t> local_rows, local_columns, local_sums;  // the local-alignment batch kernel's
};

// The gapped hits of query against the targets of ts, best first, at most
// top (by the ranking rule of hits.h, on gapped scores). least: the least
// score worth keeping (a cut-off), which with prune also skips pairs that
// cannot reach it or the top-th best so far. seeds: the word index of the
// second genome, for candidates (none when null or empty).
void gapped_search(const target_set& ts, const seed_index* seeds, std::string_view query, std::int32_t mld,
                   const gapped_settings& g, std::size_t top, std::int64_t least, bool prune, gapped_scratch& scratch,
                   std::vector<best_match>& hits);

// The stage of g (not off) over second, whose candidates come from the
// words that queries hold. The counts of its workers go to totals, which
// must outlive it, as second must.
stage gapped_stage(const genome& second, const genome& queries, const kernel_info& level, std::int32_t mld,
                   const gapped_settings& g, gapped_stats& totals);
