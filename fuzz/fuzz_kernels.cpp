// Every kernel this CPU runs against the plain scorer, on pairs of any
// bytes and any length limit, with and without a floor: at or above the
// floor a score is exact, below it the true score is below it too.
//
// Input: mld, split, floor, mode, then bytes. The bytes before split are
// the query; the rest is one target, or in the multi-target mode (odd
// mode byte) many targets, cut at each newline and each repeated mode / 32
// times over, so that batches hold many lanes of mixed lengths; a batch
// kernel also takes the first batch_lanes of them in the order given.
#include <cstdint>
#include <string>
#include <vector>

#include "score/diagonal_score.h"
#include "io/genome.h"
#include "kernels/kernel.h"
#include "search/targets.h"
#include "diagonal/diagonal_stage.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    const auto mld = static_cast<std::int32_t>(data[0] % 101);
    const std::size_t split = data[1] % (size - 3);
    const std::int64_t floor = (static_cast<std::int64_t>(data[2]) - 64) * 8;
    const unsigned mode = data[3];
    const std::string both(reinterpret_cast<const char*>(data + 4), size - 4);
    const std::string s = both.substr(0, split), rest = both.substr(split);
    std::vector<std::string> targets;
    if (mode % 2 == 0) {
        targets.push_back(rest);
    } else {
        for (unsigned copy = 0; copy <= mode / 32; ++copy)
            for (std::size_t at = 0; at <= rest.size();) {
                const std::size_t end = std::min(rest.find('\n', at), rest.size());
                targets.push_back(rest.substr(at, end - at));
                at = end + 1;
            }
    }
    std::vector<std::int64_t> expected;
    for (const std::string& t : targets) expected.push_back(fasta_score(s, t, mld));
    const genome g = genome_of(targets);
    for (const kernel_info* k : runnable_kernels()) {
        if (targets.size() == 1 && score_pair(*k, s, targets[0], mld) != expected[0]) __builtin_trap();
        const target_set ts = prepare_targets(g, *k);
        diagonal_scratch scratch;
        std::vector<bool> seen(targets.size(), false);
        score_query(ts, s, mld, scratch, floor, [&](std::size_t j, std::int64_t score) {
            if (score >= floor ? score != expected[j] : expected[j] >= floor) __builtin_trap();
            seen[j] = true;
            return floor;
        });
        for (std::size_t j = 0; j < targets.size(); ++j)
            if (!seen[j] && expected[j] >= floor && expected[j] > no_score) __builtin_trap();
        if (k->family != kernel_family::batch || mode % 2 == 0 || rest.size() > batch_length_limit ||
            s.size() > batch_length_limit)
            continue;
        const std::vector<std::string_view> lanes(targets.begin(), targets.begin() + std::min<std::size_t>(targets.size(), batch_lanes));
        const std::vector<std::int64_t> got = score_batch_as_given(*k, s, lanes, mld, floor);
        for (std::size_t j = 0; j < lanes.size(); ++j)
            if (got[j] >= floor ? got[j] != expected[j] : expected[j] >= floor) __builtin_trap();
    }
    return 0;
}
