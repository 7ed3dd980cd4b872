#include "report.h"

#include <cmath>
#include <cstdio>

#include "diagonal_score.h"
#include "stats.h"

const std::string report_end = std::string(report_end_line) + "\r\n";

const std::vector<format_info>& all_formats() {
    static const std::vector<format_info> formats = {
        {report_format::report, "report", "one line per sequence, then [End] (the default)"},
        {report_format::tsv, "tsv", "tab-separated pairs with ids, lengths, diagonal, overlap, identity,\n  bit score and E-value"},
        {report_format::blast6, "blast6", "BLAST's 12 tabular columns (outfmt 6)"},
    };
    return formats;
}

const char* format_name(report_format f) {
    for (const format_info& i : all_formats())
        if (i.format == f) return i.name;
    return "?";
}

bool parse_format(std::string_view name, report_format& f) {
    for (const format_info& i : all_formats())
        if (name == i.name) {
            f = i.format;
            return true;
        }
    return false;
}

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

namespace {

// A sequence's id, or its index in its file when it has none.
std::string id_of(const genome& g, std::size_t i) {
    return i < g.ids.size() && !g.ids[i].empty() ? g.ids[i] : std::to_string(g.offset + i);
}

std::string printed(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

hit_columns columns_of(const report_context& c, std::size_t h, const best_match& hit) {
    const std::string_view s = genome_seq(c.first, h);
    const std::string_view t = genome_seq(c.second, static_cast<std::size_t>(hit.index));
    const karlin_params& stats = statistics_of(c);
    hit_columns out{};
    out.query = id_of(c.first, h);
    out.target = id_of(c.second, static_cast<std::size_t>(hit.index));
    out.score = hit.score;
    out.query_length = static_cast<std::int64_t>(s.size());
    out.target_length = static_cast<std::int64_t>(t.size());
    if (c.gapped) {
        const gapped_alignment a = align_gapped(s, t, c.costs, *c.level);
        out.query_begin = a.s_begin, out.query_end = a.s_end, out.target_begin = a.t_begin, out.target_end = a.t_end;
        out.length = a.length, out.identical = a.identical, out.mismatches = a.mismatches, out.gap_opens = a.gap_opens;
    } else {
        // On diagonal d, t[q] lies against s[q + d]: the overlap runs over s
        // from max(d, 0) to min(n, d + m) - 1.
        const diagonal_detail d = best_diagonal(s, t, c.mld);
        out.diagonal = d.diagonal;
        out.query_begin = d.diagonal > 0 ? d.diagonal : 0;
        out.query_end = out.query_begin + d.overlap;
        out.target_begin = out.query_begin - d.diagonal;
        out.target_end = out.query_end - d.diagonal;
        out.length = d.overlap, out.identical = d.identical, out.mismatches = d.overlap - d.identical;
    }
    out.identity = out.length ? 100.0 * static_cast<double>(out.identical) / static_cast<double>(out.length) : 0.0;
    out.bits = bit_score(hit.score, stats);
    out.log_evalue = log_e_value(hit.score, out.query_length, c.second_residues, stats);
    return out;
}

std::string tabular_line(report_format format, const report_context& c, std::size_t h, const best_match& hit) {
    const hit_columns x = columns_of(c, h, hit);
    const std::string evalue = e_value_text(x.log_evalue), bits = printed("%.1f", x.bits);
    if (format == report_format::blast6)
        return x.query + '\t' + x.target + '\t' + printed("%.3f", x.identity) + '\t' + std::to_string(x.length) + '\t' +
               std::to_string(x.mismatches) + '\t' + std::to_string(x.gap_opens) + '\t' + std::to_string(x.query_begin + 1) +
               '\t' + std::to_string(x.query_end) + '\t' + std::to_string(x.target_begin + 1) + '\t' +
               std::to_string(x.target_end) + '\t' + evalue + '\t' + bits + '\n';
    std::string line = x.query + '\t' + x.target + '\t' + std::to_string(x.score) + '\t' + std::to_string(x.query_length) +
                       '\t' + std::to_string(x.target_length) + '\t';
    if (c.gapped)
        line += std::to_string(x.query_begin + 1) + '\t' + std::to_string(x.query_end) + '\t' +
                std::to_string(x.target_begin + 1) + '\t' + std::to_string(x.target_end) + '\t' + std::to_string(x.length) +
                '\t' + printed("%.1f", x.identity) + '\t' + std::to_string(x.mismatches) + '\t' +
                std::to_string(x.gap_opens) + '\t';
    else
        line += std::to_string(x.diagonal) + '\t' + std::to_string(x.length) + '\t' + printed("%.1f", x.identity) + '\t';
    return line + bits + '\t' + evalue + '\n';
}

std::string tsv_header(bool gapped) {
    return gapped ? "query\ttarget\tscore\tquery_length\ttarget_length\tquery_start\tquery_end\ttarget_start\t"
                    "target_end\tlength\tidentity\tmismatches\tgap_opens\tbits\tevalue\n"
                  : "query\ttarget\tscore\tquery_length\ttarget_length\tdiagonal\toverlap\tidentity\tbits\tevalue\n";
}

std::int64_t least_passing_score(const report_context& c, std::size_t h, const cutoffs& cut) {
    // A gapped score of 0 is the empty alignment: no column to report.
    const std::int64_t least = std::max<std::int64_t>(cut.min_score, c.gapped ? 1 : no_score + 1);
    // A score no pair reaches, kept far from the 64-bit limits.
    constexpr std::int64_t unreachable = std::numeric_limits<std::int64_t>::max() / 4;
    if (cut.log_max_evalue == std::numeric_limits<double>::infinity()) return least;
    if (cut.log_max_evalue == -std::numeric_limits<double>::infinity()) return unreachable;
    // log E(S) falls as S grows: from the root of log E(S) = log E0, step
    // to the least whole score that passes by the very test that prints.
    const auto n = static_cast<std::int64_t>(genome_seq(c.first, h).size());
    auto e_passes = [&](std::int64_t score) {
        return log_e_value(score, n, c.second_residues, statistics_of(c)) <= cut.log_max_evalue;
    };
    const double root = (log_e_value(0, n, c.second_residues, statistics_of(c)) - cut.log_max_evalue) /
                        statistics_of(c).lambda;
    if (!(root < 1e15)) return unreachable;
    if (!(root > -1e15)) return least;
    auto score = static_cast<std::int64_t>(std::ceil(root));
    while (!e_passes(score)) ++score;
    while (e_passes(score - 1)) --score;
    return std::max(least, score);
}
