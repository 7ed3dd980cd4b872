// Throughput of each kernel on protein-like pairs, unpruned, through the
// scorer as the sweep uses it: 1024 targets prepared once, then one query
// scored against them. Counters: GCUPS (residue pairs on admitted
// diagonals scored per second) and cells per cycle, by a clock measured at
// start (a chain of dependent adds, one a cycle).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

#include "clock.h"
#include "kernels/kernel.h"
#include "score/diagonal_score.h"
#include "diagonal/diagonal_stage.h"
#include "support.h"

namespace {

// Cycles per second of this core, measured once.
double measured_hz() {
    static const double hz = [] {
        const double ghz = measured_ghz();
        std::fprintf(stderr, "clock: %.2f GHz (dependent adds)\n", ghz);
        return ghz * 1e9;
    }();
    return hz;
}

// One query of length len against 1024 targets of lengths within mld.
void bm_kernel(benchmark::State& state, const kernel_info* k) {
    if (!kernel_supported(*k)) {
        state.SkipWithError("this CPU cannot run this kernel");
        return;
    }
    const auto len = static_cast<std::size_t>(state.range(0));
    const auto mld = static_cast<std::int32_t>(state.range(1));
    std::mt19937 rng(42);
    const std::string s = random_protein(rng, len);
    std::vector<std::string> seqs;
    std::int64_t cells = 0;
    for (int i = 0; i < 1024; ++i) {
        seqs.push_back(random_protein(rng, len - len * mld / 300 + rng() % (len * mld / 150 + 1)));
        cells += admitted_cells(static_cast<std::int64_t>(len), static_cast<std::int64_t>(seqs.back().size()), mld);
    }
    const genome targets = genome_of(seqs);
    const target_set ts = prepare_targets(targets, *k);
    diagonal_scratch scratch;
    std::int64_t sum = 0;
    for (auto _ : state) {
        score_query(ts, s, mld, scratch, no_floor, [&](std::size_t, std::int64_t score) {
            sum += score;
            return no_floor;
        });
        benchmark::DoNotOptimize(sum);
    }
    const double per_run = static_cast<double>(cells);
    state.counters["GCUPS"] = benchmark::Counter(per_run * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["cells/cycle"] =
        benchmark::Counter(per_run / measured_hz(), benchmark::Counter::kIsIterationInvariantRate);
}

const int registered = [] {
    for (const auto& k : all_kernels())
        if (k.family != kernel_family::plain)
            benchmark::RegisterBenchmark(("kernel/" + std::string(k.name)).c_str(), bm_kernel, &k)
                ->ArgsProduct({{100, 450, 2000}, {20, 50, 100}})
                ->ArgNames({"len", "mld"});
    return 0;
}();

}  // namespace

BENCHMARK_MAIN();
