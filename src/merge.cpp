#include "merge.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "hits.h"
#include "platform.h"
#include "report.h"

namespace {

struct part_line {
    std::size_t query;
    best_match hit;    // index -1: no comparable target in that part
    std::size_t file;  // which part it came from
};

// Reads one part report's lines onto lines.
error read_part(const std::string& name, std::size_t file, std::vector<part_line>& lines) {
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) return fail_errno("cannot open part report '" + name + "'", errno);
    std::string text;
    char buf[1 << 16];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    const bool read_ok = !std::ferror(f);
    std::fclose(f);
    if (!read_ok) return fail("cannot read part report '" + name + "'");
    std::size_t line_no = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + at, end - at);
        at = end + 1;
        ++line_no;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line == "[End]") {
            if (text.find_first_not_of("\r\n", std::min(at, text.size())) != std::string::npos)
                return fail("'" + name + "': text after its [End] line");
            return {};
        }
        const std::size_t t1 = line.find('\t'), t2 = t1 == std::string_view::npos ? t1 : line.find('\t', t1 + 1);
        long long h = 0, k = 0, score = 0;
        const bool ok = t2 != std::string_view::npos && whole_number(line.substr(0, t1), 0, INT64_MAX / 2, h) &&
                        whole_number(line.substr(t1 + 1, t2 - t1 - 1), -1, INT64_MAX / 2, k) &&
                        whole_number(line.substr(t2 + 1), INT64_MIN / 2, INT64_MAX / 2, score) &&
                        (k == -1) == (score == no_score);
        if (!ok) return fail("'" + name + "': line " + std::to_string(line_no) + " is not a report line");
        lines.push_back({static_cast<std::size_t>(h), {k, score}, file});
    }
    return fail("'" + name + "' has no [End] line: it is not a whole part report");
}

}  // namespace

error merge_parts(const std::vector<std::string>& files, std::size_t top, std::FILE* out) {
    if (files.empty()) return fail("--merge needs the part reports to merge");
    std::vector<part_line> lines;
    for (std::size_t f = 0; f < files.size(); ++f)
        if (error e = read_part(files[f], f, lines)) return e;
    // Parts that overlap may both hold a pair, but never with two scores.
    std::vector<part_line> pairs(lines);
    std::stable_sort(pairs.begin(), pairs.end(), [](const part_line& a, const part_line& b) {
        return a.query != b.query ? a.query < b.query : a.hit.index < b.hit.index;
    });
    for (std::size_t i = 1; i < pairs.size(); ++i)
        if (pairs[i].hit.index >= 0 && pairs[i].query == pairs[i - 1].query &&
            pairs[i].hit.index == pairs[i - 1].hit.index && pairs[i].hit.score != pairs[i - 1].hit.score)
            return fail("'" + files[pairs[i - 1].file] + "' and '" + files[pairs[i].file] + "' give sequence " +
                        std::to_string(pairs[i].query) + " two scores against " + std::to_string(pairs[i].hit.index));
    // By query, then by rank; the -1 lines last.
    std::sort(lines.begin(), lines.end(), [](const part_line& a, const part_line& b) {
        if (a.query != b.query) return a.query < b.query;
        if ((a.hit.index < 0) != (b.hit.index < 0)) return b.hit.index < 0;
        return ranks_before(a.hit.score, a.hit.index, b.hit);
    });
    std::string text;
    std::size_t expected = 0;
    for (std::size_t i = 0; i < lines.size();) {
        const std::size_t h = lines[i].query;
        if (h != expected)
            return fail("the parts hold no line for sequence " + std::to_string(expected) +
                        " of the first genome: a part is missing");
        std::size_t written = 0;
        long long last_target = -2;
        for (; i < lines.size() && lines[i].query == h; ++i) {
            const best_match& hit = lines[i].hit;
            if (hit.index < 0 || hit.index == last_target || written == top) continue;
            last_target = hit.index;  // a pair two parts both hold counts once
            text += report_line(h, hit.index, hit.score);
            ++written;
        }
        if (written == 0) text += report_line(h, -1, no_score);
        ++expected;
    }
    text += report_end;
    if (int err = write_bytes(out, text)) return fail_errno("couldn't write the report", err);
    return {};
}
