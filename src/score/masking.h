// Low-complexity and tandem-repeat regions of a protein, found by a hidden
// Markov model of tandem repeats (Frith 2011): a background state, and one
// repeat state per period p (1..max_period), in which a letter is emitted
// as a copy of the letter p before it, scored by BLOSUM62. A position is
// masked when the posterior probability that a repeat state emitted it
// (forward-backward) is at least mask_threshold.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// The scale of BLOSUM62's scores that its own entries imply: the lambda
// for which exp(lambda * S) over the twenty amino acids is the matrix of
// target over background frequencies of some background, that is, for
// which the entries of its inverse sum to 1. A repeat state makes a
// letter exp(lambda * S) times likelier, given the one a period before,
// than the background does.
constexpr double blosum62_implied_lambda = 0.3240321673;

struct repeat_model {
    double start = 0.005;          // background to a repeat, per position
    double end = 0.05;             // a repeat back to the background, per position
    int max_period = 50;           // the longest repeat unit considered
    double decay = 0.9;            // a period's weight against the one before
    double mask_threshold = 0.5;   // the posterior at which a position is masked
};

// The posterior probability, at each position of s, that it lies in a
// tandem repeat. Letters score by BLOSUM62 whatever their case, but X, an
// unknown residue, scores -1 against everything: it copies nothing. Any
// other byte scores 0 against everything.
std::vector<double> repeat_probabilities(std::string_view s, const repeat_model& model = {});

// Which positions of s are masked: those whose repeat probability is at
// least the model's threshold.
std::vector<bool> repeat_mask(std::string_view s, const repeat_model& model = {});
