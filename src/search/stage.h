// What the sweep hands each query to: a stage, which searches the second
// genome for a query's best hits in a way of its own (by the diagonal
// score, or by gapped alignment), with scratch, counts and bounds of its
// own. The sweep knows only this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "score/hits.h"

// One query's search.
struct query_task {
    std::string_view query;
    std::size_t top;      // the best hits kept
    std::int64_t least;   // the least score worth keeping (a cut-off)
    bool prune;           // skip what cannot change the hits (see bounds.h)
};

// One worker thread's share of a stage: search takes one query at a time
// into hits (best first, at most top, by the ranking rule of hits.h), and
// keeps its scratch from one query to the next; done adds what it did to
// the stage's counts, once, when the worker is finished.
struct stage_worker {
    std::function<void(const query_task&, std::vector<best_match>& hits)> search;
    std::function<void()> done;
};

struct stage {
    std::size_t targets = 0;                 // the second genome's sequences
    std::function<stage_worker()> worker;    // a worker with scratch of its own
    // What the stage did, for --verbose, once every worker is done: a line
    // each. pairs: the run's pairs (queries x targets).
    std::function<std::vector<std::string>(std::uint64_t pairs)> said;
};
