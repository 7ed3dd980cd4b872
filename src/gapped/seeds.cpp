#include "gapped/seeds.h"

#include <algorithm>
#include <array>
#include <limits>

#include "score/diagonal_score.h"
#include "score/masking.h"

namespace {

constexpr std::uint32_t amino_acids = 20;
constexpr std::uint32_t word_count = amino_acids * amino_acids * amino_acids * amino_acids * amino_acids;
static_assert(seed_letters == 5, "word_count is 20 to the power seed_letters");
constexpr std::uint8_t not_standard = 255;

// 0..19 for the twenty standard amino acids, either case; not_standard
// for every other byte.
const std::array<std::uint8_t, 256>& standard_codes() {
    static const std::array<std::uint8_t, 256> codes = [] {
        std::array<std::uint8_t, 256> c{};
        c.fill(not_standard);
        const char letters[] = "ACDEFGHIKLMNPQRSTVWY";
        for (std::uint8_t k = 0; k < amino_acids; ++k) {
            c[static_cast<unsigned char>(letters[k])] = k;
            c[static_cast<unsigned char>(letters[k] | 0x20)] = k;
        }
        return c;
    }();
    return codes;
}

// The standard code of the letter before s[p], or seed_no_letter_before.
std::uint8_t letter_before(std::string_view s, std::size_t p) {
    const std::uint8_t c = p ? standard_codes()[static_cast<unsigned char>(s[p - 1])] : not_standard;
    return c == not_standard ? seed_no_letter_before : c;
}

// Calls visit(start, word) for every word of s, in order of its start.
template <typename Visit>
void each_word(std::string_view s, Visit visit) {
    const auto& codes = standard_codes();
    std::uint32_t word = 0;
    int run = 0;  // standard letters ending here
    for (std::size_t p = 0; p < s.size(); ++p) {
        const std::uint8_t c = codes[static_cast<unsigned char>(s[p])];
        if (c == not_standard) {
            run = 0;
            continue;
        }
        word = (word * amino_acids + c) % word_count;
        if (++run >= seed_letters) visit(p + 1 - seed_letters, word);
    }
}

struct segment {
    std::int64_t score;
    std::int64_t end;  // the query position after its last
};

// The segment grown from the word at s[i], t[j]: the word's score, plus
// the best of each side's running sums, each side stopped once its running
// sum falls seed_drop_off below its best.
segment extend(std::string_view s, std::string_view t, std::int64_t i, std::int64_t j, const byte_table& score) {
    auto at = [&](std::int64_t a, std::int64_t b) {
        return score[static_cast<unsigned char>(s[static_cast<std::size_t>(a)])]
                    [static_cast<unsigned char>(t[static_cast<std::size_t>(b)])];
    };
    // In 64 bits: a segment can be as long as the sequences.
    std::int64_t word = 0;
    for (int k = 0; k < seed_letters; ++k) word += at(i + k, j + k);
    const auto n = static_cast<std::int64_t>(s.size()), m = static_cast<std::int64_t>(t.size());
    std::int64_t run = 0, right = 0;
    std::int64_t end = i + seed_letters;
    for (std::int64_t a = end, b = j + seed_letters; a < n && b < m; ++a, ++b) {
        run += at(a, b);
        if (run > right) {
            right = run;
            end = a + 1;
        } else if (run < right - seed_drop_off) {
            break;
        }
    }
    std::int64_t left = 0;
    run = 0;
    for (std::int64_t a = i - 1, b = j - 1; a >= 0 && b >= 0; --a, --b) {
        run += at(a, b);
        if (run > left) left = run;
        else if (run < left - seed_drop_off) break;
    }
    return {word + left + right, end};
}

// The best want of the targets scored, by the ranking rule of hits.h.
void take_best(std::vector<best_match>& found, std::size_t want, std::vector<best_match>& out) {
    auto order = [](const best_match& a, const best_match& b) { return ranks_before(a.score, a.index, b); };
    if (found.size() > want) {
        std::partial_sort(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(want), found.end(), order);
        found.resize(want);
    } else {
        std::sort(found.begin(), found.end(), order);
    }
    out = std::move(found);
}

}  // namespace

