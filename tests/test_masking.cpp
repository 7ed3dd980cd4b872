// Masking and composition-adjusted statistics. The tandem-repeat model
// against Debian's tantan (tantan -p -f 1, its
// repeat probabilities) on real proteins and on sequences made to be
// hard: the probabilities within 0.01 of each other (tantan prints three
// significant digits), and so the same positions masked but where tantan's
// probability lies within 0.01 of the threshold.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "gapped/alignment.h"
#include "helpers.h"
#include "kernels/kernel.h"
#include "score/blosum62.h"
#include "score/composition.h"
#include "score/masking.h"
#include "score/stats.h"

namespace {

using named_sequences = std::vector<std::pair<std::string, std::string>>;

named_sequences read_fasta(const std::string& text) {
    named_sequences out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '>') out.emplace_back(line.substr(1), "");
        else if (!out.empty()) out.back().second += line;
    }
    return out;
}

// tantan's repeat probabilities of each sequence, or nothing when tantan
// cannot be run.
bool tantan_probabilities(const named_sequences& seqs, std::vector<std::vector<double>>& out) {
    const scratch_dir dir;
    std::string fasta;
    for (const auto& [name, seq] : seqs) fasta += ">" + name + "\n" + seq + "\n";
    write_file(dir / "in.fasta", fasta);
    const std::string cmd = "tantan -p -f 1 " + shell_quote(dir / "in.fasta") + " > " + shell_quote(dir / "out") + " 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return false;
    std::istringstream in(read_file(dir / "out"));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '>') out.emplace_back();
        else if (!out.empty()) out.back().push_back(std::stod(line));
    }
    return out.size() == seqs.size();
}

void expect_as_tantan(const named_sequences& seqs) {
    std::vector<std::vector<double>> oracle;
    if (!tantan_probabilities(seqs, oracle)) {
        if (std::getenv("PAIRHUNT_REQUIRE_ALL")) FAIL() << "tantan cannot be run (scripts/install-deps --workflow)";
        GTEST_SKIP() << "tantan is not installed (scripts/install-deps --workflow)";
    }
    const repeat_model model;
    std::size_t masked = 0;
    for (std::size_t k = 0; k < seqs.size(); ++k) {
        SCOPED_TRACE(seqs[k].first);
        const std::vector<double> ours = repeat_probabilities(seqs[k].second);
        const std::vector<bool> mask = repeat_mask(seqs[k].second);
        ASSERT_EQ(ours.size(), oracle[k].size());
        for (std::size_t i = 0; i < ours.size(); ++i) {
            ASSERT_NEAR(ours[i], oracle[k][i], 0.01) << "position " << i;
            if (std::abs(oracle[k][i] - model.mask_threshold) > 0.01) {
                ASSERT_EQ(mask[i], oracle[k][i] >= model.mask_threshold) << "position " << i;
            }
            masked += mask[i];
        }
    }
    EXPECT_GT(masked, 0u);  // the comparison saw masked positions
}

}  // namespace

TEST(Masking, AgreesWithTantanOnRealProteins) {
    const named_sequences real = read_fasta(read_file(std::string(PAIRHUNT_TEST_DATA) + "/real_proteins.fasta"));
    ASSERT_EQ(real.size(), 22u);
    expect_as_tantan(real);
}

TEST(Masking, AgreesWithTantanOnMadeSequences) {
    std::mt19937 rng(17);
    const std::string amino = "ACDEFGHIKLMNPQRSTVWY";
    auto random = [&](std::size_t n, const std::string& letters) { return random_protein(rng, n, letters); };
    std::string period7;
    for (int i = 0; i < 30; ++i) period7 += "PEVKKLE";
    std::string drifting;  // a period-9 repeat whose copies mutate
    const std::string unit = random(9, amino);
    for (int i = 0; i < 25; ++i) {
        std::string copy = unit;
        copy[rng() % copy.size()] = amino[rng() % amino.size()];
        drifting += copy;
    }
    std::string lower = "SGSGSGSGSGSGSGSGSGSG";
    for (char& c : lower) c = static_cast<char>(c - 'A' + 'a');
    const named_sequences made = {
        {"poly-Q", std::string(5000, 'Q')},
        {"period 7", random(40, amino) + period7 + random(40, amino)},
        {"drifting period 9", random(30, amino) + drifting + random(30, amino)},
        {"period 50 and 51", random(50, amino) + [&] { const std::string u = random(50, amino); return u + u + u; }() +
                                 [&] { const std::string u = random(51, amino); return u + u; }()},
        {"lower case", random(30, amino) + lower + random(30, amino)},
        {"X, B and Z", random(60, amino + "XBZ") + "XXXXXXXXXXXXXXXXXXXXBBBBBBBBBBZZZZZZZZZZ"},
        {"random", random(3000, amino)},
        {"one letter", "W"},
        {"two letters", "WW"},
    };
    expect_as_tantan(made);
}

