// Merging part reports: the parts of one run, checked whole before a
// byte is written, then read side by side, one first-genome slice at a time.
#include "parts/merge.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

#include "score/hits.h"
#include "io/gzip_stream.h"
#include "io/output.h"
#include "parts/parts.h"
#include "base/platform.h"
#include "report/report.h"

namespace {

struct part {
    std::string name;
    part_provenance provenance;
};

// Lines of one part, one at a time.
class part_reader {
public:
    part_reader(const std::string& name, bool tabular) : name_(name), tabular_(tabular) {}
    ~part_reader() {
        if (f_) std::fclose(f_);
        std::free(buf_);
    }
    part_reader(const part_reader&) = delete;
    part_reader& operator=(const part_reader&) = delete;

    // Opens the part and reads its provenance line.
    error open(part_provenance& provenance) {
        f_ = gzip_or_plain_reader(name_.c_str());
        if (!f_) return fail_errno("cannot open part report '" + name_ + "'", errno);
        if (!read_line()) line_.clear();
        return parse_provenance(line_, name_, provenance);
    }

    // Reads the next hit line into query and hit (hit.index -1: the line of
    // a query with no comparable target) and the rest of a tabular line
    // into rest. False at the end line, or with a failure in e.
    bool next(std::size_t& query, best_match& hit, std::string& rest, error& e) {
        if (!read_line()) {
            e = fail(std::ferror(f_) ? "cannot read part report '" + name_ + "'"
                                     : "'" + name_ + "' has no end line: the part is incomplete");
            return false;
        }
        if (line_ == (tabular_ ? std::string_view(tabular_part_end) : report_end_line)) {
            // Nothing but empty lines may follow.
            while (read_line())
                if (!line_.empty()) {
                    e = fail("'" + name_ + "': text after its end line");
                    return false;
                }
            return false;
        }
        std::string_view line_rest;
        if (!parse_part_line(line_, tabular_, query, hit, line_rest)) {
            e = fail("'" + name_ + "': line " + std::to_string(line_no_) + " is not a part line");
            return false;
        }
        rest.assign(line_rest);
        return true;
    }

    std::size_t line_no() const { return line_no_; }

private:
    // The next line, without its line end (LF, or CR LF).
    bool read_line() {
        const ssize_t got = getline(&buf_, &cap_, f_);
        if (got < 0) return false;
        ++line_no_;
        line_.assign(buf_, static_cast<std::size_t>(got));
        if (!line_.empty() && line_.back() == '\n') line_.pop_back();
        if (!line_.empty() && line_.back() == '\r') line_.pop_back();
        return true;
    }

    std::string name_;
    bool tabular_;
    std::FILE* f_ = nullptr;
    char* buf_ = nullptr;
    std::size_t cap_ = 0, line_no_ = 0;
    std::string line_;
};

// One part's hits, query by query.
struct part_stream {
    std::unique_ptr<part_reader> reader;
    bool pending = false;  // a line read and not yet used
    std::size_t query = 0;
    best_match hit{};
    std::string rest;
    bool ended = false;
};

// Reads the next line of a part stream, checking that queries come in
// order within its slice. Sets ended at its end line.
error advance(part_stream& p, const part& info, std::pair<std::size_t, std::size_t> range) {
    error e;
    const std::size_t before = p.pending ? p.query : range.first;
    p.pending = p.reader->next(p.query, p.hit, p.rest, e);
    if (e) return e;
    if (!p.pending) {
        p.ended = true;
        return {};
    }
    if (p.query < before || p.query >= range.second)
        return fail("'" + info.name + "': line " + std::to_string(p.reader->line_no()) + " names sequence " +
                    std::to_string(p.query) + ", out of order or outside its slice " +
                    slice_text(info.provenance.part));
    return {};
}

struct candidate {
    best_match hit;
    std::string rest;
};

// A query's hits, merged over the parts of its slice: best first, at most
// top. Called in query order; empty when the query has none.
using merged_fn = std::function<error(std::size_t h, const std::vector<candidate>& found)>;

// Merges the parts of one first-genome slice, read side by side, handing
// each query's hits to each. With each empty, only checks them.
error merge_slice(const std::vector<const part*>& parts, std::pair<std::size_t, std::size_t> range, bool tabular,
                  std::size_t part_top, std::size_t top, const merged_fn& each) {
    std::vector<part_stream> streams(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        streams[i].reader = std::make_unique<part_reader>(parts[i]->name, tabular);
        part_provenance ignored;
        if (error e = streams[i].reader->open(ignored)) return e;
        if (error e = advance(streams[i], *parts[i], range)) return e;
    }
    std::vector<candidate> found;
    for (std::size_t h = range.first; h < range.second; ++h) {
        found.clear();
        for (std::size_t i = 0; i < streams.size(); ++i) {
            part_stream& p = streams[i];
            std::size_t lines = 0;
            bool none_line = false;
            for (; p.pending && p.query == h; ++lines) {
                if (p.hit.index < 0) none_line = true;
                else found.push_back({p.hit, p.rest});
                if (error e = advance(p, *parts[i], range)) return e;
            }
            // A report part lists every query of its slice: its hits, or the
            // line that says it has none.
            if (!tabular && (lines == 0 || (none_line && lines > 1)))
                return fail("'" + parts[i]->name + "': sequence " + std::to_string(h) + " has " +
                            (lines == 0 ? "no line" : "a line with no target beside hits"));
            if (lines > part_top)
                return fail("'" + parts[i]->name + "': sequence " + std::to_string(h) + " has more lines than its top " +
                            std::to_string(part_top));
        }
        if (!each) continue;
        std::sort(found.begin(), found.end(), [](const candidate& a, const candidate& b) {
            return ranks_before(a.hit.score, a.hit.index, b.hit);
        });
        if (found.size() > top) found.resize(top);
        if (error e = each(h, found)) return e;
    }
    for (std::size_t i = 0; i < streams.size(); ++i)
        if (!streams[i].ended)
            return fail("'" + parts[i]->name + "': line " + std::to_string(streams[i].reader->line_no()) +
                        " is past the end of its slice");
    return {};
}

std::string slices_of(const part_provenance& p) {
    return "part " + slice_text(p.part) + ", target-part " + slice_text(p.target_part);
}

}  // namespace

