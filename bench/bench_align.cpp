// Throughput of the alignment that reported gapped hits get (the walk back
// included; in linear memory, as long pairs get it; the plain form) and of
// the plain and vector gapped scorers, on homologous
// protein pairs: a random protein and a copy of it with a substitution
// every fifth residue and an indel every fiftieth; and of the best
// kernel's local-alignment batch path, on a query and 64 unrelated targets
// of the same length. Counter: GCUPS (cells of the full matrices a second).
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "gapped.h"
#include "kernel.h"
#include "support.h"

namespace {

std::string mutated(std::mt19937& rng, const std::string& s) {
    static const char aa[] = "ACDEFGHIKLMNPQRSTVWY";
    std::string t;
    for (char c : s) {
        const auto r = rng() % 100;
        if (r < 1) continue;                               // deletion
        if (r < 2) t += aa[rng() % 20];                    // insertion
        t += r < 22 ? aa[rng() % 20] : c;                  // substitution
    }
    return t;
}

template <typename Run>
void bm_pair(benchmark::State& state, Run run) {
    std::mt19937 rng(7);
    const std::string s = random_protein(rng, static_cast<std::size_t>(state.range(0)));
    const std::string t = mutated(rng, s);
    const gap_costs costs;
    for (auto _ : state) benchmark::DoNotOptimize(run(s, t, costs));
    state.counters["GCUPS"] = benchmark::Counter(static_cast<double>(s.size() * t.size()) * 1e-9,
                                                 benchmark::Counter::kIsIterationInvariantRate);
}

void bm_align(benchmark::State& state) {
    bm_pair(state, [](const std::string& s, const std::string& t, const gap_costs& c) { return align_gapped(s, t, c).score; });
}
void bm_align_linear_memory(benchmark::State& state) {
    bm_pair(state, [](const std::string& s, const std::string& t, const gap_costs& c) { return align_gapped(s, t, c, 0).score; });
}
void bm_align_plain(benchmark::State& state) {
    bm_pair(state, [](const std::string& s, const std::string& t, const gap_costs& c) { return align_gapped_plain(s, t, c).score; });
}
void bm_plain_score(benchmark::State& state) {
    bm_pair(state, [](const std::string& s, const std::string& t, const gap_costs& c) { return gotoh_score(s, t, c); });
}
void bm_vector_score(benchmark::State& state) {
    bm_pair(state, [](const std::string& s, const std::string& t, const gap_costs& c) {
        return gapped_score(prepare_gapped_query(s), t, c);
    });
}

void bm_local_batch(benchmark::State& state) {
    const kernel_info& k = best_kernel();
    if (!k.local) {
        state.SkipWithError("the best kernel has no local-alignment batch path");
        return;
    }
    std::mt19937 rng(7);
    const auto length = static_cast<std::size_t>(state.range(0));
    const std::string s = random_protein(rng, length);
    std::vector<std::string> targets;
    for (int j = 0; j < batch_lanes; ++j) targets.push_back(random_protein(rng, length));
    const std::vector<std::string_view> views(targets.begin(), targets.end());
    local_batch_setup b;
    set_up_local_batch(b, s, views, gap_costs{}, no_floor, ~std::uint64_t{0});
    for (auto _ : state) {
        k.local(b.v);
        benchmark::DoNotOptimize(b.best);
    }
    state.counters["GCUPS"] = benchmark::Counter(static_cast<double>(length * length * batch_lanes) * 1e-9,
                                                 benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(bm_align)->Arg(450)->Arg(2000)->ArgName("len");
BENCHMARK(bm_align_linear_memory)->Arg(450)->Arg(2000)->ArgName("len");
BENCHMARK(bm_align_plain)->Arg(450)->Arg(2000)->ArgName("len");
BENCHMARK(bm_plain_score)->Arg(450)->Arg(2000)->ArgName("len");
BENCHMARK(bm_vector_score)->Arg(450)->Arg(2000)->ArgName("len");
BENCHMARK(bm_local_batch)->Arg(100)->Arg(450)->Arg(2000)->ArgName("len");

}  // namespace

BENCHMARK_MAIN();
