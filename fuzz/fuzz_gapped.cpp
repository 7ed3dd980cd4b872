// The gapped stage's own code on any bytes: the search by the word index
// against its plain form, and the alignment by anti-diagonals, kept or in
// in blocks worked out again, against the plain row-by-row one and the
// plain scorer.
//
// Input: mld, want, gap open, gap extend, then bytes: the query up to the
// first newline, the targets after it, one per line.
#include <cstdint>
#include <string>
#include <vector>

#include "gapped/alignment.h"
#include "io/genome.h"
#include "gapped/seeds.h"
#include "support.h"

namespace {

bool same(const gapped_alignment& a, const gapped_alignment& b) {
    return a.score == b.score && a.s_begin == b.s_begin && a.s_end == b.s_end && a.t_begin == b.t_begin &&
           a.t_end == b.t_end && a.length == b.length && a.identical == b.identical && a.mismatches == b.mismatches &&
           a.positives == b.positives && a.gap_opens == b.gap_opens;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    const auto mld = static_cast<std::int32_t>(data[0] % 101);
    const std::size_t want = 1 + data[1] % 8;
    const gap_costs costs{data[2] % 16, 1 + data[3] % 4};
    const std::string bytes(reinterpret_cast<const char*>(data + 4), size - 4);
    const std::size_t cut = std::min(bytes.find('\n'), bytes.size());
    const std::string query = bytes.substr(0, cut);
    std::vector<std::string> targets;
    for (std::size_t at = cut + 1; at <= bytes.size();) {
        const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
        targets.push_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    const genome g = genome_of(targets);
    const seed_index index = build_seed_index(g, genome_of({query}));
    seed_scratch w;
    if (data[1] & 0x80) w.most_hits = 1 + data[1] % 16;  // shared words extended a few at a time
    std::vector<best_match> got, plain;
    best_segments(index, g, query, mld, want, w, got);
    best_segments_plain(g, query, mld, want, plain);
    if (got != plain) __builtin_trap();
    for (const std::string& t : targets) {
        const gapped_alignment plain = align_gapped_plain(query, t, costs);
        if (plain.score != gotoh_score(query, t, costs)) __builtin_trap();
        for (const kernel_info* level : runnable_kernels())
            if (!same(align_gapped(query, t, costs, *level), plain) || !same(align_gapped(query, t, costs, *level, 0), plain))
                __builtin_trap();
    }
    return 0;
}