namespace {

// The columns the parts' lines hold: those their provenance names, or
// their format's.
column_list columns_of_run(const part_provenance& run) {
    if (run.columns == "-") return default_columns(run.format, run.gapped != "off");
    column_list out;
    for (std::size_t at = 0; at <= run.columns.size();) {
        std::size_t end = run.columns.find(',', at);
        if (end == std::string::npos) end = run.columns.size();
        if (const tabular_column* c = find_column(std::string_view(run.columns).substr(at, end - at))) out.push_back(c);
        at = end + 1;
    }
    return out;
}

}  // namespace

namespace {

// The parts of one whole run, by their slices: every part the same run as
// the first (its fields but the slices alike, the same numbers of
// slices), each pair of slices exactly once.
struct whole_run {
    const part_provenance* run = nullptr;
    std::size_t columns = 0;
    std::vector<const part*> grid;  // by part slice, then target slice

    std::vector<const part*> slice_parts(std::size_t k) const {
        return std::vector<const part*>(grid.begin() + static_cast<std::ptrdiff_t>((k - 1) * columns),
                                        grid.begin() + static_cast<std::ptrdiff_t>(k * columns));
    }
    std::pair<std::size_t, std::size_t> range_of(std::size_t k) const {
        return slice_bounds({k, run->part.n}, run->first_sequences);
    }
    // Every query's merged hits, slice by slice, to each (empty: checks).
    error merge(std::size_t top, const merged_fn& each) const {
        for (std::size_t k = 1; k <= run->part.n; ++k)
            if (error e = merge_slice(slice_parts(k), range_of(k), run->format != report_format::report, run->top, top, each))
                return e;
        return {};
    }
};

error one_run(const std::vector<const part*>& parts, whole_run& out) {
    const part& one = *parts.front();
    const part_provenance& run = one.provenance;
    for (const part* p : parts) {
        const std::string difference = run_difference(run, p->provenance);
        if (!difference.empty())
            return fail("'" + one.name + "' and '" + p->name + "' are not parts of one run: " + difference);
    }
    const std::size_t columns = run.target_part.n;
    std::vector<const part*> grid(run.part.n * columns, nullptr);
    for (const part* p : parts) {
        const part*& cell = grid[(p->provenance.part.k - 1) * columns + p->provenance.target_part.k - 1];
        if (cell)
            return fail("'" + cell->name + "' and '" + p->name + "' are the same slice (" + slices_of(p->provenance) + ")");
        cell = p;
    }
    for (std::size_t i = 0; i < grid.size(); ++i)
        if (!grid[i]) {
            const auto missing = static_cast<std::size_t>(std::count(grid.begin(), grid.end(), nullptr));
            part_provenance absent = run;
            absent.part.k = i / columns + 1;
            absent.target_part.k = i % columns + 1;
            return fail("no part holds " + slices_of(absent) +
                        (missing > 1 ? " (and " + std::to_string(missing - 1) + " more are missing)" : ""));
        }
    out = {&run, columns, std::move(grid)};
    return {};
}

// The reciprocal pairs of two runs of best hits, each way one (the first
// file's run and its mirror): the first run's lines of the pairs that are
// each other's best hits, as a single --reciprocal run writes them.
error merge_reciprocal(const std::vector<part>& parts, std::FILE* out) {
    std::vector<const part*> forward, backward;
    const part_provenance& first = parts.front().provenance;
    for (const part& p : parts)
        (p.provenance.first_file == first.first_file && p.provenance.second_file == first.second_file ? forward : backward)
            .push_back(&p);
    if (backward.empty())
        return fail("--merge --reciprocal needs the parts of both ways: these are all of '" + parts.front().name +
                    "''s run");
    whole_run fwd, back;
    if (error e = one_run(forward, fwd)) return e;
    if (error e = one_run(backward, back)) return e;
    // The mirror: the same run the other way, but for the cut-offs and
    // filters, which only the first way takes.
    part_provenance mirrored = *back.run;
    std::swap(mirrored.first_file, mirrored.second_file);
    std::swap(mirrored.first_sequences, mirrored.second_sequences);
    mirrored.evalue = fwd.run->evalue;
    mirrored.min_score = fwd.run->min_score;
    mirrored.filters = fwd.run->filters;
    mirrored.part = fwd.run->part;
    mirrored.target_part = fwd.run->target_part;
    const std::string difference = run_difference(*fwd.run, mirrored);
    if (!difference.empty())
        return fail("'" + forward.front()->name + "' and '" + backward.front()->name +
                    "' are not the two ways of one reciprocal run: " + difference);
    if (fwd.run->top != 1) return fail("--merge --reciprocal takes parts of best hits: they were written with --top " +
                                       std::to_string(fwd.run->top));
    if (error e = fwd.merge(1, {})) return e;
    if (error e = back.merge(1, {})) return e;
    // Each second-genome sequence's best query, then the first way's pairs.
    std::vector<long long> best_query(back.run->first_sequences, -1);
    if (error e = back.merge(1, [&](std::size_t k, const std::vector<candidate>& found) {
            if (!found.empty()) best_query[k] = found.front().hit.index;
            return error{};
        }))
        return e;
    const bool tabular = fwd.run->format != report_format::report;
    std::string text;
    if (fwd.run->format == report_format::tsv && fwd.run->header) text += header_line(columns_of_run(*fwd.run));
    if (error e = fwd.merge(1, [&](std::size_t h, const std::vector<candidate>& found) -> error {
            if (found.empty()) return {};
            const candidate& c = found.front();
            if (best_query[static_cast<std::size_t>(c.hit.index)] != static_cast<long long>(h)) return {};
            // A tabular hit with nothing to show held its place only: the
            // filters on the alignment left it out.
            if (!tabular) text += report_line(h, c.hit.index, c.hit.score);
            else if (!c.rest.empty()) text += c.rest + "\n";
            if (text.size() < write_chunk_bytes) return {};
            const int err = put_bytes(out, text);
            text.clear();
            return err ? not_written(err) : error{};
        }))
        return e;
    if (!tabular) text += report_end;
    if (int err = put_bytes(out, text)) return not_written(err);
    if (int err = flush_stream(out)) return not_written(err);
    return {};
}

}  // namespace

