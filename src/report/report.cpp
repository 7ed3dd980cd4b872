#include "report/report.h"

#include <cmath>
#include <cstdio>

#include "score/composition.h"
#include "score/diagonal_score.h"
#include "score/diagonal_stats.h"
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

hit_columns columns_of(const report_context& c, std::size_t h, const best_match& hit, double log_max_evalue) {
    const std::string_view s = genome_seq(c.first, h);
    const std::string_view t = genome_seq(c.second, static_cast<std::size_t>(hit.index));
    hit_columns out{};
    out.query = id_of(c.first, h);
    out.target = id_of(c.second, static_cast<std::size_t>(hit.index));
    out.score = hit.score;
    out.query_length = static_cast<std::int64_t>(s.size());
    out.target_length = static_cast<std::int64_t>(t.size());
    if (c.gapped) {
        // The score the statistics take: the hit's, but with masked pairs
        // reduced and the pair's composition counted when the run says so.
        const karlin_params& stats = statistics_of(c);
        std::int64_t counted = hit.score;
        const gapped_alignment a = align_scored(s, t, c.costs, *c.level, hit.score, default_traceback_cells, c.masking);
        out.query_begin = a.s_begin, out.query_end = a.s_end, out.target_begin = a.t_begin, out.target_end = a.t_end;
        out.length = a.length, out.identical = a.identical, out.mismatches = a.mismatches, out.gap_opens = a.gap_opens;
        out.positives = a.positives;
        if (c.masking) counted = a.reduced_score;
        if (c.comp_stats) counted = composition_adjusted(counted, composition_scale(composition_of(s), composition_of(t)));
        out.bits = bit_score(counted, stats);
        out.log_evalue = log_e_value(counted, out.query_length, c.second_residues, stats);
    } else {
        // How many of the second genome's sequences are expected to score
        // as well by chance, and the bits that say so per sequence: E is
        // the number of sequences times 2^-bits. They need no more than
        // the score, so a hit that misses the cut-off is told so before
        // its diagonal is looked for.
        out.log_evalue = log_expected_chance_hits(composition_of(s), composition_of(t), out.query_length,
                                                  c.second_lengths, c.second_sequences, hit.score, c.mld);
        out.bits = (std::log(static_cast<double>(c.second_sequences)) - out.log_evalue) / std::log(2.0);
        if (out.log_evalue > log_max_evalue) return out;
        // On diagonal d, t[q] lies against s[q + d]: the overlap runs over s
        // from max(d, 0) to min(n, d + m) - 1.
        const diagonal_detail d = best_diagonal(s, t, c.mld, hit.score);
        out.diagonal = d.diagonal;
        out.query_begin = d.diagonal > 0 ? d.diagonal : 0;
        out.query_end = out.query_begin + d.overlap;
        out.target_begin = out.query_begin - d.diagonal;
        out.target_end = out.query_end - d.diagonal;
        out.length = d.overlap, out.identical = d.identical, out.mismatches = d.overlap - d.identical;
        out.positives = d.positives;
    }
    out.identity = out.length ? 100.0 * static_cast<double>(out.identical) / static_cast<double>(out.length) : 0.0;
    return out;
}

