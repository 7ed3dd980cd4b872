// What pairhunt writes: report lines, tab-separated pairs, and the
// progress display.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "pairhunt.h"
#include "sweep.h"

// The report lines of query h, each "h TAB k TAB score" with a CR LF line
// end; "h TAB -1 TAB -1000000" when it has no hit. h and the hits' indices
// are positions in first and second; the lines give indices in their files.
std::string report_lines(const genome& first, std::size_t h, const genome& second,
                         const std::vector<best_match>& hits);
// One report line.
std::string report_line(std::size_t h, long long k, std::int32_t score);

// The tab-separated line of query h and its hit, with a LF line end:
// query id, target id, score, query length, target length, best diagonal,
// overlap on it and percent identity on it.
std::string tsv_line(const genome& first, std::size_t h, const genome& second, const best_match& hit,
                     std::int32_t mld);
std::string tsv_header();

// Says on stderr that the report could not be written, and why (err is an
// errno value, or 0); returns the exit status 1.
int report_not_written(int err);

// A one-line progress display on stderr, shown only when stderr is a
// terminal and not turned off.
struct progress {
    bool shown = false;
    std::size_t total = 0;
    std::chrono::steady_clock::time_point start, last;
};
progress start_progress(std::size_t total, bool quiet);
void update_progress(progress& p, std::size_t done);
void end_progress(progress& p);
