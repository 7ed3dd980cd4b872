// Targets that share a strong ungapped segment with a query: the gapped
// stage's second source of candidates. It finds the homologs the diagonal
// score misses: one that matches only part of its partner, whose every
// diagonal pays for the overhang, and one whose match is cut by indels
// into pieces on several diagonals.
//
// A word is seed_span standard amino acids (either case: a stretch with
// any other byte, a masked letter included, holds no word), of which the
// shape compares seven and passes over the third, each by its group of
// like letters (LVIM, C, A, G, ST, P, FYW, EDNQ, KR, H): two stretches
// share a word when those seven letters are alike, whatever the third.
// Every word of the second genome that a query holds is indexed. Each
// word a query shares with a target is extended along its diagonal both
// ways, without gaps, until the running score falls seed_drop_off below
// the best so far, unless it scores below seed_word_floor itself; the
// target scores the best segment so found. A
// filter: a homolog without a shared word is missed. Against five letters
// the same (the words before), the like letters and the letter passed
// over find the homologs of many more queries, on the whole 10,000 x
// 10,000 proteome pair at about twice the shared words.
//
// A word inside a segment already grown on its diagonal is not extended
// again (words on a diagonal are taken in query order): its own segment
// would score no more, but for a word that reaches a few letters past
// that segment's end into a dip, which may grow on where that one
// stopped. A query's shared words are taken most_seed_hits at a time, and
// a batch takes each diagonal afresh: the same segments unless a query
// shares millions of words, and then still the same whatever the threads.
//
// Repeats share words many times over: a run of 10,000 A holds its word
// 9,993 times, and two such runs share it 10^8 times. Of a run of shared
// words on one diagonal only the first is ever extended: the segment
// grown from it covers the next word's start, and scores what that one's
// would (the letters of a run are alike, and letters alike score 0 or
// more). So the search never looks at a shared word whose word one place
// back is shared too: whose letters that the word back compares and it
// does not (the letter before it and its third) are alike in query and
// target. Each word's places are kept in order of those letters' groups,
// as one number, and a query word skips the places with its own by a
// binary search. What is left is one shared word per run, which is linear
// in a run of one letter or a tandem repeat, and the same segments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "io/genome.h"
#include "score/hits.h"

// A word's letters: those it compares (1) and those it passes over (0).
constexpr char seed_shape[] = "11011111";
constexpr int seed_span = sizeof seed_shape - 1;
constexpr std::int32_t seed_drop_off = 20;
// A shared word scoring less (BLOSUM62, its eight letters) is not
// extended: most such are chance, and a tenth of a run's CPU went to them.
constexpr std::int64_t seed_word_floor = 20;

struct seed_index {
    // The words some query holds, one bit each, and for each 64 words the
    // number held before them: a held word's rank among them.
    std::vector<std::uint64_t> held;
    std::vector<std::uint32_t> held_before;
    // The places of the held word of rank r are
    // places[word_starts[r] .. word_starts[r + 1]),
    // offsets into the genome's bytes, in order of before[], then ascending.
    // before[h] is the groups of the letters that the word one place back
    // compares and the word at places[h] does not, as one number (see
    // seeds.cpp), or seed_no_letter_before when there is no word one place
    // back: at the sequence's start or after another byte.
    std::vector<std::uint32_t> word_starts;
    std::vector<std::uint32_t> places;
    std::vector<std::uint8_t> before;
    // For each block of 2^seed_block_bits bytes of the genome, the first sequence
    // that ends past the block's start: where finding a place's sequence
    // starts.
    std::vector<std::uint32_t> block_first;
};
constexpr int seed_block_bits = 8;
constexpr std::uint8_t seed_no_letter_before = 255;

// The index of g's words that some sequence of queries holds (no other
// word can be shared). Empty (no word, no place) when g holds 4 GiB of
// residues or more, whose offsets do not fit: its targets then come from
// the diagonal score alone.
seed_index build_seed_index(const genome& g, const genome& queries);

// A query's shared words are extended most_seed_hits at a time, so that
// the memory they take is bounded whatever the inputs: 32 MiB a thread,
// with the room to sort them (and the places of one word of the query).
constexpr std::size_t most_seed_hits = std::size_t{1} << 21;

// What finding a query's segments keeps from one query to the next.
struct seed_scratch {
    std::vector<std::int64_t> best;       // each target's best segment; 0 when none yet
    std::vector<std::uint32_t> touched;   // the targets with one
    std::vector<std::uint64_t> hits, spare;  // shared words: diagonal, query position (see seeds.cpp)
    std::vector<std::pair<std::size_t, std::uint32_t>> words;  // the query's held: (position, rank)
    std::size_t most_hits = most_seed_hits;  // smaller in tests, to make batches
};

// The targets of g (indexed by index) comparable with query under the
// length-difference limit mld that share a segment with it, best segment
// first (ties: the lower index), at most want of them, into out (none for
// a query of 2^31 letters or more, whose positions a hit does not hold:
// its targets then come from the diagonal score alone). masking:
// g's sequences and the query are masked copies (see score/masking.h):
// their masked letters hold no word, and segments score as the gapped
// scorers score them.
void best_segments(const seed_index& index, const genome& g, std::string_view query, std::int32_t mld,
                   std::size_t want, seed_scratch& w, std::vector<best_match>& out, bool masking = false);

// Sorts keys, each below 2^bits (bits <= 64), ascending, by their digits
// of 11 bits, the lowest first: a query's shared words, which std::sort
// took 6% of a run's CPU to order. spare: scratch.
void sort_keys(std::vector<std::uint64_t>& keys, int bits, std::vector<std::uint64_t>& spare);
