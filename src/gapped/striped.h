// The striped gapped scorer: a query prepared once, then scored against
// many targets by parasail's striped Smith-Waterman at a level's
// instruction set (its 16 bits by the level's own scorer where it has
// one), with the plain scorer (see alignment.h) where its lanes cannot
// hold a score.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "kernels/kernel.h"
#include "score/gap_costs.h"

// A query prepared for scoring many targets with the vector scorer.
struct gapped_query_data;
using gapped_query = std::shared_ptr<const gapped_query_data>;
// Its striped scorer is that of the level given (none: the plain scorer).
// masking: the query and the targets it meets are masked copies (see
// score/masking.h), scored so.
gapped_query prepare_gapped_query(std::string_view s, const kernel_info& level, bool masking = false);
// The Smith-Waterman score of the prepared query against t: parasail's
// striped scoring, at the query's level, in 8-bit lanes (when the first
// gap position costs at most 127, which they hold), then 16-bit ones when
// those saturate (they hold scores up to about 65,000), then 32-bit ones;
// the plain scorer when those saturate too, or when gaps cost no more to
// open than to extend. Equal to gotoh_score. A score known to be at least
// at_least, one that 8-bit lanes cannot hold, starts at 16 bits.
std::int64_t gapped_score(const gapped_query& q, std::string_view t, const gap_costs& costs, std::int64_t at_least = 0);
