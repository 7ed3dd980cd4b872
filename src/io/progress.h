// A one-line progress display on stderr while the sweep runs.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>

struct progress {
    bool shown = false;
    std::size_t total = 0;
    std::chrono::steady_clock::time_point start, last;
};

// Shown only when stderr is a terminal that the report does not go to,
// and quiet is not set.
progress start_progress(std::size_t total, bool quiet, std::FILE* report);
// At most five times a second, and once at the end; the line is cut to the
// terminal's width, so that it never wraps.
void update_progress(progress& p, std::size_t done);
// Erases the line.
void end_progress(progress& p);
