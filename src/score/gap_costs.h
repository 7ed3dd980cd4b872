// Affine gap costs: a gap of k positions costs open + k * extend (BLAST's
// convention), and the defaults every part of pairhunt takes them from.
#pragma once

#include <cstdint>

constexpr std::int32_t default_gap_open = 11, default_gap_extend = 1;
// The most either cost may be: a first gap position then costs at most
// twice this, which every scorer's lanes hold from 16 bits on.
constexpr std::int32_t most_gap_cost = 1000;
static_assert(2 * most_gap_cost <= INT16_MAX, "gap costs overflow 16-bit lanes");

struct gap_costs {
    std::int32_t open = default_gap_open, extend = default_gap_extend;
    // What a gap's first position costs: the opening and its own extension.
    constexpr std::int32_t first() const { return open + extend; }
};
constexpr bool operator==(const gap_costs& a, const gap_costs& b) { return a.open == b.open && a.extend == b.extend; }
