// Karlin-Altschul statistics of a score: its bit score and E-value, the
// E-value kept as its logarithm so that it never underflows.
//
// pairhunt's score of a pair is one diagonal's sum less an overhang
// penalty, never more than the best ungapped local segment score of the
// same pair. E-values computed from it are therefore conservative: never
// smaller than those of the segment statistics. No length correction is
// applied.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// The standard background frequencies of the 20 amino acids, in the order
// "ARNDCQEGHILKMFPSTWYV" (Robinson and Robinson, 1991).
extern const std::array<double, 20> background_frequencies;
constexpr const char* background_letters = "ARNDCQEGHILKMFPSTWYV";

struct karlin_params {
    double lambda, k;
};
// The published ungapped parameters for BLOSUM62 with those frequencies:
// lambda solves sum p_i p_j exp(lambda s_ij) = 1.
constexpr karlin_params ungapped_blosum62{0.3176, 0.134};
// BLAST's published parameters for gapped BLOSUM62 with gaps of 11 + k.
constexpr karlin_params gapped_blosum62_11_1{0.267, 0.041};
constexpr double karlin_lambda = ungapped_blosum62.lambda;
constexpr double karlin_k = ungapped_blosum62.k;

// (lambda * score - ln K) / ln 2.
double bit_score(std::int64_t score, const karlin_params& p = ungapped_blosum62);
// ln(K * query_length * database_residues) - lambda * score: the natural
// logarithm of the E-value.
double log_e_value(std::int64_t score, std::int64_t query_length, std::uint64_t database_residues,
                   const karlin_params& p = ungapped_blosum62);
// An E-value as printed: "0.0" below 1e-180 (as BLAST prints the E-value
// of a hit far beyond chance), otherwise C's %.2e.
std::string e_value_text(double log_e);