seed_index build_seed_index(const genome& g, const genome& queries) {
    seed_index index;
    if (g.bytes.size() >= std::numeric_limits<std::uint32_t>::max()) return index;
    // The words some query holds, one bit each: a few hundred kilobytes,
    // where the table of counts and the places are tens of megabytes that
    // words no query holds would only fill.
    std::vector<std::uint64_t> wanted(word_count / 64 + 1, 0);
    for (std::size_t k = 0; k < genome_size(queries); ++k)
        each_word(genome_seq(queries, k), [&](std::size_t, std::uint32_t w) { wanted[w / 64] |= std::uint64_t{1} << (w % 64); });
    auto is_wanted = [&](std::uint32_t w) { return (wanted[w / 64] >> (w % 64) & 1) != 0; };
    // Counts, then running totals (each word's end), then places filled from
    // the last back, which leaves each word's start and its places ascending.
    std::vector<std::uint32_t> starts(std::size_t{word_count} + 1, 0);
    for (std::size_t k = 0; k < genome_size(g); ++k)
        each_word(genome_seq(g, k), [&](std::size_t, std::uint32_t w) {
            if (is_wanted(w)) ++starts[w];
        });
    for (std::uint32_t w = 1; w <= word_count; ++w) starts[w] += starts[w - 1];
    std::vector<std::uint32_t> places(starts[word_count - 1]);
    std::vector<std::uint8_t> before(places.size());
    starts[word_count] = starts[word_count - 1];
    std::vector<std::pair<std::size_t, std::uint32_t>> words;
    for (std::size_t k = genome_size(g); k-- > 0;) {
        const std::size_t begin = genome_start(g, k);
        const std::string_view seq = genome_seq(g, k);
        words.clear();
        each_word(seq, [&](std::size_t p, std::uint32_t w) {
            if (is_wanted(w)) words.emplace_back(p, w);
        });
        for (auto it = words.rbegin(); it != words.rend(); ++it) {
            const std::uint32_t h = --starts[it->second];
            places[h] = static_cast<std::uint32_t>(begin + it->first);
            before[h] = letter_before(seq, it->first);
        }
    }
    // Each word's places by the letter before them, then in place order.
    std::vector<std::uint64_t> keyed;
    for (std::uint32_t w = 0; w < word_count; ++w) {
        const std::uint32_t from = starts[w], to = starts[w + 1];
        if (std::is_sorted(before.begin() + from, before.begin() + to)) continue;
        keyed.clear();
        for (std::uint32_t h = from; h < to; ++h) keyed.push_back(std::uint64_t{before[h]} << 32 | places[h]);
        std::sort(keyed.begin(), keyed.end());
        for (std::uint32_t h = from; h < to; ++h) {
            before[h] = static_cast<std::uint8_t>(keyed[h - from] >> 32);
            places[h] = static_cast<std::uint32_t>(keyed[h - from]);
        }
    }
    const std::size_t blocks = (g.bytes.size() >> seed_block_bits) + 1;
    index.block_first.resize(blocks);
    std::size_t k = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
        while (k < genome_size(g) && g.ends[k] <= b << seed_block_bits) ++k;
        index.block_first[b] = static_cast<std::uint32_t>(k);
    }
    index.word_starts = std::move(starts);
    index.places = std::move(places);
    index.before = std::move(before);
    return index;
}

namespace {

// The sequence of g that holds byte p, by the index's blocks.
std::size_t sequence_holding(const seed_index& index, const genome& g, std::size_t p) {
    const std::size_t b = p >> seed_block_bits;
    const auto first = g.ends.begin() + index.block_first[b];
    const auto last = b + 1 < index.block_first.size() ? g.ends.begin() + index.block_first[b + 1] + 1 : g.ends.end();
    return static_cast<std::size_t>(std::upper_bound(first, std::min(last, g.ends.end()), p) - g.ends.begin());
}

}  // namespace

