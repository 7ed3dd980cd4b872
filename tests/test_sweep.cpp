// The parallel sweep against a plain scan in index order, for every kernel
// and several thread counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "pairhunt.h"
#include "score.h"
#include "sweep.h"

namespace {

genome random_genome(std::mt19937& rng, std::size_t count, std::size_t max_len) {
    static const std::string aa = "ACDEFGHIKLMNPQRSTVWYx*";
    genome g;
    std::vector<std::string> seqs;
    for (std::size_t i = 0; i < count; ++i) {
        std::string s;
        // Repeats make ties: equal scores must go to the lower index.
        if (!seqs.empty() && rng() % 5 == 0) s = seqs[rng() % seqs.size()];
        else for (std::size_t n = 1 + rng() % max_len; s.size() < n;) s += aa[rng() % aa.size()];
        seqs.push_back(s);
        g.bytes += s;
        g.ends.push_back(g.bytes.size());
    }
    return g;
}

// Every score of the pair of genomes, by the plain scorer.
std::vector<std::vector<std::int32_t>> all_scores(const genome& first, const genome& second, std::int32_t mld) {
    std::vector<std::vector<std::int32_t>> v(genome_size(first));
    for (std::size_t h = 0; h < genome_size(first); ++h)
        for (std::size_t k = 0; k < genome_size(second); ++k)
            v[h].push_back(fasta_score_plain(genome_seq(first, h), genome_seq(second, k), mld));
    return v;
}

// The top hits of row h by a stable sort of a scan in index order.
std::vector<best_match> brute_top(const std::vector<std::int32_t>& row, std::size_t top) {
    std::vector<best_match> all;
    for (std::size_t k = 0; k < row.size(); ++k)
        if (row[k] > no_score) all.push_back({static_cast<long long>(k), row[k]});
    std::stable_sort(all.begin(), all.end(), [](const best_match& a, const best_match& b) { return a.score > b.score; });
    if (all.size() > top) all.resize(top);
    return all;
}

TEST(Sweep, TopHitsAndBestQueriesForEveryKernelAndThreadCount) {
    std::mt19937 rng(99);
    const genome first = random_genome(rng, 40, 150), second = random_genome(rng, 70, 150);
    for (std::int32_t mld : {0, 10, 37, 100}) {
        const auto scores = all_scores(first, second, mld);
        std::vector<best_match> best_query(genome_size(second), best_match{-1, no_score});
        for (std::size_t k = 0; k < genome_size(second); ++k)
            for (std::size_t h = 0; h < genome_size(first); ++h)
                if (scores[h][k] > best_query[k].score) best_query[k] = {static_cast<long long>(h), scores[h][k]};
        for (const kernel_info& k : all_kernels()) {
            if (!kernel_supported(k)) continue;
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
                    EXPECT_TRUE(sweep(first, second, mld, k, opt,
                        [&](std::size_t h, const std::vector<best_match>& hits, const std::string& text) {
                            EXPECT_EQ(h, next++);
                            EXPECT_EQ(text, std::to_string(h) + ":" + std::to_string(hits.size()));
                            EXPECT_EQ(hits, brute_top(scores[h], top)) << k.name << " threads " << threads << " mld " << mld << " h " << h;
                            return true;
                        },
                        &target_best));
                    EXPECT_EQ(next, genome_size(first));
                    EXPECT_EQ(target_best, best_query) << k.name << " threads " << threads << " mld " << mld;
                }
        }
    }
}

// Sequences too long for a batch kernel's rows and columns are scored by
// the plain scorer, in the same sweep as the others.
TEST(Sweep, SequencesPastTheBatchLimitScoreTheSame) {
    std::mt19937 rng(8);
    genome first, second;
    auto add = [&](genome& g, std::size_t n) {
        static const std::string aa = "ACDEFGHIKLMNPQRSTVWY";
        for (std::size_t i = 0; i < n; ++i) g.bytes += aa[rng() % aa.size()];
        g.ends.push_back(g.bytes.size());
    };
    add(first, 70000);
    add(first, 300);
    add(second, 300);
    add(second, 69990);
    second.bytes.replace(second.ends[0], 69990, first.bytes.substr(10, 69990));
    add(second, 70005);
    for (const kernel_info& k : all_kernels()) {
        if (!kernel_supported(k)) continue;
        sweep_options opt;
        opt.top = 3;
        std::vector<std::vector<best_match>> got;
        sweep(first, second, 1, k, opt, [&](std::size_t, const std::vector<best_match>& hits, const std::string&) {
            got.push_back(hits);
            return true;
        });
        ASSERT_EQ(got.size(), 2u);
        const auto scores = all_scores(first, second, 1);
        EXPECT_EQ(got[0], brute_top(scores[0], 3)) << k.name;
        EXPECT_EQ(got[1], brute_top(scores[1], 3)) << k.name;
    }
}

TEST(Sweep, StopsWhenTheReportFails) {
    std::mt19937 rng(5);
    const genome first = random_genome(rng, 50, 40), second = random_genome(rng, 20, 40);
    std::size_t calls = 0;
    sweep_options opt;
    opt.threads = 2;
    EXPECT_FALSE(sweep(first, second, 20, best_kernel(), opt,
                       [&](std::size_t, const std::vector<best_match>&, const std::string&) { return ++calls < 3; }));
    EXPECT_EQ(calls, 3u);
}

}  // namespace