namespace {

std::string whole_text(std::int64_t v) { return std::to_string(v); }

// A share of whole, in percent (0 of nothing).
double percent_of(std::int64_t part, std::int64_t whole) {
    return whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0;
}

#define PAIRHUNT_TEXT(name, help, expression) \
    {name, column_type::text, help, [](const hit_columns& x) { return std::string(expression); }, nullptr, nullptr}
#define PAIRHUNT_WHOLE(name, help, expression)                                                                    \
    {name, column_type::whole, help, [](const hit_columns& x) { return whole_text(expression); },                 \
     [](const hit_columns& x) -> std::int64_t { return expression; }, nullptr}
#define PAIRHUNT_REAL(name, help, written_as, expression)                                                         \
    {name, column_type::real, help, [](const hit_columns& x) { return printed(written_as, expression); }, nullptr, \
     [](const hit_columns& x) -> double { return expression; }}

const std::vector<tabular_column> columns = {
    PAIRHUNT_TEXT("query", "the query's id", x.query),
    PAIRHUNT_TEXT("target", "the target's id", x.target),
    PAIRHUNT_WHOLE("score", "the score", x.score),
    PAIRHUNT_WHOLE("query_length", "the query's length", x.query_length),
    PAIRHUNT_WHOLE("target_length", "the target's length", x.target_length),
    PAIRHUNT_WHOLE("diagonal", "the best diagonal (ungapped; target position q lies against query position q + diagonal)",
                   x.diagonal),
    PAIRHUNT_WHOLE("overlap", "the positions where the two overlap on the best diagonal (ungapped)", x.length),
    PAIRHUNT_WHOLE("query_start", "where the alignment begins in the query (1-based)", x.query_begin + 1),
    PAIRHUNT_WHOLE("query_end", "where it ends in the query", x.query_end),
    PAIRHUNT_WHOLE("target_start", "where it begins in the target", x.target_begin + 1),
    PAIRHUNT_WHOLE("target_end", "where it ends in the target", x.target_end),
    PAIRHUNT_WHOLE("length", "the alignment's columns (ungapped: the overlap)", x.length),
    PAIRHUNT_REAL("identity", "identical pairs in percent of the columns, to one place", "%.1f", x.identity),
    PAIRHUNT_WHOLE("mismatches", "aligned pairs of different letters", x.mismatches),
    PAIRHUNT_WHOLE("gap_opens", "runs of gap positions", x.gap_opens),
    PAIRHUNT_REAL("bits", "the bit score", "%.1f", x.bits),
    {"evalue", column_type::real, "the E-value", [](const hit_columns& x) { return e_value_text(x.log_evalue); }, nullptr,
     [](const hit_columns& x) { return std::exp(x.log_evalue); }},
    PAIRHUNT_TEXT("qseqid", "the query's id", x.query),
    PAIRHUNT_TEXT("sseqid", "the target's id", x.target),
    PAIRHUNT_REAL("pident", "identical pairs in percent of the columns, to three places", "%.3f", x.identity),
    PAIRHUNT_WHOLE("mismatch", "aligned pairs of different letters", x.mismatches),
    PAIRHUNT_WHOLE("gapopen", "runs of gap positions", x.gap_opens),
    PAIRHUNT_WHOLE("qstart", "where the alignment begins in the query (1-based)", x.query_begin + 1),
    PAIRHUNT_WHOLE("qend", "where it ends in the query", x.query_end),
    PAIRHUNT_WHOLE("sstart", "where it begins in the target", x.target_begin + 1),
    PAIRHUNT_WHOLE("send", "where it ends in the target", x.target_end),
    PAIRHUNT_REAL("bitscore", "the bit score", "%.1f", x.bits),
    PAIRHUNT_WHOLE("qlen", "the query's length", x.query_length),
    PAIRHUNT_WHOLE("slen", "the target's length", x.target_length),
    PAIRHUNT_REAL("qcovhsp", "the share of the query the alignment covers, in percent", "%.1f",
                  percent_of(x.query_end - x.query_begin, x.query_length)),
    PAIRHUNT_REAL("scovhsp", "the share of the target the alignment covers, in percent", "%.1f",
                  percent_of(x.target_end - x.target_begin, x.target_length)),
    PAIRHUNT_WHOLE("positive", "aligned pairs that score above 0", x.positives),
    PAIRHUNT_REAL("ppos", "pairs that score above 0 in percent of the columns", "%.2f", percent_of(x.positives, x.length)),
};
#undef PAIRHUNT_TEXT
#undef PAIRHUNT_WHOLE
#undef PAIRHUNT_REAL

// The columns called names (each one there is).
column_list named(std::initializer_list<const char*> names) {
    column_list out;
    for (const char* name : names) out.push_back(find_column(name));
    return out;
}

}  // namespace

const std::vector<tabular_column>& all_columns() { return columns; }

const tabular_column* find_column(std::string_view name) {
    for (const tabular_column& c : columns)
        if (name == c.name) return &c;
    return nullptr;
}

const column_list& default_columns(report_format format, bool gapped) {
    static const column_list tsv = named({"query", "target", "score", "query_length", "target_length", "diagonal",
                                          "overlap", "identity", "bits", "evalue"});
    static const column_list tsv_gapped =
        named({"query", "target", "score", "query_length", "target_length", "query_start", "query_end", "target_start",
               "target_end", "length", "identity", "mismatches", "gap_opens", "bits", "evalue"});
    static const column_list blast6 = named({"qseqid", "sseqid", "pident", "length", "mismatch", "gapopen", "qstart",
                                             "qend", "sstart", "send", "evalue", "bitscore"});
    if (format == report_format::blast6) return blast6;
    return gapped ? tsv_gapped : tsv;
}

std::string tabular_line(const column_list& list, const hit_columns& x) {
    std::string line;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i) line += '\t';
        line += list[i]->written(x);
    }
    return line + '\n';
}

std::string header_line(const column_list& list) {
    std::string line;
    for (std::size_t i = 0; i < list.size(); ++i) line += std::string(i ? "\t" : "") + list[i]->name;
    return line + '\n';
}

std::int64_t least_passing_score(const report_context& c, std::size_t h, const cutoffs& cut) {
    // A gapped score of 0 is the empty alignment: no column to report.
    const std::int64_t least = std::max<std::int64_t>(cut.min_score, c.gapped ? 1 : no_score + 1);
    // A score no pair reaches, kept far from the 64-bit limits.
    constexpr std::int64_t unreachable = std::numeric_limits<std::int64_t>::max() / 4;
    if (cut.log_max_evalue == std::numeric_limits<double>::infinity()) return least;
    if (cut.log_max_evalue == -std::numeric_limits<double>::infinity()) return unreachable;
    // A diagonal score's E-value turns on the target too (its length and
    // composition): no score floor follows from it, and each hit is judged
    // on its own line.
    if (!c.gapped) return least;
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

bool passes_filters(const cutoffs& cut, const hit_columns& x) {
    return x.identity >= cut.min_identity &&
           percent_of(x.query_end - x.query_begin, x.query_length) >= cut.min_query_cover &&
           percent_of(x.target_end - x.target_begin, x.target_length) >= cut.min_subject_cover;
}