error merge_parts(const std::vector<std::string>& files, std::size_t top, bool reciprocal, std::FILE* out) {
    if (files.empty()) return fail("--merge needs the part reports to merge");
    std::vector<part> parts(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        parts[i].name = files[i];
        part_reader reader(files[i], false);
        if (error e = reader.open(parts[i].provenance)) return e;
    }
    if (reciprocal) return merge_reciprocal(parts, out);
    std::vector<const part*> all;
    for (const part& p : parts) all.push_back(&p);
    whole_run whole;
    if (error e = one_run(all, whole)) return e;
    const part_provenance& run = *whole.run;
    if (top > run.top)
        return fail("--top " + std::to_string(top) + " asks for more than the parts hold (they were written with --top " +
                    std::to_string(run.top) + ")");
    // --gapped aligns each query's top best hits by the diagonal score, so
    // its best hits depend on top: fewer taken from the parts are not what a
    // run with that top reports. (--gapped=all aligns every pair.)
    if (top != 0 && top < run.top && run.gapped != "off" && run.gapped != "all")
        return fail("--top " + std::to_string(top) + " cannot merge --gapped parts written with --top " +
                    std::to_string(run.top) + ": their hits depend on it (merge them with --top " +
                    std::to_string(run.top) + ", or without --top)");
    if (top == 0) top = run.top;
    const bool tabular = run.format != report_format::report;

    // First check every part from end to end, so that nothing is written
    // from parts that cannot be merged; then merge.
    if (error e = whole.merge(top, {})) return e;
    std::string text;
    auto write = [&]() -> error {
        const int err = put_bytes(out, text);
        text.clear();
        return err ? not_written(err) : error{};
    };
    if (run.format == report_format::tsv && run.header) text += header_line(columns_of_run(run));
    if (error e = whole.merge(top, [&](std::size_t h, const std::vector<candidate>& found) -> error {
            // A tabular hit with nothing to show held its place in the
            // ranking only: the filters on the alignment left it out.
            for (const candidate& c : found)
                if (!tabular) text += report_line(h, c.hit.index, c.hit.score);
                else if (!c.rest.empty()) text += c.rest + "\n";
            if (found.empty() && !tabular) text += report_line(h, -1, no_score);
            return text.size() >= write_chunk_bytes ? write() : error{};
        }))
        return e;
    if (!tabular) text += report_end;
    if (error e = write()) return e;
    if (int err = flush_stream(out)) return not_written(err);
    return {};
}
