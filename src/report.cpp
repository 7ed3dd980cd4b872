#include "report.h"

#include <cstdio>

#include "score.h"

const char* const report_end = "[End]\r\n";

std::string report_line(std::size_t h, long long k, std::int64_t score) {
    return std::to_string(h) + '\t' + std::to_string(k) + '\t' + std::to_string(score) + "\r\n";
}

std::string report_lines(const genome& first, std::size_t h, const genome& second,
                         const std::vector<best_match>& hits) {
    if (hits.empty()) return report_line(first.offset + h, -1, no_score);
    std::string out;
    for (const best_match& b : hits)
        out += report_line(first.offset + h, static_cast<long long>(second.offset) + b.index, b.score);
    return out;
}

// A sequence's id, or its index in its file when it has none.
static std::string id_of(const genome& g, std::size_t i) {
    return i < g.ids.size() && !g.ids[i].empty() ? g.ids[i] : std::to_string(g.offset + i);
}

std::string tsv_line(const genome& first, std::size_t h, const genome& second, const best_match& hit,
                     std::int32_t mld) {
    const std::string_view s = genome_seq(first, h);
    const std::string_view t = genome_seq(second, static_cast<std::size_t>(hit.index));
    const diagonal_detail d = best_diagonal(s, t, mld);
    char identity[32];
    std::snprintf(identity, sizeof identity, "%.1f",
                  d.overlap ? 100.0 * static_cast<double>(d.identical) / static_cast<double>(d.overlap) : 0.0);
    return id_of(first, h) + '\t' + id_of(second, static_cast<std::size_t>(hit.index)) + '\t' +
           std::to_string(hit.score) + '\t' + std::to_string(s.size()) + '\t' + std::to_string(t.size()) + '\t' +
           std::to_string(d.diagonal) + '\t' + std::to_string(d.overlap) + '\t' + identity + '\n';
}

std::string tsv_header() {
    return "query\ttarget\tscore\tquery_length\ttarget_length\tdiagonal\toverlap\tidentity\n";
}