// The forward-backward of the classes and their small table against the
// plain one over the bytes: random proteins, runs of the highest- and
// lowest-scoring letters, X, every byte value, lower case, lengths about
// the longest period, and models whose periods reach past the sequence.
TEST(Masking, EqualsThePlainForwardBackward) {
    std::mt19937 rng(11);
    std::vector<std::string> cases = {"", "W", "WW", std::string(120, 'W'), std::string(75, 'X'), "WCWCWCWCxxWCWC"};
    std::string every;
    for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
    cases.push_back(every);
    cases.push_back(every + every + every);
    for (std::size_t n : {1, 2, 49, 50, 51, 63, 64, 65, 100, 333}) cases.push_back(random_protein(rng, n));
    for (int k = 0; k < 20; ++k) {
        std::string s = random_protein(rng, 40 + rng() % 300);
        // A tandem repeat of a random unit, in lower case half the time.
        const std::string unit = random_protein(rng, 1 + rng() % 12);
        std::string repeat;
        while (repeat.size() < 60) repeat += unit;
        if (k % 2) {
            for (char& c : repeat) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        s.insert(rng() % s.size(), repeat);
        // A few bytes of anything.
        for (int j = 0; j < 3; ++j) s[rng() % s.size()] = static_cast<char>(rng() % 256);
        cases.push_back(s);
    }
    repeat_model longest_period;
    longest_period.max_period = 400;
    repeat_model shortest;
    shortest.max_period = 1;
    for (const repeat_model& model : {repeat_model{}, longest_period, shortest}) {
        for (const std::string& s : cases) {
            SCOPED_TRACE(s.size());
            const std::vector<double> fast = repeat_probabilities(s, model), plain = repeat_probabilities_plain(s, model);
            ASSERT_EQ(fast.size(), plain.size());
            for (std::size_t i = 0; i < s.size(); ++i) {
                ASSERT_NEAR(fast[i], plain[i], 1e-12) << "position " << i;
                if (std::abs(plain[i] - model.mask_threshold) > 1e-9) {
                    ASSERT_EQ(fast[i] >= model.mask_threshold, plain[i] >= model.mask_threshold) << "position " << i;
                }
            }
        }
    }
}

TEST(Masking, TheImpliedScaleMakesTheInverseSumToOne) {
    // exp(lambda S) over the twenty amino acids, inverted by Gauss-Jordan
    // elimination with partial pivoting.
    const std::string amino = "ARNDCQEGHILKMFPSTWYV";
    const std::size_t n = amino.size();
    std::vector<std::vector<double>> a(n, std::vector<double>(2 * n, 0.0));
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j)
            a[i][j] = std::exp(blosum62_implied_lambda * blosum62[amino[i] - 'A'][amino[j] - 'A']);
        a[i][n + i] = 1;
    }
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t pivot = c;
        for (std::size_t r = c + 1; r < n; ++r)
            if (std::abs(a[r][c]) > std::abs(a[pivot][c])) pivot = r;
        std::swap(a[c], a[pivot]);
        const double d = a[c][c];
        for (double& v : a[c]) v /= d;
        for (std::size_t r = 0; r < n; ++r)
            if (r != c) {
                const double f = a[r][c];
                for (std::size_t k = 0; k < 2 * n; ++k) a[r][k] -= f * a[c][k];
            }
    }
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) sum += a[i][n + j];
    EXPECT_NEAR(sum, 1.0, 1e-8);
}

TEST(Masking, EmptyAndAnyBytes) {
    EXPECT_TRUE(repeat_probabilities("").empty());
    std::string every;
    for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
    const std::vector<double> p = repeat_probabilities(every + every);
    ASSERT_EQ(p.size(), 512u);
    for (double v : p) EXPECT_TRUE(v >= 0 && v <= 1) << v;
    // A long run keeps finite, masked probabilities to its last positions.
    const std::vector<bool> mask = repeat_mask(std::string(200000, 'A'));
    EXPECT_TRUE(mask[1000] && mask[199000]);
}

