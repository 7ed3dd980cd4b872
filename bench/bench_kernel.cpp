// Throughput of each kernel on protein-like pairs, in GCUPS (residue pairs
// on admitted diagonals scored per second), through the scorer as the sweep
// uses it: targets prepared once, then one query scored against them.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "kernel.h"
#include "score.h"
#include "scorer.h"

namespace {

std::string protein(std::mt19937& rng, std::size_t n) {
    static const char aa[] = "ACDEFGHIKLMNPQRSTVWY";
    std::string s(n, 'A');
    for (auto& c : s) c = aa[rng() % 20];
    return s;
}

// One query of length len against batch_lanes targets of lengths within mld.
void bm_kernel(benchmark::State& state, const kernel_info* k) {
    if (!kernel_supported(*k)) {
        state.SkipWithError("this CPU cannot run this kernel");
        return;
    }
    const auto len = static_cast<std::size_t>(state.range(0));
    const auto mld = static_cast<std::int32_t>(state.range(1));
    std::mt19937 rng(42);
    const std::string s = protein(rng, len);
    genome targets;
    std::int64_t cells = 0;
    for (int i = 0; i < batch_lanes; ++i) {
        const std::string t = protein(rng, len - len * mld / 300 + rng() % (len * mld / 150 + 1));
        targets.bytes += t;
        targets.ends.push_back(targets.bytes.size());
        cells += admitted_cells(static_cast<std::int64_t>(len), static_cast<std::int64_t>(t.size()), mld);
    }
    const target_set ts = prepare_targets(targets, *k);
    query_scratch scratch;
    std::int64_t sum = 0;
    for (auto _ : state) {
        score_query(ts, s, mld, scratch, no_floor, [&](std::size_t, std::int64_t score) {
            sum += score;
            return no_floor;
        });
        benchmark::DoNotOptimize(sum);
    }
    state.counters["GCUPS"] = benchmark::Counter(static_cast<double>(cells) * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}

const int registered = [] {
    for (const auto& k : all_kernels())
        benchmark::RegisterBenchmark(("kernel/" + std::string(k.name)).c_str(), bm_kernel, &k)
            ->ArgsProduct({{100, 450, 2000}, {20, 50}})
            ->ArgNames({"len", "mld"});
    return 0;
}();

}  // namespace

BENCHMARK_MAIN();
