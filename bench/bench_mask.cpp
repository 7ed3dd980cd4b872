// Throughput of the tandem-repeat masker's forward-backward and of the
// plain one it is held to, on random proteins with a tandem repeat of 60
// residues inside. Counter: residues a second.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "score/masking.h"
#include "support.h"

namespace {

std::string protein_with_repeat(std::size_t n) {
    std::mt19937 rng(3);
    std::string s = random_protein(rng, n);
    const std::string unit = random_protein(rng, 7);
    std::string repeat;
    while (repeat.size() < 60) repeat += unit;
    return s.insert(n / 2, repeat);
}

template <std::vector<double> (*Probabilities)(std::string_view, const repeat_model&)>
void bm_mask(benchmark::State& state) {
    const std::string s = protein_with_repeat(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(Probabilities(s, repeat_model{}));
    state.counters["residues/s"] = benchmark::Counter(static_cast<double>(s.size()), benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK_TEMPLATE(bm_mask, repeat_probabilities)->Name("repeat_probabilities")->Arg(450)->Arg(2000)->ArgName("len");
BENCHMARK_TEMPLATE(bm_mask, repeat_probabilities_plain)->Name("repeat_probabilities_plain")->Arg(450)->Arg(2000)->ArgName("len");

}  // namespace

BENCHMARK_MAIN();
