#include "score/stats.h"

#include <cmath>
#include <cstdio>

const std::array<double, 20> background_frequencies = {
    0.07805, 0.05129, 0.04487, 0.05364, 0.01925, 0.04264, 0.06295, 0.07377, 0.02199, 0.05142,
    0.09019, 0.05744, 0.02243, 0.03856, 0.05203, 0.07120, 0.05841, 0.01330, 0.03216, 0.06441};

double bit_score(std::int64_t score, const karlin_params& p) {
    return (p.lambda * static_cast<double>(score) - std::log(p.k)) / std::log(2.0);
}

double log_e_value(std::int64_t score, std::int64_t query_length, std::uint64_t database_residues,
                   const karlin_params& p) {
    return std::log(p.k) + std::log(static_cast<double>(query_length)) +
           std::log(static_cast<double>(database_residues)) - p.lambda * static_cast<double>(score);
}

std::string e_value_text(double log_e) {
    if (log_e < std::log(1e-180)) return "0.0";
    char text[32];
    std::snprintf(text, sizeof text, "%.2e", std::exp(log_e));
    return text;
}
