// Targets that share a strong ungapped segment with a query: the gapped
// stage's second source of candidates. It finds the homologs the diagonal
// score misses: one that matches only part of its partner, whose every
// diagonal pays for the overhang, and one whose match is cut by indels
// into pieces on several diagonals.
//
// Every word of seed_letters letters of the second genome that a query
// holds is indexed (the twenty standard amino acids, either case: a word
// with any other byte is not). Each word a query shares with a target is
// extended along its diagonal both ways, without gaps, until the running
// score falls seed_drop_off below the best so far; the target scores the
// best segment so found. A filter: a segment without a shared word is
// missed.
//
// A word inside a segment already grown on its diagonal is not extended
// again (words on a diagonal are taken in query order): its own segment
// would score no more. (It would end where that one ends, as the drop-off
// is measured from the same best; and it could begin no better than where
// that one's word begins, as the stretch between the two words never
// falls below 0: the word scores 20 or more, and the stretch after it
// never falls 20 below its best.) So the search may take a query's
// shared words in batches, and extend a word of a later batch that an
// earlier one covered, with the same result.
//
// Repeats share words many times over: a run of 10,000 A holds the word
// AAAAA 9,996 times, and two such runs share it 10^8 times. Of a run of
// shared words on one diagonal only the first is ever extended: the
// segment grown from it covers the next word's start (it holds its own
// five letters, and the next one's first four, which are identical and so
// score above 0). So the search never looks at a shared word whose
// letters before it, in query and target, are the same standard letter:
// each word's places are kept in order of the letter before them, and a
// query word skips the places after its own letter by a binary search.
// What is left is one shared word per run, which is linear in a run of
// one letter or a tandem repeat, and the same segments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "io/genome.h"
#include "score/hits.h"

constexpr int seed_letters = 5;
constexpr std::int32_t seed_drop_off = 20;

struct seed_index {
    // The places of word w are places[word_starts[w] .. word_starts[w + 1]),
    // offsets into the genome's bytes, in order of before[], then ascending.
    // before[h] is the standard code (0..19) of the letter before places[h]
    // in its sequence, or seed_no_letter_before at the sequence's start or
    // after another byte.
    std::vector<std::uint32_t> word_starts;
    std::vector<std::uint32_t> places;
    std::vector<std::uint8_t> before;
    // For each block of 2^seed_block_bits bytes of the genome, the first sequence
    // that ends past the block's start: where finding a place's sequence
    // starts.
    std::vector<std::uint32_t> block_first;
};
constexpr int seed_block_bits = 12;
constexpr std::uint8_t seed_no_letter_before = 20;

// The index of g's words that some sequence of queries holds (no other
// word can be shared). Empty (no word, no place) when g holds 4 GiB of
// residues or more, whose offsets do not fit: its targets then come from
// the diagonal score alone.
seed_index build_seed_index(const genome& g, const genome& queries);

// A query's shared words are extended most_seed_hits at a time, so that
// the memory they take is bounded whatever the inputs: 32 MiB a thread
// (and the places of one word of the query).
constexpr std::size_t most_seed_hits = std::size_t{1} << 21;

// What finding a query's segments keeps from one query to the next.
struct seed_scratch {
    std::vector<std::int64_t> best;       // each target's best segment; 0 when none yet
    std::vector<std::uint32_t> touched;   // the targets with one
    std::vector<std::pair<std::uint64_t, std::uint64_t>> hits;  // shared words: (diagonal, query position)
    std::vector<std::pair<std::size_t, std::uint32_t>> words;  // the query's: (position, word)
    std::size_t most_hits = most_seed_hits;  // smaller in tests, to make batches
};

// The targets of g (indexed by index) comparable with query under the
// length-difference limit mld that share a segment with it, best segment
// first (ties: the lower index), at most want of them, into out. masking:
// g's sequences and the query are masked copies (see score/masking.h):
// their masked letters hold no word, and segments score as the gapped
// scorers score them.
void best_segments(const seed_index& index, const genome& g, std::string_view query, std::int32_t mld,
                   std::size_t want, seed_scratch& w, std::vector<best_match>& out, bool masking = false);

