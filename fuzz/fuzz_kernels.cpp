// Every kernel this CPU runs against the plain scorer, on pairs of any
// bytes and any length limit.
#include <cstdint>
#include <string>

#include "kernel.h"
#include "score.h"
#include "scorer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const auto mld = static_cast<std::int32_t>(data[0] % 101);
    const std::size_t split = data[1] % (size - 1);
    const std::string both(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::string s = both.substr(0, split), t = both.substr(split);
    const std::int64_t expected = fasta_score(s, t, mld);
    for (const kernel_info* k : runnable_kernels())
        if (score_pair(*k, s, t, mld) != expected) __builtin_trap();
    return 0;
}
