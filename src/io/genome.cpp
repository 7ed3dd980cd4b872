#include <sys/stat.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <functional>

#include "io/genome.h"
#include "base/platform.h"

namespace {

enum class read_result { ok, unreadable, bad_gzip };

// A 64-bit hash of a byte stream fed in pieces, eight bytes at a time: a
// fingerprint of a file's content, not a defence against anyone.
struct content_hash {
    std::uint64_t bytes = 0, hash = 0x243f6a8885a308d3ull;
    std::uint64_t word = 0;  // bytes not yet folded in, oldest lowest

    void add(const char* p, std::size_t n) {
        std::size_t i = 0;
        auto one = [&] {
            word |= std::uint64_t{static_cast<unsigned char>(p[i++])} << (8 * (bytes % 8));
            if (++bytes % 8 == 0) fold();
        };
        while (i < n && bytes % 8) one();
        for (; i + 8 <= n; i += 8, bytes += 8) {
            for (int b = 0; b < 8; ++b) word |= std::uint64_t{static_cast<unsigned char>(p[i + b])} << (8 * b);
            fold();
        }
        while (i < n) one();
    }
    void fold() {
        hash = (hash ^ word) * 0x9e3779b97f4a7c15ull;
        hash ^= hash >> 31;
        word = 0;
    }
    std::uint64_t value() {
        if (bytes % 8) fold();
        std::uint64_t h = hash ^ bytes;
        h = (h ^ (h >> 33)) * 0xff51afd7ed558ccdull;
        return h ^ (h >> 33);
    }
};

// Hands the bytes of f to take in chunks, decompressed when f begins with
// gzip's magic bytes (any number of members one after the other), and the
// bytes as read to seen. Stops early when take returns false. A read error
// (a directory, an I/O error part way) is never taken for the end of the
// file.
read_result read_chunks(std::FILE* f, content_hash& seen, const std::function<bool(char*, std::size_t)>& take) {
    const std::size_t chunk = 1 << 20;
    std::string in(chunk, '\0');
    auto read_some = [&] {
        const std::size_t got = std::fread(in.data(), 1, chunk, f);
        seen.add(in.data(), got);
        return got;
    };
    std::size_t n = read_some();
    const bool gz = n >= 2 && static_cast<unsigned char>(in[0]) == 0x1f && static_cast<unsigned char>(in[1]) == 0x8b;
    if (!gz) {
        while (n > 0 && take(in.data(), n) && n == chunk) n = read_some();
        return std::ferror(f) ? read_result::unreadable : read_result::ok;
    }
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return read_result::bad_gzip;
    std::string out(chunk, '\0');
    bool at_eof = n < chunk, in_member = true, wanted = true;
    z.next_in = reinterpret_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(n);
    int ret = Z_OK;
    while (wanted) {
        if (z.avail_in == 0) {
            if (at_eof) break;
            n = read_some();
            at_eof = n < chunk;
            z.next_in = reinterpret_cast<Bytef*>(in.data());
            z.avail_in = static_cast<uInt>(n);
            continue;
        }
        if (!in_member) {
            // More bytes after a member: another member must begin here.
            if (inflateReset(&z) != Z_OK) break;
            in_member = true;
        }
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = static_cast<uInt>(out.size());
        ret = inflate(&z, Z_NO_FLUSH);
        if (ret != Z_OK && ret != Z_STREAM_END && ret != Z_BUF_ERROR) break;
        const std::size_t made = out.size() - z.avail_out;
        if (made > 0) wanted = take(out.data(), made);
        if (ret == Z_STREAM_END) in_member = false;
    }
    inflateEnd(&z);
    if (std::ferror(f)) return read_result::unreadable;
    return !wanted || (!in_member && ret == Z_STREAM_END) ? read_result::ok : read_result::bad_gzip;
}

// The first word of a header line (after its '>'), or "".
std::string first_word(std::string_view line) {
    std::size_t b = 1;
    while (b < line.size() && std::strchr(" \t\v\f", line[b])) ++b;
    std::size_t e = b;
    while (e < line.size() && !std::strchr(" \t\v\f", line[e])) ++e;
    return std::string(line.substr(b, e - b));
}

// Turns text, fed in chunks, into the sequences of a genome.
struct genome_builder {
    genome& g;
    const read_options& opt;
    const std::string& name;
    std::size_t count = 0, line_no = 0;
    std::string carry;        // a line begun in an earlier chunk
    bool header_above = false;
    std::string id;           // of the last header
    bool in_record = false, record_kept = false;
    std::size_t record_length = 0;
    std::uint64_t residues = 0, letters = 0, nucleotide_letters = 0;
    std::map<std::uint64_t, std::uint64_t> lengths;
    std::array<std::uint64_t, 4> bases{};
    error failed;
    // Line by line, the shape of each record's lines: how many, the first
    // one's width, the last one's, and whether all but the last share it.
    std::size_t rec_lines = 0, rec_width = 0, last_width = 0;
    bool rec_regular = true;
    std::size_t multi_line_records = 0, wrapped_records = 0, wrap_width = 0;