// A masked copy: masked letters become their own bytes, upper or lower
// case alike, nothing else moves, and the bytes of that range the
// sequence held become '*'.
TEST(Masking, MaskedCopyAndItsScores) {
    const std::string flank = "MKTAYIAKQRQISFVKSHFSRQ";
    std::string s = flank + std::string(30, 'q') + flank + "\x85" + "\x99" + "\x9a";
    const std::vector<bool> mask = repeat_mask(s);
    std::string copy = s;
    mask_in_place(copy.data(), copy.size());
    ASSERT_EQ(copy.size(), s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto b = static_cast<unsigned char>(s[i]), c = static_cast<unsigned char>(copy[i]);
        if (b == 0x85 || b == 0x99) EXPECT_EQ(c, '*');
        else if (mask[i]) EXPECT_EQ(c, masked_letters + ((b | 0x20) - 'a')) << i;
        else EXPECT_EQ(c, b) << i;
    }
    for (std::size_t i = flank.size(); i < flank.size() + 30; ++i) EXPECT_TRUE(is_masked(copy[i])) << i;
    for (std::size_t i = 0; i < 10; ++i) EXPECT_FALSE(is_masked(copy[i])) << i;
    // Scores: a masked letter searches as the letter it stands for; toward
    // significance a pair with a masked letter counts a third of a positive
    // BLOSUM62 score, rounded down, and the whole of a negative one.
    const byte_table& search = masked_copy_scores();
    const byte_table& counted = reduced_scores();
    for (int a = 0; a < 26; ++a)
        for (int b = 0; b < 26; ++b) {
            const int v = blosum62[a][b];
            const int reduced = v > 0 ? v / 3 : v;
            const auto la = static_cast<unsigned char>('A' + a), lb = static_cast<unsigned char>('a' + b);
            const auto ma = static_cast<unsigned char>(masked_letters + a), mb = static_cast<unsigned char>(masked_letters + b);
            for (const auto& [x, y] : {std::pair{la, lb}, std::pair{ma, lb}, std::pair{la, mb}, std::pair{ma, mb}}) {
                ASSERT_EQ(search[x][y], v);
                ASSERT_EQ(counted[x][y], x == la && y == lb ? v : reduced);
            }
            ASSERT_EQ(counted['*'][mb], 0);
        }
}

// The reduced score of an alignment of masked copies: its masked pairs
// count a third of their positive scores.
TEST(Masking, AlignmentsCountMaskedPairsReduced) {
    const std::string plain = "MKTAYIAKQRQISFVKSHFSRQ";
    std::string masked = plain;
    for (std::size_t i = 5; i < 12; ++i) masked[i] = static_cast<char>(masked_letters + (plain[i] - 'A'));
    std::int64_t full = 0, reduced = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const int v = blosum62[plain[i] - 'A'][plain[i] - 'A'];
        full += v;
        reduced += i >= 5 && i < 12 ? v / 3 : v;
    }
    for (const kernel_info* level : runnable_kernels()) {
        SCOPED_TRACE(level->name);
        const gapped_alignment a = align_gapped(masked, plain, gap_costs{}, *level, default_traceback_cells, true);
        EXPECT_EQ(a.score, full);
        EXPECT_EQ(a.reduced_score, reduced);
        EXPECT_EQ(a.identical, static_cast<std::int64_t>(plain.size()));
        const gapped_alignment b = align_gapped(plain, plain, gap_costs{}, *level);
        EXPECT_EQ(b.reduced_score, b.score);
    }
}

// Composition-adjusted statistics: the standard background keeps its
// scale; a composition rich in a few letters lowers it, to the root that
// bisection finds; a pair with a non-negative expected score counts for
// nothing.
TEST(Composition, ScaleSolvesTheCompositionsEquation) {
    composition standard{};
    for (std::size_t k = 0; k < 20; ++k) standard[k] = background_frequencies[k];
    EXPECT_NEAR(composition_scale(standard, standard), 1.0, 2e-3);
    const std::string protein = "MKTAYIAKQRQISFVKSHFSRQLEERLGLIEVQAPILSRVGDGTQDNLSGAEKAVQVKVKALPDAQF";
    const composition rich = composition_of(std::string(25, 'Q') + protein);
    const composition plain = composition_of(protein);
    const double scale = composition_scale(rich, rich);
    EXPECT_GT(scale, 0.0);
    EXPECT_LT(scale, 0.8);
    double lo = 1e-6, hi = 5;  // f(lo) < 0 < f(hi) for a negative expected score
    auto f = [&](double lambda) {
        double sum = 0;
        for (std::size_t i = 0; i < 20; ++i)
            for (std::size_t j = 0; j < 20; ++j)
                sum += rich[i] * rich[j] *
                       std::exp(lambda * blosum62[background_letters[i] - 'A'][background_letters[j] - 'A']);
        return sum - 1;
    };
    for (int step = 0; step < 200; ++step) (f((lo + hi) / 2) < 0 ? lo : hi) = (lo + hi) / 2;
    EXPECT_NEAR(scale, lo / ungapped_blosum62.lambda, 1e-6);
    EXPECT_GT(composition_scale(plain, standard), scale);
    EXPECT_EQ(composition_scale(composition_of(std::string(1000, 'W')), composition_of(std::string(1000, 'W'))), 0.0);
    EXPECT_EQ(composition_adjusted(100, 0.5), 50);
    EXPECT_EQ(composition_adjusted(101, 0.5), 51);  // to the nearest, halves away from 0
}
