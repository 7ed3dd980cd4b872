#include "report.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform.h"
#include "score.h"

int report_not_written(int err) {
    report_error(std::string("couldn't write the report: ") + (err ? std::strerror(err) : "write error"));
    return 1;
}

std::string report_line(std::size_t h, long long k, std::int32_t score) {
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
    std::snprintf(identity, sizeof identity, "%.1f", d.overlap ? 100.0 * static_cast<double>(d.identical) / static_cast<double>(d.overlap) : 0.0);
    return id_of(first, h) + '\t' + id_of(second, static_cast<std::size_t>(hit.index)) + '\t' +
           std::to_string(hit.score) + '\t' + std::to_string(s.size()) + '\t' + std::to_string(t.size()) + '\t' +
           std::to_string(d.diagonal) + '\t' + std::to_string(d.overlap) + '\t' + identity + '\n';
}

std::string tsv_header() {
    return "query\ttarget\tscore\tquery_length\ttarget_length\tdiagonal\toverlap\tidentity\n";
}

progress start_progress(std::size_t total, bool quiet) {
    progress p;
    p.shown = !quiet && isatty(STDERR_FILENO);
    p.total = total;
    p.start = p.last = std::chrono::steady_clock::now();
    return p;
}

void update_progress(progress& p, std::size_t done) {
    if (!p.shown) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - p.last < std::chrono::milliseconds(200) && done != p.total) return;
    p.last = now;
    const double seconds = std::chrono::duration<double>(now - p.start).count();
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    const long left = rate > 0 ? static_cast<long>(static_cast<double>(p.total - done) / rate + 0.5) : 0;
    char line[160];
    std::snprintf(line, sizeof line, "\rpairhunt: %zu/%zu sequences, %.1f/s, %ld:%02ld left\x1b[K", done, p.total,
                  rate, left / 60, left % 60);
    write_bytes(stderr, line);
}

void end_progress(progress& p) {
    if (p.shown) write_bytes(stderr, "\r\x1b[K");
}