namespace {

// How far ahead the loops over shared words and query words ask for
// what they will read.
constexpr std::size_t hits_ahead = 8, words_ahead = 16;

// Extends the shared words of w.hits, each diagonal's in query order,
// skipping a word inside the segment last grown on its diagonal, and
// raises each target's best in w.
void extend_hits(const seed_index& index, const genome& g, std::string_view query, seed_scratch& w, const byte_table& score) {
    const std::uint64_t n = query.size();
    std::sort(w.hits.begin(), w.hits.end());
    std::uint64_t diagonal = 0, reached = 0;  // where the last segment on this diagonal ended
    std::size_t k = 0;
    const char* bytes = g.bytes.data();
    for (std::size_t h = 0; h < w.hits.size(); ++h) {
        const auto [d, i] = w.hits[h];
        // Each hit's target bytes lie far from the last's: asked for a few
        // hits ahead, they are in cache when their turn comes (a load
        // that missed it was a third of this loop's time).
        if (h + hits_ahead < w.hits.size()) {
            const auto& [ahead_d, ahead_i] = w.hits[h + hits_ahead];
            __builtin_prefetch(bytes + (ahead_d - n + ahead_i));
        }
        if (d != diagonal) {
            diagonal = d;
            reached = 0;
        }
        if (i < reached) continue;
        const std::uint64_t p = d - n + i;
        if (k >= genome_size(g) || p < genome_start(g, k) || p >= g.ends[k]) k = sequence_holding(index, g, p);
        const std::size_t begin = genome_start(g, k);
        const segment s =
            extend(query, genome_seq(g, k), static_cast<std::int64_t>(i), static_cast<std::int64_t>(p - begin), score);
        reached = static_cast<std::uint64_t>(s.end);
        if (w.best[k] == 0) w.touched.push_back(static_cast<std::uint32_t>(k));
        w.best[k] = std::max(w.best[k], s.score);
    }
    w.hits.clear();
}

}  // namespace

void best_segments(const seed_index& index, const genome& g, std::string_view query, std::int32_t mld,
                   std::size_t want, seed_scratch& w, std::vector<best_match>& out, bool masking) {
    out.clear();
    if (index.places.empty() || want == 0) return;
    const auto n = static_cast<std::int64_t>(query.size());
    if (w.best.size() != genome_size(g)) w.best.assign(genome_size(g), 0);
    // The shared words, as (diagonal, query position): a diagonal is named
    // by the genome offset where it meets query position 0, shifted by n so
    // that it is never negative, and so tells its target too.
    w.hits.clear();
    std::size_t last_target = static_cast<std::size_t>(-1);
    bool last_comparable = false;
    auto take = [&](std::uint32_t from, std::uint32_t to, std::size_t i) {
        for (std::uint32_t h = from; h < to; ++h) {
            const std::uint32_t p = index.places[h];
            const std::size_t k = sequence_holding(index, g, p);
            if (k != last_target) {
                last_target = k;
                last_comparable = comparable_lengths(n, static_cast<std::int64_t>(genome_seq(g, k).size()), mld);
            }
            if (!last_comparable) continue;
            if (w.hits.size() >= w.most_hits) extend_hits(index, g, query, w, scores_of(masking));
            w.hits.emplace_back(std::uint64_t{p} + static_cast<std::uint64_t>(n) - i, std::uint64_t{i});
        }
    };
    // The query's words first, so that each word's places can be asked
    // for ahead of their turn: they lie anywhere in an index of tens of
    // megabytes, and the loads that missed the cache took most of this
    // loop's time.
    w.words.clear();
    each_word(query, [&](std::size_t i, std::uint32_t word) { w.words.emplace_back(i, word); });
    const std::size_t words = w.words.size();
    for (std::size_t x = 0; x < words; ++x) {
        if (x + words_ahead < words) __builtin_prefetch(&index.word_starts[w.words[x + words_ahead].second]);
        if (x + words_ahead / 2 < words) {
            const std::uint32_t ahead = index.word_starts[w.words[x + words_ahead / 2].second];
            __builtin_prefetch(index.before.data() + ahead);
            __builtin_prefetch(index.places.data() + ahead);
        }
        const auto [i, word] = w.words[x];
        const std::uint32_t from = index.word_starts[word], to = index.word_starts[word + 1];
        const std::uint8_t c = letter_before(query, i);
        if (c == seed_no_letter_before) {
            take(from, to, i);
            continue;
        }
        // The places after the same letter as the query's continue a run
        // of shared words on their diagonal: left out.
        const auto first = index.before.begin();
        const auto same = std::equal_range(first + from, first + to, c);
        take(from, static_cast<std::uint32_t>(same.first - first), i);
        take(static_cast<std::uint32_t>(same.second - first), to, i);
    }
    extend_hits(index, g, query, w, scores_of(masking));
    std::vector<best_match> found;
    found.reserve(w.touched.size());
    for (std::uint32_t t : w.touched) {
        found.push_back({static_cast<long long>(t), w.best[t]});
        w.best[t] = 0;
    }
    w.touched.clear();
    take_best(found, want, out);
}
