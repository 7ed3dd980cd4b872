#include "report/report.h"

#include <cmath>
#include <cstdio>

#include "score/diagonal_score.h"
#include "score/stats.h"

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

std::string id_of(const genome& g, std::size_t i) {
    return i < g.ids.size() && !g.ids[i].empty() ? g.ids[i] : std::to_string(g.offset + i);
}

namespace {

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

namespace {

std::string whole_text(std::int64_t v) { return std::to_string(v); }

// Every column any format writes.
const tabular_column query_id{"query", column_type::text, [](const hit_columns& x) { return x.query; }, nullptr, nullptr};
const tabular_column target_id{"target", column_type::text, [](const hit_columns& x) { return x.target; }, nullptr, nullptr};
#define PAIRHUNT_WHOLE(variable, name, expression)                                                           \
    const tabular_column variable{name, column_type::whole,                                                  \
                                  [](const hit_columns& x) { return whole_text(expression); },               \
                                  [](const hit_columns& x) -> std::int64_t { return expression; }, nullptr}
PAIRHUNT_WHOLE(score, "score", x.score);
PAIRHUNT_WHOLE(query_length, "query_length", x.query_length);
PAIRHUNT_WHOLE(target_length, "target_length", x.target_length);
PAIRHUNT_WHOLE(diagonal, "diagonal", x.diagonal);
PAIRHUNT_WHOLE(overlap, "overlap", x.length);
PAIRHUNT_WHOLE(query_start, "query_start", x.query_begin + 1);
PAIRHUNT_WHOLE(query_end, "query_end", x.query_end);
PAIRHUNT_WHOLE(target_start, "target_start", x.target_begin + 1);
PAIRHUNT_WHOLE(target_end, "target_end", x.target_end);
PAIRHUNT_WHOLE(length, "length", x.length);
PAIRHUNT_WHOLE(mismatches, "mismatches", x.mismatches);
PAIRHUNT_WHOLE(gap_opens, "gap_opens", x.gap_opens);
PAIRHUNT_WHOLE(b6_length, "length", x.length);
PAIRHUNT_WHOLE(b6_mismatch, "mismatch", x.mismatches);
PAIRHUNT_WHOLE(b6_gapopen, "gapopen", x.gap_opens);
PAIRHUNT_WHOLE(b6_qstart, "qstart", x.query_begin + 1);
PAIRHUNT_WHOLE(b6_qend, "qend", x.query_end);
PAIRHUNT_WHOLE(b6_sstart, "sstart", x.target_begin + 1);
PAIRHUNT_WHOLE(b6_send, "send", x.target_end);
#undef PAIRHUNT_WHOLE
const tabular_column identity{"identity", column_type::real, [](const hit_columns& x) { return printed("%.1f", x.identity); },
                              nullptr, [](const hit_columns& x) { return x.identity; }};
const tabular_column bits{"bits", column_type::real, [](const hit_columns& x) { return printed("%.1f", x.bits); }, nullptr,
                          [](const hit_columns& x) { return x.bits; }};
const tabular_column evalue{"evalue", column_type::real, [](const hit_columns& x) { return e_value_text(x.log_evalue); },
                            nullptr, [](const hit_columns& x) { return std::exp(x.log_evalue); }};
const tabular_column b6_qseqid{"qseqid", column_type::text, [](const hit_columns& x) { return x.query; }, nullptr, nullptr};
const tabular_column b6_sseqid{"sseqid", column_type::text, [](const hit_columns& x) { return x.target; }, nullptr, nullptr};
const tabular_column b6_pident{"pident", column_type::real, [](const hit_columns& x) { return printed("%.3f", x.identity); },
                               nullptr, [](const hit_columns& x) { return x.identity; }};
const tabular_column b6_evalue{"evalue", column_type::real, evalue.written, nullptr, evalue.real};
const tabular_column b6_bitscore{"bitscore", column_type::real, bits.written, nullptr, bits.real};

}  // namespace

const std::vector<const tabular_column*>& tabular_columns(report_format format, bool gapped) {
    static const std::vector<const tabular_column*> tsv = {&query_id, &target_id, &score,    &query_length, &target_length,
                                                           &diagonal, &overlap,   &identity, &bits,         &evalue};
    static const std::vector<const tabular_column*> tsv_gapped = {
        &query_id,  &target_id, &score,  &query_length, &target_length, &query_start, &query_end, &target_start,
        &target_end, &length,   &identity, &mismatches, &gap_opens,    &bits,        &evalue};
    static const std::vector<const tabular_column*> blast6 = {&b6_qseqid, &b6_sseqid, &b6_pident, &b6_length,
                                                              &b6_mismatch, &b6_gapopen, &b6_qstart, &b6_qend,
                                                              &b6_sstart, &b6_send, &b6_evalue, &b6_bitscore};
    if (format == report_format::blast6) return blast6;
    return gapped ? tsv_gapped : tsv;
}

std::string tabular_line(report_format format, const report_context& c, std::size_t h, const best_match& hit) {
    const hit_columns x = columns_of(c, h, hit);
    std::string line;
    for (const tabular_column* column : tabular_columns(format, c.gapped)) {
        if (column != tabular_columns(format, c.gapped).front()) line += '\t';
        line += column->written(x);
    }
    return line + '\n';
}

std::string tsv_header(bool gapped) {
    std::string line;
    for (const tabular_column* column : tabular_columns(report_format::tsv, gapped))
        line += std::string(line.empty() ? "" : "\t") + column->name;
    return line + '\n';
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
