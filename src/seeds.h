// Targets that share a strong ungapped segment with a query: the gapped
// stage's second source of candidates. It finds the homologs the diagonal
// score misses: one that matches only part of its partner, whose every
// diagonal pays for the overhang, and one whose match is cut by indels
// into pieces on several diagonals.
//
// Every word of seed_letters letters of the second genome that a query
// holds is indexed (the twenty standard amino acids, either case: a word
// with any other byte is not). Each word a query shares with a target is extended along its
// diagonal both ways, without gaps, until the running score falls
// seed_drop_off below the best so far; the target scores the best segment
// so found. A word inside a segment already extended on its diagonal is
// not extended again (words on a diagonal are taken in query order). A
// filter: a segment without a shared word is missed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "genome.h"
#include "hits.h"

constexpr int seed_letters = 5;
constexpr std::int32_t seed_drop_off = 20;

struct seed_index {
    // The places of word w are places[word_starts[w] .. word_starts[w + 1]),
    // offsets into the genome's bytes, ascending.
    std::vector<std::uint32_t> word_starts;
    std::vector<std::uint32_t> places;
    // For each block of 2^seed_block_bits bytes of the genome, the first sequence
    // that ends past the block's start: where finding a place's sequence
    // starts.
    std::vector<std::uint32_t> block_first;
};
constexpr int seed_block_bits = 12;

// The index of g's words that some sequence of queries holds (no other
// word can be shared). Empty (no word, no place) when g holds 4 GiB of
// residues or more, whose offsets do not fit: its targets then come from
// the diagonal score alone.
seed_index build_seed_index(const genome& g, const genome& queries);

// What finding a query's segments keeps from one query to the next.
struct seed_scratch {
    std::vector<std::int64_t> best;       // each target's best segment; 0 when none yet
    std::vector<std::uint32_t> touched;   // the targets with one
    std::vector<std::pair<std::uint64_t, std::uint64_t>> hits;  // shared words: (diagonal, query position)
};

// The targets of g (indexed by index) comparable with query under the
// length-difference limit mld that share a segment with it, best segment
// first (ties: the lower index), at most want of them, into out.
void best_segments(const seed_index& index, const genome& g, std::string_view query, std::int32_t mld,
                   std::size_t want, seed_scratch& w, std::vector<best_match>& out);

// The plain form, which the tests hold best_segments to: every shared word
// extended, targets in index order.
void best_segments_plain(const genome& g, std::string_view query, std::int32_t mld, std::size_t want,
                         std::vector<best_match>& out);
