// The parallel sweep against a plain scan in index order, for every kernel
// and several thread counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "every_kernel.h"
#include "io/genome.h"
#include "helpers.h"
#include "support.h"
#include "score/diagonal_score.h"
#include "gapped/alignment.h"
#include "gapped/seeds.h"
#include "run/run.h"
#include "run/sweep.h"

namespace {

// Every score of the pair of genomes, by the plain scorer.
std::vector<std::vector<std::int64_t>> all_scores(const genome& first, const genome& second, std::int32_t mld) {
    std::vector<std::vector<std::int64_t>> v(genome_size(first));
    for (std::size_t h = 0; h < genome_size(first); ++h)
        for (std::size_t k = 0; k < genome_size(second); ++k)
            v[h].push_back(fasta_score(genome_seq(first, h), genome_seq(second, k), mld));
    return v;
}

// What the stages of the last sweep below counted (the first way's).
run_counts counted, counted_back;

// The sweep as a run makes it: the stage of g over the two genomes.
error sweep(const genome& first, const genome& second, std::int32_t mld, const kernel_info& k, const sweep_options& opt,
            const gapped_settings& g, const hits_fn& emit) {
    counted = {};
    return sweep(first, stage_for(first, second, mld, k, g, counted), opt, emit);
}

error reciprocal_sweep(const genome& first, const genome& second, std::int32_t mld, const kernel_info& k,
                       const sweep_options& opt, const gapped_settings& g, const hits_fn& emit) {
    counted = counted_back = {};
    return reciprocal_sweep(first, second, stage_for(first, second, mld, k, g, counted),
                            stage_for(second, first, mld, k, g, counted_back), opt, emit);
}

class SweepWith : public EveryKernel {};

TEST_P(SweepWith, TopHitsForEveryThreadCount) {
    std::mt19937 rng(99);
    const std::string aa = "ACDEFGHIKLMNPQRSTVWYx*";
    const genome first = genome_of(random_proteins(rng, 40, 1, 150, aa));
    const genome second = genome_of(random_proteins(rng, 70, 1, 150, aa));
    for (std::int32_t mld : {0, 10, 37, 100}) {
        const auto scores = all_scores(first, second, mld);
        for (int threads : {1, 2, 3})
            for (std::size_t top : {1u, 3u}) {
                sweep_options opt;
                gapped_settings g;
                opt.threads = threads;
                opt.top = top;
                opt.render = [](std::size_t h, const std::vector<best_match>& hits) {
                    return std::to_string(h) + ":" + std::to_string(hits.size());
                };
                std::size_t next = 0;
                EXPECT_FALSE(sweep(first, second, mld, kernel(), opt, g,
                    [&](std::size_t h, const std::vector<best_match>& hits, const std::string& text) {
                        EXPECT_EQ(h, next++);
                        EXPECT_EQ(text, std::to_string(h) + ":" + std::to_string(hits.size()));
                        EXPECT_EQ(hits, brute_top(scores[h], top)) << " threads " << threads << " mld " << mld << " h " << h;
                        return error{};
                    }));
                EXPECT_EQ(next, genome_size(first));
            }
    }
}

// Sequences too long for a batch kernel's rows and columns are scored by
// the plain scorer, in the same sweep as the others.
TEST_P(SweepWith, SequencesPastTheBatchLimitScoreTheSame) {
    std::mt19937 rng(8);
    const std::string long_one = random_protein(rng, 70000);
    const genome first = genome_of({long_one, random_protein(rng, 300)});
    const genome second = genome_of({random_protein(rng, 300), long_one.substr(10, 69990), random_protein(rng, 70005)});
    sweep_options opt;
    gapped_settings g;
    opt.top = 3;
    std::vector<std::vector<best_match>> got;
    sweep(first, second, 1, kernel(), opt, g, [&](std::size_t, const std::vector<best_match>& hits, const std::string&) {
        got.push_back(hits);
        return error{};
    });
    ASSERT_EQ(got.size(), 2u);
    const auto scores = all_scores(first, second, 1);
    EXPECT_EQ(got[0], brute_top(scores[0], 3));
    EXPECT_EQ(got[1], brute_top(scores[1], 3));
}

// Pruning skips only what cannot change the hits: on genomes made to tie,
// to score below zero, to repeat one sequence, or to leave queries with no
// comparable target, the pruned sweep gives what a scan of every score
// gives, for every thread count and depth, with and without a floor from
// cut-offs.
TEST_P(SweepWith, PrunedHitsAreTheUnprunedHits) {
    std::mt19937 rng(123);
    std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> sets;
    sets.push_back({random_proteins(rng, 30, 50, 400), random_proteins(rng, 150, 50, 400)});
    // Near copies of one protein: many ties and high floors at once.
    const std::string base = random_protein(rng, 300);
    std::vector<std::string> near;
    for (int i = 0; i < 90; ++i) {
        std::string v = base.substr(rng() % 20, 250 + rng() % 50);
        v[rng() % v.size()] = 'W';
        near.push_back(v);
    }
    sets.push_back({{near.begin(), near.begin() + 10}, near});
    // All equal; only negative scores; lengths no target comes near.
    sets.push_back({std::vector<std::string>(5, base), std::vector<std::string>(70, base)});
    sets.push_back({random_proteins(rng, 8, 100, 200, "PG"), random_proteins(rng, 80, 100, 200, "WC")});
    sets.push_back({{std::string(5, 'A'), std::string(2000, 'W'), base}, random_proteins(rng, 70, 200, 400)});
    // Runs of W score exactly their bound, 11 * min(n, m) - 4 * |n - m|, so
    // W(n + 15) ties W(n - 4) as n's best; the longer holds the lower index,
    // but the nearer length is scored first: a floor one too high would
    // lose the lower index.
    std::vector<std::string> runs;
    for (std::size_t n : {30u, 100u, 200u}) {
        runs.push_back(std::string(n + 15, 'W'));
        runs.push_back(std::string(n - 4, 'W'));
    }
    sets.push_back({{std::string(30, 'W'), std::string(100, 'W'), std::string(200, 'W')}, runs});
    for (const auto& [queries, targets] : sets) {
        const genome first = genome_of(queries), second = genome_of(targets);
        for (std::int32_t mld : {10, 100}) {
            const auto scores = all_scores(first, second, mld);
            for (std::size_t top : {1u, 4u})
                for (int threads : {1, 3})
                    for (std::int64_t least : {std::int64_t{no_score + 1}, std::int64_t{150}}) {
                        sweep_options opt;
                        gapped_settings g;
                        opt.threads = threads;
                        opt.top = top;
                        opt.least_reported = [least](std::size_t) { return least; };
                        EXPECT_FALSE(sweep(first, second, mld, kernel(), opt, g,
                            [&](std::size_t h, const std::vector<best_match>& hits, const std::string&) {
                                // What a report with that cut-off shows.
                                std::vector<best_match> expected = brute_top(scores[h], top), got = hits;
                                auto below = [least](const best_match& b) { return b.score < least; };
                                expected.erase(std::remove_if(expected.begin(), expected.end(), below), expected.end());
                                got.erase(std::remove_if(got.begin(), got.end(), below), got.end());
                                EXPECT_EQ(got, expected) << "mld " << mld << " top " << top << " h " << h;
                                return error{};
                            }));
                    }
        }
    }
}

// What the search reports it did: every length-admitted pair and its
// diagonals counted once, whatever the threads; nothing skipped without
// pruning; with it, only pairs and diagonals that pruning may skip.
TEST_P(SweepWith, StatsCountTheAdmittedPairsAndWhatPruningSkipped) {
    std::mt19937 rng(77);
    const genome first = genome_of(random_proteins(rng, 30, 20, 300)), second = genome_of(random_proteins(rng, 90, 20, 300));
    for (std::int32_t mld : {0, 25, 100}) {
        std::uint64_t pairs = 0, diagonals = 0;
        for (std::size_t h = 0; h < genome_size(first); ++h)
            for (std::size_t k = 0; k < genome_size(second); ++k) {
                const auto n = static_cast<std::int64_t>(genome_seq(first, h).size());
                const auto m = static_cast<std::int64_t>(genome_seq(second, k).size());
                const diag_range r = admitted_diagonals_mld(n, m, mld);
                if (len_bound(n, m, mld) < std::abs(n - m)) continue;
                ++pairs;
                diagonals += static_cast<std::uint64_t>(r.lo <= r.hi ? r.hi - r.lo + 1 : 0);
            }
        for (bool prune : {false, true})
            for (int threads : {1, 3}) {
                sweep_options opt;
                gapped_settings g;
                opt.threads = threads;
                opt.prune = prune;
                EXPECT_FALSE(sweep(first, second, mld, kernel(), opt, g,
                                   [](std::size_t, const std::vector<best_match>&, const std::string&) { return error{}; }));
                EXPECT_EQ(counted.diagonal.pairs_admitted, pairs) << "mld " << mld;
                EXPECT_EQ(counted.diagonal.diagonals_admitted, diagonals) << "mld " << mld;
                if (!prune) {
                    EXPECT_EQ(counted.diagonal.pairs_skipped, 0u);
                    EXPECT_EQ(counted.diagonal.diagonals_skipped, 0u);
                } else if (mld == 100) {
                    // Random proteins: most pairs cannot reach the best so far.
                    EXPECT_GT(counted.diagonal.pairs_skipped, 0u);
                    EXPECT_GE(counted.diagonal.diagonals_skipped, counted.diagonal.pairs_skipped);
                }
                EXPECT_LE(counted.diagonal.pairs_skipped, counted.diagonal.pairs_admitted);
                EXPECT_LE(counted.diagonal.diagonals_skipped, counted.diagonal.diagonals_admitted);
            }
    }
}

// The reciprocal pairs are those a brute-force join of each query's best
// target and each target's best query gives, ties included (near copies
// of one protein, and exact repeats), whatever the thread count.
TEST_P(SweepWith, ReciprocalPairsMatchBruteForce) {
    std::mt19937 rng(61);
    const std::string base = random_protein(rng, 200);
    std::vector<std::string> queries = random_proteins(rng, 20, 150, 250), targets = random_proteins(rng, 30, 150, 250);
    for (int i = 0; i < 8; ++i) {
        std::string v = base.substr(rng() % 10);
        v[rng() % v.size()] = 'W';
        (i % 2 ? queries : targets).push_back(v);
        (i % 2 ? targets : queries).push_back(base);
    }
    const genome first = genome_of(queries), second = genome_of(targets);
    const auto scores = all_scores(first, second, 40);
    std::vector<best_match> best_query(targets.size(), best_match{-1, no_score});
    for (std::size_t k = 0; k < targets.size(); ++k)
        for (std::size_t h = 0; h < queries.size(); ++h)
            if (scores[h][k] > best_query[k].score) best_query[k] = {static_cast<long long>(h), scores[h][k]};
    std::string expected;
    for (std::size_t h = 0; h < queries.size(); ++h) {
        const std::vector<best_match> top = brute_top(scores[h], 1);
        if (!top.empty() && best_query[static_cast<std::size_t>(top[0].index)].index == static_cast<long long>(h))
            expected += std::to_string(h) + ":" + std::to_string(top[0].index) + ":" + std::to_string(top[0].score) + " ";
    }
    ASSERT_NE(expected, "");
    for (int threads : {1, 3}) {
        sweep_options opt;
        gapped_settings g;
        opt.threads = threads;
        opt.render = [](std::size_t h, const std::vector<best_match>& hits) {
            return std::to_string(h) + ":" + std::to_string(hits.at(0).index) + ":" + std::to_string(hits.at(0).score) + " ";
        };
        std::string got;
        EXPECT_FALSE(reciprocal_sweep(first, second, 40, kernel(), opt, g,
            [&](std::size_t, const std::vector<best_match>& hits, const std::string& text) {
                EXPECT_EQ(hits.size(), 1u);
                got += text;
                return error{};
            }));
        EXPECT_EQ(got, expected) << "threads " << threads;
    }
}

// Genomes with homologs made by substitutions, insertions and deletions,
// and unrelated proteins, for the gapped stage: 12 queries, and targets
// (at least 36) of lengths shortest..longest.
std::pair<genome, genome> gapped_genomes(std::mt19937& rng, std::size_t target_count = 40, std::size_t shortest = 40,
                                         std::size_t longest = 160) {
    std::vector<std::string> queries = random_proteins(rng, 12, 40, 160),
                             targets = random_proteins(rng, target_count, shortest, longest);
    for (std::size_t i = 0; i < 12; ++i) {
        std::string t;
        for (char c : queries[i]) {
            const auto r = static_cast<unsigned>(rng() % 100);
            if (r < 5) continue;
            if (r < 10) t += random_protein(rng, 1 + rng() % 4);
            t += r < 30 ? "ACDEFGHIKLMNPQRSTVWY"[rng() % 20] : c;
        }
        targets[3 * i] = t;
    }
    targets.push_back(targets[0]);  // a tie: the lower index must win
    return {genome_of(queries), genome_of(targets)};
}

// --gapped=all ranks every length-admitted pair by its Smith-Waterman
// score, exactly, with and without pruning, whatever the threads: with
// few targets, and with enough of like lengths that they fill batches,
// some of whose lanes fall outside the length limit or are pruned.
TEST_P(SweepWith, GappedAllRanksEveryPairByItsGappedScore) {
    std::mt19937 rng(515);
    for (const auto& genomes : {gapped_genomes(rng), gapped_genomes(rng, 300, 70, 130)}) {
        const genome &first = genomes.first, &second = genomes.second;
        for (std::int32_t mld : {20, 100}) {
            std::vector<std::vector<std::int64_t>> scores(genome_size(first));
            for (std::size_t h = 0; h < genome_size(first); ++h)
                for (std::size_t k = 0; k < genome_size(second); ++k) {
                    const auto n = static_cast<std::int64_t>(genome_seq(first, h).size());
                    const auto m = static_cast<std::int64_t>(genome_seq(second, k).size());
                    scores[h].push_back(len_bound(n, m, mld) < std::abs(n - m)
                                            ? no_score
                                            : gotoh_score(genome_seq(first, h), genome_seq(second, k), gap_costs{}));
                }
            for (bool prune : {false, true})
                for (std::size_t top : {1u, 3u}) {
                    sweep_options opt;
                    gapped_settings g;
                    opt.threads = 3;
                    opt.top = top;
                    opt.prune = prune;
                    g.mode = gapped_mode::all;
                    EXPECT_FALSE(sweep(first, second, mld, kernel(), opt, g,
                        [&](std::size_t h, const std::vector<best_match>& hits, const std::string&) {
                            EXPECT_EQ(hits, brute_top(scores[h], top)) << "mld " << mld << " h " << h << " prune " << prune
                                                                        << " targets " << genome_size(second);
                            return error{};
                        }));
                }
        }
    }
}

// With --gapped=all, the reciprocal pairs are those of every pair's
// gapped score: pruning stays off, as every target's best query needs them.
TEST_P(SweepWith, GappedAllReciprocalPairsMatchBruteForce) {
    std::mt19937 rng(517);
    const auto genomes = gapped_genomes(rng);
    const genome &first = genomes.first, &second = genomes.second;
    std::vector<std::vector<std::int64_t>> scores(genome_size(first));
    std::vector<best_match> best_query(genome_size(second), best_match{-1, no_score});
    for (std::size_t h = 0; h < genome_size(first); ++h)
        for (std::size_t k = 0; k < genome_size(second); ++k) {
            scores[h].push_back(gotoh_score(genome_seq(first, h), genome_seq(second, k), gap_costs{}));
            if (scores[h][k] > best_query[k].score) best_query[k] = {static_cast<long long>(h), scores[h][k]};
        }
    std::string expected, got;
    for (std::size_t h = 0; h < genome_size(first); ++h) {
        const best_match b = brute_top(scores[h], 1).at(0);
        if (best_query[static_cast<std::size_t>(b.index)].index == static_cast<long long>(h))
            expected += std::to_string(h) + ":" + std::to_string(b.index) + " ";
    }
    sweep_options opt;
    gapped_settings g;
    opt.threads = 3;
    g.mode = gapped_mode::all;
    opt.render = [](std::size_t h, const std::vector<best_match>& hits) {
        return std::to_string(h) + ":" + std::to_string(hits.at(0).index) + " ";
    };
    EXPECT_FALSE(reciprocal_sweep(first, second, 100, kernel(), opt, g,
                                  [&](std::size_t, const std::vector<best_match>&, const std::string& text) {
                                      got += text;
                                      return error{};
                                  }));
    EXPECT_NE(expected, "");
    EXPECT_EQ(got, expected);
}

// --gapped aligns each query's best targets by a shared segment, and, for a
// query with fewer of those than it keeps hits (one too short to share a
// word, or one whose words are cut by other bytes), its best by the
// diagonal score; it ranks them by their gapped scores.
TEST_P(SweepWith, GappedCandidatesAreTheBestSegmentsRescored) {
    std::mt19937 rng(516);
    const auto genomes = gapped_genomes(rng);
    std::vector<std::string> queries;
    for (std::size_t h = 0; h < genome_size(genomes.first); ++h) queries.emplace_back(genome_seq(genomes.first, h));
    std::string cut(genome_seq(genomes.second, 6));
    for (std::size_t p = 4; p < cut.size(); p += 5) cut[p] = 'X';
    queries.insert(queries.end(), {"ACDW", cut});
    const genome first = genome_of(queries), &second = genomes.second;
    const std::int32_t mld = 60;
    const auto ungapped = all_scores(first, second, mld);
    std::size_t by_diagonal = 0;
    for (std::size_t candidates : {1u, 5u})
        for (std::size_t top : {1u, 2u}) {
            sweep_options opt;
            gapped_settings g;
            opt.threads = 2;
            opt.top = top;
            g.mode = gapped_mode::candidates;
            g.candidates = candidates;
            EXPECT_FALSE(sweep(first, second, mld, kernel(), opt, g,
                [&](std::size_t h, const std::vector<best_match>& hits, const std::string&) {
                    const std::string_view query = genome_seq(first, h);
                    std::vector<best_match> chosen;
                    best_segments_plain(second, query, mld, std::max(top, candidates), chosen);
                    if (chosen.size() < top) {
                        const std::vector<best_match> diagonal = brute_top(ungapped[h], top);
                        chosen.insert(chosen.end(), diagonal.begin(), diagonal.end());
                        by_diagonal += !diagonal.empty();
                    }
                    std::vector<std::int64_t> rescored(genome_size(second), no_score);
                    for (const best_match& c : chosen) {
                        const auto k = static_cast<std::size_t>(c.index);
                        rescored[k] = gotoh_score(query, genome_seq(second, k), gap_costs{});
                    }
                    EXPECT_EQ(hits, brute_top(rescored, top)) << "h " << h << " candidates " << candidates;
                    return error{};
                }));
        }
    EXPECT_GE(by_diagonal, 8u);  // the two queries without words, in each of the four runs
}

// Each way's best hits by a one-way run (top 1, no cut-off), and their
// join: the pairs that are each other's best.
std::string joined(const genome& first, const genome& second, std::int32_t mld, const kernel_info& k,
                   const gapped_settings& g) {
    auto best = [&](const genome& queries, const genome& targets) {
        std::vector<best_match> out(genome_size(queries), best_match{-1, no_score});
        sweep_options opt;
        sweep(queries, targets, mld, k, opt, g, [&](std::size_t h, const std::vector<best_match>& hits, const std::string&) {
            if (!hits.empty()) out[h] = hits.front();
            return error{};
        });
        return out;
    };
    const std::vector<best_match> forward = best(first, second), backward = best(second, first);
    std::string pairs;
    for (std::size_t h = 0; h < forward.size(); ++h)
        if (forward[h].index >= 0 && backward[static_cast<std::size_t>(forward[h].index)].index == static_cast<long long>(h))
            pairs += std::to_string(h) + ":" + std::to_string(forward[h].index) + " ";
    return pairs;
}

// --reciprocal in every mode is the join of the two one-way runs, pruned
// or not, on any number of threads. With --gapped each way aligns its own
// queries' candidates: a target's best query is the one its own
// candidates give, not the best of the queries that happened to align it.
// Target 0 is S1 X1 S2 X2 S3; query 0 is S1 S2 S3 (the best alignment
// with it, across two gaps), query 1 is S1 X1 S2 (one long segment, the
// best by the diagonal score and by a segment). With one candidate each
// way, target 0's own candidates hold query 1 alone: the pair is 1:0,
// where the queries that aligned target 0 would make it 0:0. Random
// genomes with homologs besides.
TEST_P(SweepWith, ReciprocalIsTheJoinOfTwoOneWayRuns) {
    std::mt19937 rng(518);
    const std::string s1 = random_protein(rng, 25), s2 = random_protein(rng, 25), s3 = random_protein(rng, 25);
    const std::string x1 = random_protein(rng, 10), x2 = random_protein(rng, 10);
    std::vector<std::string> targets = {s1 + x1 + s2 + x2 + s3};
    for (int k = 1; k < 30; ++k) targets.push_back(random_protein(rng, 60 + rng() % 40));
    const auto [first2, second2] = gapped_genomes(rng);
    const std::pair<genome, genome> fixtures[] = {{genome_of({s1 + s2 + s3, s1 + x1 + s2}), genome_of(targets)},
                                                  {first2, second2}};
    for (const auto& [first, second] : fixtures)
        for (gapped_mode mode : {gapped_mode::off, gapped_mode::candidates, gapped_mode::all})
            for (std::int32_t mld : {30, 100}) {
                gapped_settings g;
                g.mode = mode;
                g.candidates = &first == &fixtures[0].first ? 1 : 5;
                const std::string expected = joined(first, second, mld, kernel(), g);
                EXPECT_NE(expected, "");
                if (&first == &fixtures[0].first && mode == gapped_mode::candidates && mld == 100) {
                    EXPECT_EQ(expected.find("0:0 "), std::string::npos) << expected;
                    EXPECT_NE(expected.find("1:0 "), std::string::npos) << expected;
                }
                for (bool prune : {false, true}) {
                    sweep_options opt;
                    opt.threads = prune ? 2 : 1;
                    opt.prune = prune;
                    opt.render = [](std::size_t h, const std::vector<best_match>& hits) {
                        return std::to_string(h) + ":" + std::to_string(hits.at(0).index) + " ";
                    };
                    std::string got;
                    EXPECT_FALSE(reciprocal_sweep(first, second, mld, kernel(), opt, g,
                                                  [&](std::size_t, const std::vector<best_match>&, const std::string& text) {
                                                      got += text;
                                                      return error{};
                                                  }));
                    EXPECT_EQ(got, expected) << "mode " << static_cast<int>(mode) << " mld " << mld << " prune " << prune;
                }
            }
}

// A homolog that matches over a part of its partner only: each of its
// diagonals pays for the overhang, so that many unrelated targets of the
// query's length rank above it by the diagonal score; a shared segment
// brings it in.
TEST_P(SweepWith, GappedFindsAHomologThatMatchesOverPartOfItsLength) {
    std::mt19937 rng(517);
    const std::string domain = random_protein(rng, 60);
    std::string homolog;
    for (char c : domain) homolog += rng() % 100 < 25 ? "ACDEFGHIKLMNPQRSTVWY"[rng() % 20] : c;
    const std::string query = random_protein(rng, 40) + domain + random_protein(rng, 40);
    std::vector<std::string> targets = random_proteins(rng, 30, 130, 150);
    targets.push_back(random_protein(rng, 300) + homolog + random_protein(rng, 200));
    const genome first = genome_of({query}), second = genome_of(targets);
    const long long homolog_index = 30;
    EXPECT_NE(brute_top(all_scores(first, second, 100)[0], 1).at(0).index, homolog_index);
    sweep_options opt;
    gapped_settings g;
    g.mode = gapped_mode::candidates;
    g.candidates = 1;
    std::vector<best_match> got;
    EXPECT_FALSE(sweep(first, second, 100, kernel(), opt, g,
                       [&](std::size_t, const std::vector<best_match>& hits, const std::string&) {
                           got = hits;
                           return error{};
                       }));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].index, homolog_index);
    EXPECT_EQ(got[0].score, gotoh_score(query, targets.back(), gap_costs{}));
}

FOR_EVERY_KERNEL(SweepWith);

TEST(Sweep, StopsAtTheFirstFailureAndReturnsIt) {
    std::mt19937 rng(5);
    const genome first = genome_of(random_proteins(rng, 50, 1, 40)), second = genome_of(random_proteins(rng, 20, 1, 40));
    std::size_t calls = 0;
    sweep_options opt;
    gapped_settings g;
    opt.threads = 2;
    const error e = sweep(first, second, 20, best_kernel(), opt, g,
                          [&](std::size_t, const std::vector<best_match>&, const std::string&) {
                              return ++calls < 3 ? error{} : fail("stop here");
                          });
    EXPECT_TRUE(e);
    EXPECT_EQ(e.text, "pairhunt: stop here");
    EXPECT_EQ(calls, 3u);
}

}  // namespace
