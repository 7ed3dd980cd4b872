// What the tests, the benchmarks and the fuzz harnesses share: random
// proteins, genomes made from strings, the scorer's door used one pair or one list of
// targets at a time, the cells a pair's score sums, and the brute-force
// oracle of a query's top hits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "score/gap_costs.h"
#include "gapped/alignment.h"
#include "io/genome.h"
#include "score/hits.h"
#include "kernels/kernel.h"
#include "score/composition.h"
#include "score/masking.h"

// n random bytes from alphabet (every byte value when it is empty).
inline std::string random_protein(std::mt19937& rng, std::size_t n,
                                  const std::string& alphabet = "ACDEFGHIKLMNPQRSTVWY") {
    std::string s(n, 'A');
    for (auto& c : s) c = alphabet.empty() ? static_cast<char>(rng() % 256) : alphabet[rng() % alphabet.size()];
    return s;
}

// A genome holding seqs in order.
genome genome_of(const std::vector<std::string>& seqs);

// Reads a genome file line by line into g: its size, or 0 after the
// reader's message when the file cannot be read.
std::size_t read_genome(std::string name, genome& g);

// s against each of targets with kernel k, in their order, every diagonal
// finished; no_score for a pair that is not compared.
std::vector<std::int64_t> score_targets(const kernel_info& k, std::string_view s,
                                        const std::vector<std::string_view>& targets, std::int32_t mld);
std::int64_t score_pair(const kernel_info& k, std::string_view s, std::string_view t, std::int32_t mld);

// s against up to batch_lanes targets (none longer than
// batch_length_limit) laid out in the order given, one call of batch kernel
// k under floor: each lane's best, or no_score for a lane that is not
// compared or is left out (left_out[j]).
std::vector<std::int64_t> score_batch_as_given(const kernel_info& k, std::string_view s,
                                               const std::vector<std::string_view>& targets, std::int32_t mld,
                                               std::int64_t floor, const std::vector<bool>& left_out = {});

// A local-alignment batch kernel's view of s and up to batch_lanes targets
// (none longer than batch_length_limit) laid out in the order given, under
// floor for the lanes of live, and the buffers it points into. Set up in
// place: the view points into the struct.
struct local_batch_setup {
    std::vector<std::uint8_t> rows, columns, scratch;
    std::int32_t best[batch_lanes];
    local_batch_view v{};
};
// The costs' first gap position costs at most 255.
// masking: s and the targets are masked copies (see score/masking.h).
void set_up_local_batch(local_batch_setup& b, std::string_view s, const std::vector<std::string_view>& targets,
                        const gap_costs& costs, std::int64_t floor, std::uint64_t live, bool masking = false);

// The local-alignment batch kernel of k on such a batch: each lane's 8-bit
// best (a lower bound from local_batch_saturated on).
std::vector<std::int32_t> local_scores_as_given(const kernel_info& k, std::string_view s,
                                                const std::vector<std::string_view>& targets, const gap_costs& costs,
                                                std::int64_t floor = no_floor,
                                                std::uint64_t live = ~std::uint64_t{0}, bool masking = false);

// The plain form of align_gapped: a cell at a time in the order rows of s,
// then columns of t, each cell's choice kept in a byte, and the same walk
// back; align_gapped keeps the choices by anti-diagonal, works a whole one
// at a time, and keeps them a block at a time.
// masking: s and t are masked copies, scored so.
gapped_alignment align_gapped_plain(std::string_view s, std::string_view t, const gap_costs& costs, bool masking = false);

// The plain form of best_segments: for every comparable target, on every
// diagonal in query order, every word of five standard letters it shares
// with the query extended as best_segments extends it, but a word that
// lies inside the segment last extended on its diagonal; targets by their
// best segment (ties: the lower index), at most want of them. masking: g
// and the query are masked copies, their segments scored so.
void best_segments_plain(const genome& g, std::string_view query, std::int32_t mld, std::size_t want,
                         std::vector<best_match>& out, bool masking = false);

// The top hits of a query whose score against target k is scores[k]: a
// stable sort, by score alone, of a scan in index order.
std::vector<best_match> brute_top(const std::vector<std::int64_t>& scores, std::size_t top);

// The plain forward-backward of the tandem-repeat model that
// repeat_probabilities is held to.
std::vector<double> repeat_probabilities_plain(std::string_view s, const repeat_model& model = {});

// The exact law of a sum of letter-pair scores drawn from compositions p
// and q, by convolution: chances[k][v - least] of overlap k summing to v,
// for k = 0..longest.
struct sum_laws {
    std::int64_t least_step;                  // the least score of one pair
    std::vector<std::vector<double>> chances;  // [overlap][sum - overlap * least_step]
    // ln P(sum of overlap pairs >= threshold); -infinity when 0.
    double log_tail(std::int64_t overlap, std::int64_t threshold) const;
};
sum_laws sum_laws_plain(const composition& p, const composition& q, std::int64_t longest);

// The plain form of log_expected_chance_hits: every length, every admitted
// diagonal, each diagonal's exact chance.
double log_expected_chance_hits_plain(const composition& p, const composition& q, std::int64_t n,
                                      const std::map<std::uint64_t, std::uint64_t>& lengths, std::int64_t score,
                                      std::int32_t mld);
