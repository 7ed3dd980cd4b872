// Karlin-Altschul statistics of a local alignment score: its bit score
// and E-value, the E-value kept as its logarithm so that it never
// underflows. No length correction is applied. (The diagonal score is no
// local score: score/diagonal_stats.h.)
#pragma once

#include <array>
#include <cstdint>
#include <iterator>
#include <string>

#include "score/gap_costs.h"

// The standard background frequencies of the 20 amino acids, in the order
// "ARNDCQEGHILKMFPSTWYV" (Robinson and Robinson, 1991).
extern const std::array<double, 20> background_frequencies;
constexpr const char* background_letters = "ARNDCQEGHILKMFPSTWYV";

// lambda and K of a score's distribution, and H, the relative entropy of
// its alignments (nats a pair).
struct karlin_params {
    double lambda, k, h;
};
// The published ungapped parameters for BLOSUM62 with those frequencies:
// lambda solves sum p_i p_j exp(lambda s_ij) = 1.
constexpr karlin_params ungapped_blosum62{0.3176, 0.134, 0.4012};

// BLAST's published parameters for gapped BLOSUM62, estimated by
// simulation for each of the gap costs it offers with the matrix, and
// only for those.
struct published_gapped_params {
    gap_costs costs;
    karlin_params params;
};
constexpr published_gapped_params gapped_blosum62_table[] = {
    {{11, 2}, {0.297, 0.082, 0.27}}, {{10, 2}, {0.291, 0.075, 0.23}}, {{12, 1}, {0.283, 0.059, 0.19}},
    {{9, 2}, {0.279, 0.058, 0.19}},  {{8, 2}, {0.264, 0.045, 0.15}},  {{11, 1}, {0.267, 0.041, 0.14}},
    {{10, 1}, {0.243, 0.024, 0.10}}, {{7, 2}, {0.239, 0.027, 0.10}},  {{6, 2}, {0.201, 0.012, 0.061}},
    {{9, 1}, {0.206, 0.010, 0.052}},
};
// Where the table holds these costs, or -1.
constexpr int published_row(const gap_costs& costs) {
    for (int i = 0; i < static_cast<int>(std::size(gapped_blosum62_table)); ++i)
        if (gapped_blosum62_table[i].costs == costs) return i;
    return -1;
}
static_assert(published_row(gap_costs{}) >= 0, "the default gap costs have published statistics");
// The published parameters of gapped BLOSUM62 with these costs, or nullptr
// when none are published.
constexpr const karlin_params* published_gapped_blosum62(const gap_costs& costs) {
    const int row = published_row(costs);
    return row < 0 ? nullptr : &gapped_blosum62_table[row].params;
}
// Those of the costs given, or of the default costs when none are
// published for them.
constexpr const karlin_params& gapped_blosum62(const gap_costs& costs) {
    const karlin_params* p = published_gapped_blosum62(costs);
    return p ? *p : *published_gapped_blosum62(gap_costs{});
}

// (lambda * score - ln K) / ln 2.
double bit_score(std::int64_t score, const karlin_params& p = ungapped_blosum62);
// ln(K * query_length * database_residues) - lambda * score: the natural
// logarithm of the E-value.
double log_e_value(std::int64_t score, std::int64_t query_length, std::uint64_t database_residues,
                   const karlin_params& p = ungapped_blosum62);
// An E-value as printed: "0.0" below 1e-180 (as BLAST prints the E-value
// of a hit far beyond chance), otherwise C's %.2e.
std::string e_value_text(double log_e);
