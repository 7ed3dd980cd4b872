// Composition-adjusted statistics of a gapped hit: BLOSUM62's scale for
// the two sequences' own amino-acid compositions. A pair of sequences
// rich in the same few letters scores high by chance; with their
// compositions in place of the standard background, the lambda for which
// sum p_i q_j exp(lambda s_ij) = 1 falls, and the hit's score counts for
// that much less (Schaffer et al. 2001, composition-based statistics).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// A sequence's share of each of the twenty standard amino acids, in the
// order of background_letters, mixed with the standard background as if
// composition_pseudocounts residues of it had been seen besides (a short
// sequence's few letters say little of its composition). Letters of masked
// copies count as the letters they stand for; other bytes not at all.
using composition = std::array<double, 20>;
constexpr double composition_pseudocounts = 20;
composition composition_of(std::string_view s);

// How likely each BLOSUM62 score is for a letter of composition p against
// one of q: weight[v - least_pair_score], v from least_pair_score to
// greatest_pair_score (the matrix's range over the standard letters).
constexpr int least_pair_score = -4, greatest_pair_score = 11;
using score_weights = std::array<double, greatest_pair_score - least_pair_score + 1>;
score_weights score_weights_of(const composition& p, const composition& q);

// lambda for compositions p and q over the ungapped lambda of the standard
// background: in 0..1, the adjusted lambda taken only where it is smaller
// (a composition never makes a hit more significant than the standard
// one). 0 where the expected score of a pair of letters is not negative:
// no score is then a sign of anything.
double composition_scale(const composition& p, const composition& q);

// A score as it counts under composition-adjusted statistics: score times
// the scale, rounded to the nearest whole score.
std::int64_t composition_adjusted(std::int64_t score, double scale);