    genome_builder(genome& into, const read_options& how, const std::string& file) : g(into), opt(how), name(file) {}

    bool kept(std::size_t index) const { return index >= opt.keep_from && index < opt.keep_to; }

    void watch_line(std::size_t width) {
        if (rec_lines == 0) rec_width = width;
        else if (last_width != rec_width) rec_regular = false;
        last_width = width;
        ++rec_lines;
    }

    void close_watch() {
        if (rec_lines >= 2) {
            ++multi_line_records;
            if (rec_regular && last_width <= rec_width && rec_width >= min_wrap_width) {
                if (wrapped_records == 0) wrap_width = rec_width;
                if (rec_width == wrap_width) ++wrapped_records;
            }
        }
        rec_lines = 0;
        rec_regular = true;
    }

    bool looks_wrapped() const { return wrapped_records >= 2 && 2 * wrapped_records >= multi_line_records; }

    void count_letters_of(std::string_view bytes) {
        genome_file_info counted;
        count_letters(bytes, counted);
        letters += counted.letters;
        nucleotide_letters += counted.nucleotide_letters;
        for (std::size_t b = 0; b < 4; ++b) bases[b] += counted.bases[b];
    }

    void add_sequence(std::string_view seq, const std::string& seq_id) {
        residues += seq.size();
        ++lengths[seq.size()];
        count_letters_of(seq);
        if (kept(count)) {
            g.bytes.append(seq);
            g.ends.push_back(g.bytes.size());
            if (opt.keep_ids) g.ids.push_back(seq_id);
        }
        ++count;
    }

    void close_record() {
        if (!in_record || record_length == 0) return;
        residues += record_length;
        ++lengths[record_length];
        if (record_kept) {
            g.ends.push_back(g.bytes.size());
            if (opt.keep_ids) g.ids.push_back(id);
        }
        ++count;
    }

    void line(std::string_view l) {
        ++line_no;
        const bool header = !l.empty() && l[0] == '>';
        if (opt.format == genome_format::lines) {
            if (header) {
                close_watch();
                if (opt.keep_ids) id = first_word(l);
            } else if (!l.empty()) {
                watch_line(l.size());
                add_sequence(l, header_above ? id : std::string());
            }
            header_above = header;
            return;
        }
        if (header) {
            close_record();
            in_record = true;
            record_kept = kept(count);
            record_length = 0;
            if (opt.keep_ids) id = first_word(l);
        } else if (!l.empty()) {
            if (!in_record) {
                failed = fail("'" + name + "' is not FASTA: line " + std::to_string(line_no) +
                              " comes before the first '>' header");
                return;
            }
            record_length += l.size();
            count_letters_of(l);
            if (record_kept) g.bytes.append(l);
        }
    }

    // Takes the next text; false once the text is known to be bad.
    bool feed(const char* p, std::size_t n) {
        const char* end = p + n;
        while (p < end && !failed) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            if (!nl) {
                carry.append(p, end);
                break;
            }
            if (carry.empty()) {
                line(std::string_view(p, static_cast<std::size_t>(nl - p)));
            } else {
                carry.append(p, nl);
                line(carry);
                carry.clear();
            }
            p = nl + 1;
        }
        return !failed;
    }

