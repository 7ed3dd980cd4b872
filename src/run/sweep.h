// The all-against-all sweep: every first-genome sequence against the second
// genome, on several threads, with each query's hits handed on in genome
// order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/error.h"
#include "io/genome.h"
#include "score/hits.h"
#include "search/stage.h"

struct sweep_options {
    int threads = 1;
    std::size_t top = 1;  // best targets kept per query
    // Turns a query's hits into text on the worker thread that found them,
    // so that the in-order writer only writes. May be empty.
    std::function<std::string(std::size_t, const std::vector<best_match>&)> render;
    // Called when every query known so far has been handed on and the next
    // is not ready yet, and once at the end. May be empty.
    std::function<error()> idle;
    // Skip targets that cannot change a query's hits (exact).
    bool prune = true;
    // The least score query h reports, by the caller's cut-offs. May be
    // empty.
    std::function<std::int64_t(std::size_t h)> least_reported;
    // Told how many queries have been handed on, after each. May be empty.
    std::function<void(std::size_t done)> progress;
};

// Receives a query's index, its best targets, best first (empty when no
// target was comparable), and what render made of them. A failure stops the
// sweep.
using hits_fn = std::function<error(std::size_t, const std::vector<best_match>&, const std::string&)>;

// Hands each first-genome sequence to the stage for its best opt.top
// matches in the second genome, on opt.threads workers, and hands them to
// emit in genome order, each as soon as it and all before it are known.
// Returns emit's first failure.
error sweep(const genome& first, const stage& s, const sweep_options& opt, const hits_fn& emit);

// The reciprocal best pairs of the two genomes: query h with its best
// target k (by forward, a stage over the second genome, under opt's
// cut-offs) when h is also k's best query (by backward, a stage of the
// same kind over the first genome, with no cut-off), both by the ranking
// rule of hits.h: each way its own one-way run of best hits. The pairs are
// handed to emit in query order, each as its query, its one hit and what
// opt.render made of it, once both runs are done.
error reciprocal_sweep(const genome& first, const genome& second, const stage& forward, const stage& backward,
                       const sweep_options& opt, const hits_fn& emit);
