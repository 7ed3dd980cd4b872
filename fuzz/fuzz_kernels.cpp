// Every kernel this CPU runs against the plain scorer, on pairs of any
// bytes and any length limit, with and without a floor: at or above the
// floor a score is exact, below it the true score is below it too.
#include <cstdint>
#include <string>

#include "kernel.h"
#include "diagonal_score.h"
#include "genome.h"
#include "search.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const auto mld = static_cast<std::int32_t>(data[0] % 101);
    const std::size_t split = data[1] % (size - 2);
    const std::int64_t floor = (static_cast<std::int64_t>(data[2]) - 64) * 8;
    const std::string both(reinterpret_cast<const char*>(data + 3), size - 3);
    const std::string s = both.substr(0, split), t = both.substr(split);
    const std::int64_t expected = fasta_score(s, t, mld);
    genome g;
    g.bytes = t;
    g.ends = {t.size()};
    for (const kernel_info* k : runnable_kernels()) {
        if (score_pair(*k, s, t, mld) != expected) __builtin_trap();
        const target_set ts = prepare_targets(g, *k);
        query_scratch scratch;
        bool seen = false;
        score_query(ts, s, mld, scratch, floor, [&](std::size_t, std::int64_t score) {
            if (score >= floor ? score != expected : expected >= floor) __builtin_trap();
            seen = true;
            return floor;
        });
        if (!seen && expected >= floor && expected > no_score) __builtin_trap();
    }
    return 0;
}
