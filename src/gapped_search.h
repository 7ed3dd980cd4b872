// The gapped stage of a query's search: which pairs are aligned with
// affine gaps, and the hits they rank as.
//
// With candidates, a query's pairs aligned are those the ungapped search
// would report (its `top` best by the diagonal score) and its best
// `candidates` targets by a shared ungapped segment (see seeds.h): a
// filter, which finds the best gapped hit when it is among them. The
// segments find the homologs the diagonal score misses, those that match
// over part of their length only or across indels. With
// all, every pair the length limit admits is aligned: exact by
// construction. A pair is skipped only when it cannot reach the floor: a
// local alignment scores at most the smaller of its two sequences' sums of
// best residue scores.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "gapped.h"
#include "hits.h"
#include "search.h"
#include "seeds.h"

// The gapped hits of query against the targets of ts, best first, at most
// top (by the ranking rule of hits.h, on gapped scores). least: the least
// score worth keeping (a cut-off), which with prune also skips pairs that
// cannot reach it or the top-th best so far. Every gapped score computed
// is also handed to each (target, score), for the best-query table.
// seeds: the word index of the second genome, for candidates (none when
// null or empty).
void gapped_search(const target_set& ts, const seed_index* seeds, std::string_view query, std::int32_t mld,
                   const gapped_settings& g, std::size_t top, std::int64_t least, bool prune,
                   query_scratch& scratch, seed_scratch& seed_work,
                   std::vector<best_match>& hits, const std::function<void(std::size_t, std::int64_t)>& each);
