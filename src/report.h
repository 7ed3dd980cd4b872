// What pairhunt writes: report lines and tab-separated pairs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "genome.h"
#include "hits.h"

// The report lines of query h, each "h TAB k TAB score" with a CR LF line
// end; "h TAB -1 TAB -1000000" when it has no hit. h and the hits' indices
// are positions in first and second; the lines give indices in their files.
std::string report_lines(const genome& first, std::size_t h, const genome& second,
                         const std::vector<best_match>& hits);
// One report line.
std::string report_line(std::size_t h, long long k, std::int64_t score);
// The line that ends a report, line end included.
extern const char* const report_end;

// The tab-separated line of query h and its hit, with a LF line end:
// query id, target id, score, query length, target length, best diagonal,
// overlap on it and percent identity on it.
std::string tsv_line(const genome& first, std::size_t h, const genome& second, const best_match& hit,
                     std::int32_t mld);
std::string tsv_header();
