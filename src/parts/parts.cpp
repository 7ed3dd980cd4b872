#include "parts/parts.h"

#include <cstdio>
#include <vector>

#include "base/platform.h"

namespace {

constexpr std::string_view provenance_head = "#pairhunt-part 1";

bool number(std::string_view text, long long lo, long long hi, std::size_t& out) {
    long long v = 0;
    if (!whole_number(text, lo, hi, v)) return false;
    out = static_cast<std::size_t>(v);
    return true;
}

bool flag(std::string_view text, bool& out) {
    if (text != "0" && text != "1") return false;
    out = text == "1";
    return true;
}

// Every field of a provenance line, in the order written: how it is
// written and read. A field the parts of one run share unless per_part. A
// field with a shown test is written only when that holds (a gapped run's
// fields, columns and filters given), and read as its default when it is
// missing.
struct field {
    const char* key;
    bool per_part;
    std::string (*write)(const part_provenance&);
    bool (*read)(std::string_view, part_provenance&);
    bool (*shown)(const part_provenance&) = nullptr;
};

bool gapped_run(const part_provenance& p) { return p.gapped != "off"; }

bool cost(std::string_view text, std::int32_t& out) {
    std::size_t v = 0;
    return number(text, 0, 1000, v) && (out = static_cast<std::int32_t>(v), true);
}

const field fields[] = {
    {"version", false, [](const part_provenance& p) { return p.version; },
     [](std::string_view v, part_provenance& p) { return p.version = v, !v.empty(); }},
    {"format", false, [](const part_provenance& p) { return std::string(format_name(p.format)); },
     [](std::string_view v, part_provenance& p) { return parse_format(v, p.format); }},
    {"header", false, [](const part_provenance& p) { return std::string(p.header ? "1" : "0"); },
     [](std::string_view v, part_provenance& p) { return flag(v, p.header); }},
    {"fasta", false, [](const part_provenance& p) { return std::string(p.fasta ? "1" : "0"); },
     [](std::string_view v, part_provenance& p) { return flag(v, p.fasta); }},
    {"mld", false, [](const part_provenance& p) { return std::to_string(p.mld); },
     [](std::string_view v, part_provenance& p) {
         std::size_t mld = 0;
         return number(v, 0, 100, mld) && (p.mld = static_cast<std::int32_t>(mld), true);
     }},
    {"top", false, [](const part_provenance& p) { return std::to_string(p.top); },
     [](std::string_view v, part_provenance& p) { return number(v, 1, most_top, p.top); }},
    {"evalue", false, [](const part_provenance& p) { return p.evalue; },
     [](std::string_view v, part_provenance& p) { return p.evalue = v, !v.empty(); }},
    {"min-score", false, [](const part_provenance& p) { return p.min_score; },
     [](std::string_view v, part_provenance& p) { return p.min_score = v, !v.empty(); }},
    {"part", true, [](const part_provenance& p) { return slice_text(p.part); },
     [](std::string_view v, part_provenance& p) { return parse_slice(v, p.part); }},
    {"target-part", true, [](const part_provenance& p) { return slice_text(p.target_part); },
     [](std::string_view v, part_provenance& p) { return parse_slice(v, p.target_part); }},
    {"first-sequences", false, [](const part_provenance& p) { return std::to_string(p.first_sequences); },
     [](std::string_view v, part_provenance& p) { return number(v, 1, INT64_MAX / 2, p.first_sequences); }},
    {"second-sequences", false, [](const part_provenance& p) { return std::to_string(p.second_sequences); },
     [](std::string_view v, part_provenance& p) { return number(v, 1, INT64_MAX / 2, p.second_sequences); }},
    {"first-file", false, [](const part_provenance& p) { return p.first_file; },
     [](std::string_view v, part_provenance& p) { return p.first_file = v, !v.empty(); }},
    {"second-file", false, [](const part_provenance& p) { return p.second_file; },
     [](std::string_view v, part_provenance& p) { return p.second_file = v, !v.empty(); }},
    {"gapped", false, [](const part_provenance& p) { return p.gapped; },
     [](std::string_view v, part_provenance& p) { return p.gapped = v, !v.empty(); }, gapped_run},
    {"gap-open", false, [](const part_provenance& p) { return std::to_string(p.gap_open); },
     [](std::string_view v, part_provenance& p) { return cost(v, p.gap_open); }, gapped_run},
    {"gap-extend", false, [](const part_provenance& p) { return std::to_string(p.gap_extend); },
     [](std::string_view v, part_provenance& p) { return cost(v, p.gap_extend); }, gapped_run},
    {"columns", false, [](const part_provenance& p) { return p.columns; },
     [](std::string_view v, part_provenance& p) { return p.columns = v, !v.empty(); },
     [](const part_provenance& p) { return p.columns != "-"; }},
    {"filters", false, [](const part_provenance& p) { return p.filters; },
     [](std::string_view v, part_provenance& p) { return p.filters = v, !v.empty(); },
     [](const part_provenance& p) { return p.filters != "-"; }},
    {"masking", false, [](const part_provenance& p) { return p.masking; },
     [](std::string_view v, part_provenance& p) { return p.masking = v, v == "none" || v == "tantan"; },
     [](const part_provenance& p) { return p.masking != "none"; }},
    {"comp-stats", false, [](const part_provenance& p) { return p.comp_stats; },
     [](std::string_view v, part_provenance& p) { return p.comp_stats = v, v == "none" || v == "lambda"; },
     [](const part_provenance& p) { return p.comp_stats != "none"; }},
};

}  // namespace

