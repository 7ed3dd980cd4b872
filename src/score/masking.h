// Low-complexity and tandem-repeat regions of a protein, found by a hidden
// Markov model of tandem repeats (Frith 2011): a background state, and one
// repeat state per period p (1..max_period), in which a letter is emitted
// as a copy of the letter p before it, scored by BLOSUM62. A position is
// masked when the posterior probability that a repeat state emitted it
// (forward-backward) is at least mask_threshold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "score/diagonal_score.h"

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

// A masked copy of a sequence holds each masked letter as the byte
// masked_letters plus the letter's place in the alphabet (case ignored),
// 0x80..0x99; any byte of that range that the sequence held is '*', as
// every byte that is not a letter, scoring 0 against everything and the
// same to identity. So masked letters can be told apart by the scorers
// that are told to, and lengths and positions stay as they were.
constexpr unsigned char masked_letters = 0x80;
inline bool is_masked(unsigned char b) { return b >= masked_letters && b < masked_letters + 26; }
// The letter a byte of a masked copy stands for (upper case when masked).
inline unsigned char unmasked(unsigned char b) {
    return is_masked(b) ? static_cast<unsigned char>('A' + (b - masked_letters)) : b;
}

// Masked letters align as the letters they stand for: a search ranks by
// the scores of the letters, so that the best hit is the one plain
// Smith-Waterman finds. What a masked letter gives an alignment's
// statistics is reduced: a pair of letters of which either is masked
// counts a third of its BLOSUM62 score when that is positive (rounded
// down), as ever when it is not, so that a low-complexity stretch adds
// little to a hit's significance.
constexpr std::int32_t masked_score(std::int32_t s) { return s > 0 ? s / 3 : s; }

// Scores of every pair of bytes of masked copies: masked letters as the
// letters they stand for, every other byte as byte_scores gives it.
const byte_table& masked_copy_scores();
// The same with pairs that hold a masked letter reduced (masked_score):
// what an alignment of masked copies counts toward its significance.
const byte_table& reduced_scores();
// The scores a search of a run takes: masked_copy_scores when its
// sequences are masked copies, byte_scores otherwise.
inline const byte_table& scores_of(bool masking) { return masking ? masked_copy_scores() : byte_scores(); }

// Makes s, in place, its masked copy under model.
void mask_in_place(char* s, std::size_t n, const repeat_model& model = {});