    error finish() {
        if (!failed && !carry.empty()) line(carry);
        if (!failed && opt.format == genome_format::fasta) close_record();
        close_watch();
        return failed;
    }
};

}  // namespace

void count_letters(std::string_view bytes, genome_file_info& info) {
    // Each byte's kind: not a letter, another letter, N, then the bases A,
    // C, G, and T or U.
    enum : std::uint8_t { not_a_letter, other_letter, n_letter, first_base };
    static const std::array<std::uint8_t, 256> kind = [] {
        std::array<std::uint8_t, 256> k{};
        for (int c = 'A'; c <= 'Z'; ++c) k[c] = k[c + 32] = other_letter;
        const char* const bases[] = {"A", "C", "G", "TU"};
        for (std::uint8_t b = 0; b < 4; ++b)
            for (const char* c = bases[b]; *c; ++c)
                k[static_cast<unsigned char>(*c)] = k[static_cast<unsigned char>(*c) + 32] = static_cast<std::uint8_t>(first_base + b);
        k['N'] = k['n'] = n_letter;
        return k;
    }();
    std::array<std::uint64_t, first_base + 4> counts{};
    for (char c : bytes) ++counts[kind[static_cast<unsigned char>(c)]];
    std::uint64_t letters = 0;
    for (std::size_t k = other_letter; k < counts.size(); ++k) letters += counts[k];
    info.letters += letters;
    info.nucleotide_letters += letters - counts[other_letter];
    for (std::size_t b = 0; b < 4; ++b) info.bases[b] += counts[first_base + b];
}

namespace {

// A file that cannot be opened or read, as opt says to tell it.
error cannot_read(const std::string& name, const read_options& opt, int err) {
    if (opt.say_why) return fail_errno("cannot read '" + name + "'", err);
    return fail_verbatim("Couldn't open input file '" + name + "'.", error_kind::io);
}

}  // namespace

error read_genome_from(std::FILE* f, const std::string& name, genome& g, const read_options& opt,
                       genome_file_info& info) {
    const std::size_t bytes_before = g.bytes.size(), size_before = g.ends.size(), ids_before = g.ids.size();
    struct stat st;
    if (opt.keep_from == 0 && opt.keep_to == static_cast<std::size_t>(-1) && fstat(fileno(f), &st) == 0 &&
        S_ISREG(st.st_mode))
        g.bytes.reserve(g.bytes.size() + static_cast<std::size_t>(st.st_size));
    genome_builder b{g, opt, name};
    bool ended = false;
    content_hash seen;
    const read_result r = read_chunks(f, seen, [&](char* p, std::size_t n) {
        // Text mode: CR bytes dropped, and nothing after a Ctrl-Z.
        return b.feed(p, text_mode_filter(p, n, ended)) && !ended;
    });
    error e = r == read_result::unreadable ? cannot_read(name, opt, errno)
              : r == read_result::bad_gzip ? fail("'" + name + "': corrupt or truncated gzip data", error_kind::io)
                                           : b.finish();
    if (e) {
        g.bytes.resize(bytes_before);
        g.ends.resize(size_before);
        g.ids.resize(ids_before);
        return e;
    }
    info.sequences = b.count;
    info.residues = b.residues;
    info.lengths = std::move(b.lengths);
    info.letters = b.letters;
    info.nucleotide_letters = b.nucleotide_letters;
    info.bases = b.bases;
    info.looks_wrapped = b.looks_wrapped();
    info.bytes = seen.bytes;
    info.hash = seen.value();
    return e;
}

error read_genome(const std::string& name, genome& g, const read_options& opt, genome_file_info& info) {
    if (name == "-") return read_genome_from(stdin, name, g, opt, info);
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) return cannot_read(name, opt, errno);
    const error e = read_genome_from(f, name, g, opt, info);
    std::fclose(f);
    return e;
}