bool parse_slice(std::string_view text, slice& out) {
    const std::size_t slash = text.find('/');
    long long k = 0, n = 0;
    if (slash == std::string_view::npos || !whole_number(text.substr(0, slash), 1, most_slices, k) ||
        !whole_number(text.substr(slash + 1), 1, most_slices, n) || k > n)
        return false;
    out = {static_cast<std::size_t>(k), static_cast<std::size_t>(n)};
    return true;
}

std::string slice_text(const slice& s) { return std::to_string(s.k) + "/" + std::to_string(s.n); }

std::pair<std::size_t, std::size_t> slice_bounds(const slice& s, std::size_t count) {
    return {(s.k - 1) * count / s.n, s.k * count / s.n};
}

std::string file_fingerprint(std::uint64_t bytes, std::uint64_t hash) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return std::to_string(bytes) + ":" + text;
}

std::string provenance_line(const part_provenance& p) {
    std::string line(provenance_head);
    for (const field& f : fields)
        if (!f.shown || f.shown(p)) line += std::string(" ") + f.key + "=" + f.write(p);
    return line;
}

error parse_provenance(std::string_view line, const std::string& name, part_provenance& p) {
    if (line.substr(0, provenance_head.size()) != provenance_head)
        return fail("'" + name + "' has no provenance line: it is not a part report written with --part or --target-part");
    std::vector<std::pair<std::string_view, std::string_view>> words;
    for (std::size_t at = provenance_head.size(); at < line.size();) {
        const std::size_t begin = at + 1, end = std::min(line.find(' ', begin), line.size());
        const std::string_view word = line.substr(begin, end - begin);
        const std::size_t equals = word.find('=');
        if (line[at] != ' ' || equals == std::string_view::npos || equals == 0)
            return fail("'" + name + "': its provenance line is malformed");
        words.emplace_back(word.substr(0, equals), word.substr(equals + 1));
        at = end;
    }
    for (const field& f : fields) {
        const std::string_view* value = nullptr;
        for (const auto& [key, v] : words)
            if (key == f.key) value = &v;
        if (!value && f.shown) continue;
        if (!value || !f.read(*value, p))
            return fail("'" + name + "': its provenance line " + (value ? "has a bad " : "lacks ") + f.key);
    }
    return {};
}

std::string run_difference(const part_provenance& a, const part_provenance& b) {
    for (const field& f : fields) {
        if (f.per_part) continue;
        const std::string mine = f.write(a), theirs = f.write(b);
        if (mine != theirs) return std::string("their ") + f.key + " differs (" + mine + ", " + theirs + ")";
    }
    if (a.part.n != b.part.n || a.target_part.n != b.target_part.n)
        return "part " + slice_text(a.part) + ", target-part " + slice_text(a.target_part) + " and part " +
               slice_text(b.part) + ", target-part " + slice_text(b.target_part);
    return {};
}

std::string part_line_prefix(std::size_t h, long long k, std::int64_t score) {
    return std::to_string(h) + '\t' + std::to_string(k) + '\t' + std::to_string(score) + '\t';
}

bool parse_part_line(std::string_view line, bool tabular, std::size_t& h, best_match& hit, std::string_view& rest) {
    const std::size_t t1 = line.find('\t'), t2 = t1 == std::string_view::npos ? t1 : line.find('\t', t1 + 1);
    const std::size_t t3 = t2 == std::string_view::npos ? t2 : tabular ? line.find('\t', t2 + 1) : line.size();
    long long query = 0, k = 0, score = 0;
    if (t3 == std::string_view::npos || !whole_number(line.substr(0, t1), 0, INT64_MAX / 2, query) ||
        !whole_number(line.substr(t1 + 1, t2 - t1 - 1), tabular ? 0 : -1, INT64_MAX / 2, k) ||
        !whole_number(line.substr(t2 + 1, t3 - t2 - 1), INT64_MIN / 2, INT64_MAX / 2, score) ||
        (k == -1) != (score == no_score))
        return false;
    h = static_cast<std::size_t>(query);
    hit = {k, score};
    rest = tabular ? line.substr(t3 + 1) : std::string_view();
    return true;
}
