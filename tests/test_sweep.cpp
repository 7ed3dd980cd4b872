// The parallel sweep against a plain scan in index order, for every kernel
// and several thread counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "every_kernel.h"
#include "genome.h"
#include "helpers.h"
#include "score.h"
#include "sweep.h"

namespace {

genome make_genome(const std::vector<std::string>& seqs) {
    genome g;
    for (const std::string& s : seqs) {
        g.bytes += s;
        g.ends.push_back(g.bytes.size());
    }
    return g;
}

// Every score of the pair of genomes, by the plain scorer.
std::vector<std::vector<std::int64_t>> all_scores(const genome& first, const genome& second, std::int32_t mld) {
    std::vector<std::vector<std::int64_t>> v(genome_size(first));
    for (std::size_t h = 0; h < genome_size(first); ++h)
        for (std::size_t k = 0; k < genome_size(second); ++k)
            v[h].push_back(fasta_score(genome_seq(first, h), genome_seq(second, k), mld));
    return v;
}

// The top hits of row h by a stable sort of a scan in index order.
std::vector<best_match> brute_top(const std::vector<std::int64_t>& row, std::size_t top) {
    std::vector<best_match> all;
    for (std::size_t k = 0; k < row.size(); ++k)
        if (row[k] > no_score) all.push_back({static_cast<long long>(k), row[k]});
    std::stable_sort(all.begin(), all.end(), [](const best_match& a, const best_match& b) { return a.score > b.score; });
    if (all.size() > top) all.resize(top);
    return all;
}

class SweepWith : public EveryKernel {};

TEST_P(SweepWith, TopHitsAndBestQueriesForEveryThreadCount) {
    std::mt19937 rng(99);
    const std::string aa = "ACDEFGHIKLMNPQRSTVWYx*";
    const genome first = make_genome(random_proteins(rng, 40, 1, 150, aa));
    const genome second = make_genome(random_proteins(rng, 70, 1, 150, aa));
    for (std::int32_t mld : {0, 10, 37, 100}) {
        const auto scores = all_scores(first, second, mld);
        std::vector<best_match> best_query(genome_size(second), best_match{-1, no_score});
        for (std::size_t k = 0; k < genome_size(second); ++k)
            for (std::size_t h = 0; h < genome_size(first); ++h)
                if (scores[h][k] > best_query[k].score) best_query[k] = {static_cast<long long>(h), scores[h][k]};
        for (int threads : {1, 2, 3})
            for (std::size_t top : {1u, 3u}) {
                sweep_options opt;
                opt.threads = threads;
                opt.top = top;
                opt.render = [](std::size_t h, const std::vector<best_match>& hits) {
                    return std::to_string(h) + ":" + std::to_string(hits.size());
                };
                std::vector<best_match> target_best;
                std::size_t next = 0;
                EXPECT_FALSE(sweep(first, second, mld, kernel(), opt,
                    [&](std::size_t h, const std::vector<best_match>& hits, const std::string& text) {
                        EXPECT_EQ(h, next++);
                        EXPECT_EQ(text, std::to_string(h) + ":" + std::to_string(hits.size()));
                        EXPECT_EQ(hits, brute_top(scores[h], top)) << " threads " << threads << " mld " << mld << " h " << h;
                        return error{};
                    },
                    &target_best));
                EXPECT_EQ(next, genome_size(first));
                EXPECT_EQ(target_best, best_query) << " threads " << threads << " mld " << mld;
            }
    }
}

// Sequences too long for a batch kernel's rows and columns are scored by
// the plain scorer, in the same sweep as the others.
TEST_P(SweepWith, SequencesPastTheBatchLimitScoreTheSame) {
    std::mt19937 rng(8);
    const std::string long_one = random_protein(rng, 70000);
    const genome first = make_genome({long_one, random_protein(rng, 300)});
    const genome second = make_genome({random_protein(rng, 300), long_one.substr(10, 69990), random_protein(rng, 70005)});
    sweep_options opt;
    opt.top = 3;
    std::vector<std::vector<best_match>> got;
    sweep(first, second, 1, kernel(), opt, [&](std::size_t, const std::vector<best_match>& hits, const std::string&) {
        got.push_back(hits);
        return error{};
    });
    ASSERT_EQ(got.size(), 2u);
    const auto scores = all_scores(first, second, 1);
    EXPECT_EQ(got[0], brute_top(scores[0], 3));
    EXPECT_EQ(got[1], brute_top(scores[1], 3));
}

FOR_EVERY_KERNEL(SweepWith);

TEST(Sweep, StopsAtTheFirstFailureAndReturnsIt) {
    std::mt19937 rng(5);
    const genome first = make_genome(random_proteins(rng, 50, 1, 40)), second = make_genome(random_proteins(rng, 20, 1, 40));
    std::size_t calls = 0;
    sweep_options opt;
    opt.threads = 2;
    const error e = sweep(first, second, 20, best_kernel(), opt,
                          [&](std::size_t, const std::vector<best_match>&, const std::string&) {
                              return ++calls < 3 ? error{} : fail("stop here");
                          });
    EXPECT_TRUE(e);
    EXPECT_EQ(e.text, "pairhunt: stop here");
    EXPECT_EQ(calls, 3u);
}

}  // namespace
