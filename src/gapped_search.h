// The gapped stage of a query's search: which pairs are aligned with
// affine gaps, and the hits they rank as.
//
// With candidates, the ungapped search collects each query's best
// `candidates` targets by the diagonal score, and only those are aligned:
// a filter, which finds the best gapped hit when it is among them. With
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

// The gapped hits of query against the targets of ts, best first, at most
// top (by the ranking rule of hits.h, on gapped scores). least: the least
// score worth keeping (a cut-off), which with prune also skips pairs that
// cannot reach it or the top-th best so far. Every gapped score computed
// is also handed to each (target, score), for the best-query table.
void gapped_search(const target_set& ts, std::string_view query, std::int32_t mld, const gapped_settings& g,
                   std::size_t top, std::int64_t least, bool prune, query_scratch& scratch,
                   std::vector<best_match>& hits, const std::function<void(std::size_t, std::int64_t)>& each);
