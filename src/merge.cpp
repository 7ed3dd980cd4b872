#include "merge.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "pairhunt.h"
#include "platform.h"
#include "report.h"

namespace {

struct part_line {
    std::size_t query;
    long long target;  // -1: no comparable target in that part
    std::int32_t score;
    std::size_t file;  // which part it came from
};

const auto fail = report_error;

// Reads one part report's lines onto lines.
bool read_part(const std::string& name, std::size_t file, std::vector<part_line>& lines) {
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) return fail("cannot open part report '" + name + "': " + std::strerror(errno));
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
            return true;
        }
        const std::size_t t1 = line.find('\t'), t2 = t1 == std::string_view::npos ? t1 : line.find('\t', t1 + 1);
        long long h = 0, k = 0, score = 0;
        const bool ok = t2 != std::string_view::npos &&
                        whole_number(line.substr(0, t1), 0, INT64_MAX / 2, h) &&
                        whole_number(line.substr(t1 + 1, t2 - t1 - 1), -1, INT64_MAX / 2, k) &&
                        whole_number(line.substr(t2 + 1), INT32_MIN, INT32_MAX, score) &&
                        (k == -1) == (score == no_score);
        if (!ok) return fail("'" + name + "': line " + std::to_string(line_no) + " is not a report line");
        lines.push_back({static_cast<std::size_t>(h), k, static_cast<std::int32_t>(score), file});
    }
    return fail("'" + name + "' has no [End] line: it is not a whole part report");
}

}  // namespace

int merge_parts(const std::vector<std::string>& files, std::size_t top) {
    if (files.empty()) return fail("--merge needs the part reports to merge"), 1;
    std::vector<part_line> lines;
    for (std::size_t f = 0; f < files.size(); ++f)
        if (!read_part(files[f], f, lines)) return 1;
    // Parts that overlap may both hold a pair, but never with two scores.
    std::vector<part_line> pairs(lines);
    std::stable_sort(pairs.begin(), pairs.end(), [](const part_line& a, const part_line& b) {
        return a.query != b.query ? a.query < b.query : a.target < b.target;
    });
    for (std::size_t i = 1; i < pairs.size(); ++i)
        if (pairs[i].target >= 0 && pairs[i].query == pairs[i - 1].query && pairs[i].target == pairs[i - 1].target &&
            pairs[i].score != pairs[i - 1].score)
            return fail("'" + files[pairs[i - 1].file] + "' and '" + files[pairs[i].file] + "' give sequence " +
                        std::to_string(pairs[i].query) + " two scores against " + std::to_string(pairs[i].target)), 1;
    // By query, then best first: higher score, then lower target; the -1
    // lines last.
    std::sort(lines.begin(), lines.end(), [](const part_line& a, const part_line& b) {
        if (a.query != b.query) return a.query < b.query;
        if (a.score != b.score) return a.score > b.score;
        return a.target < b.target;
    });
    std::string out;
    std::size_t expected = 0;
    for (std::size_t i = 0; i < lines.size();) {
        const std::size_t h = lines[i].query;
        if (h != expected)
            return fail("the parts hold no line for sequence " + std::to_string(expected) +
                        " of the first genome: a part is missing"), 1;
        std::size_t written = 0;
        long long last_target = -2;
        for (; i < lines.size() && lines[i].query == h; ++i) {
            const part_line& l = lines[i];
            if (l.target < 0 || l.target == last_target || written == top) continue;
            last_target = l.target;  // a pair two parts both hold counts once
            out += report_line(h, l.target, l.score);
            ++written;
        }
        if (written == 0) out += report_line(h, -1, no_score);
        ++expected;
    }
    out += "[End]\r\n";
    errno = 0;
    return write_bytes(stdout, out) ? 0 : report_not_written(errno);
}
