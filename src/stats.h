// Karlin-Altschul statistics of an ungapped BLOSUM62 score: its bit score
// and E-value.
//
// pairhunt's score of a pair is one diagonal's sum less an overhang
// penalty, never more than the best ungapped local segment score of the
// same pair. E-values computed from it are therefore conservative: never
// smaller than those of the segment statistics. No length correction is
// applied.
#pragma once

#include <array>
#include <cstdint>

// The standard background frequencies of the 20 amino acids, in the order
// "ARNDCQEGHILKMFPSTWYV" (Robinson and Robinson, 1991).
extern const std::array<double, 20> background_frequencies;
constexpr const char* background_letters = "ARNDCQEGHILKMFPSTWYV";

// The published ungapped parameters for BLOSUM62 with those frequencies:
// lambda solves sum p_i p_j exp(lambda s_ij) = 1.
constexpr double karlin_lambda = 0.3176;
constexpr double karlin_k = 0.134;

// (lambda * score - ln K) / ln 2.
double bit_score(std::int64_t score);
// K * query_length * database_residues * exp(-lambda * score).
double e_value(std::int64_t score, std::int64_t query_length, std::uint64_t database_residues);
