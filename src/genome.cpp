#include <sys/stat.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>

#include "pairhunt.h"
#include "platform.h"

namespace {

// Reads everything f holds onto the end of out. False on a read error (a
// directory, an I/O error part way): a short genome must never pass for a
// whole one.
bool read_all(std::FILE* f, std::string& out) {
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode))
        out.reserve(out.size() + static_cast<std::size_t>(st.st_size));
    const std::size_t chunk = 1 << 20;
    for (;;) {
        std::size_t base = out.size();
        out.resize(base + chunk);
        std::size_t n = std::fread(&out[base], 1, chunk, f);
        out.resize(base + n);
        if (n < chunk) break;
    }
    return !std::ferror(f);
}

bool is_gzip(const std::string& raw) {
    return raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0x1f && static_cast<unsigned char>(raw[1]) == 0x8b;
}

// Decompresses every gzip member of raw into out. False when the data is
// corrupt or ends before a member does.
bool gunzip(const std::string& raw, std::string& out) {
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    z.avail_in = 0;
    std::size_t fed = 0;
    int ret = Z_OK;
    std::string buf(1 << 20, '\0');
    for (;;) {
        if (z.avail_in == 0 && fed < raw.size()) {
            const std::size_t n = std::min<std::size_t>(raw.size() - fed, 1u << 30);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data() + fed));
            z.avail_in = static_cast<uInt>(n);
            fed += n;
        }
        z.next_out = reinterpret_cast<Bytef*>(buf.data());
        z.avail_out = static_cast<uInt>(buf.size());
        ret = inflate(&z, Z_NO_FLUSH);
        out.append(buf.data(), buf.size() - z.avail_out);
        if (ret == Z_STREAM_END) {
            // Another member may follow.
            if (z.avail_in == 0 && fed == raw.size()) break;
            if (inflateReset(&z) != Z_OK) break;
            continue;
        }
        if (ret == Z_BUF_ERROR && z.avail_in == 0 && fed == raw.size()) break;  // ends mid-member
        if (ret != Z_OK && ret != Z_BUF_ERROR) break;
    }
    inflateEnd(&z);
    return ret == Z_STREAM_END;
}

// The first word of a header line (after its '>'), or "".
std::string first_word(const char* line, std::size_t len) {
    std::size_t b = 1;
    while (b < len && std::strchr(" \t\v\f", line[b])) ++b;
    std::size_t e = b;
    while (e < len && !std::strchr(" \t\v\f", line[e])) ++e;
    return std::string(line + b, e - b);
}

void say(const std::string& message) {
    write_line(stderr, message);
    std::fflush(stderr);
}

// Parses text (already in text mode) in place: the kept sequences end up
// back to back at its start, their ends in g.ends (counted from base).
// False, with a message, for FASTA text before the first header.
bool parse(std::string& text, std::size_t base, genome& g, const std::string& name, const read_options& opt) {
    char* p = text.data();
    const std::size_t end = text.size();
    std::size_t w = 0, line_no = 0;
    bool in_record = false, header_above = false;
    std::size_t record_start = 0;
    std::string id;
    auto close_record = [&] {
        if (!in_record) return;
        if (w > record_start) {
            g.ends.push_back(base + w);
            if (opt.keep_ids) g.ids.push_back(id);
        } else {
            w = record_start;  // no sequence: the record is skipped
        }
    };
    for (std::size_t r = 0; r < end;) {
        const void* nl = std::memchr(p + r, '\n', end - r);
        const std::size_t line_end = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - p) : end;
        const std::size_t len = line_end - r;
        ++line_no;
        if (len > 0 && p[r] == '>') {
            if (opt.format == genome_format::fasta) close_record();
            in_record = true;
            record_start = w;
            if (opt.keep_ids) id = first_word(p + r, len);
            header_above = true;
        } else if (len > 0) {
            if (opt.format == genome_format::fasta && !in_record) {
                say("pairhunt: '" + name + "' is not FASTA: line " + std::to_string(line_no) +
                    " comes before the first '>' header");
                return false;
            }
            std::memmove(p + w, p + r, len);
            w += len;
            if (opt.format == genome_format::lines) {
                g.ends.push_back(base + w);
                if (opt.keep_ids) g.ids.push_back(header_above ? id : std::string());
            }
            header_above = false;
        } else {
            header_above = false;
        }
        r = line_end + 1;
    }
    if (opt.format == genome_format::fasta) close_record();
    text.resize(w);
    return true;
}

}  // namespace

std::size_t read_genome(std::string name, genome& g) { return read_genome(std::move(name), g, read_options{}); }

std::size_t read_genome(std::string name, genome& g, const read_options& opt) {
    std::string text;
    const bool from_stdin = name == "-";
    std::FILE* f = from_stdin ? stdin : std::fopen(name.c_str(), "rb");
    const bool ok = f && read_all(f, text);
    if (f && !from_stdin) std::fclose(f);
    if (!ok) {
        say("Couldn't open input file '" + name + "'.");
        return 0;
    }
    if (is_gzip(text)) {
        std::string plain;
        if (!gunzip(text, plain)) {
            say("pairhunt: '" + name + "': corrupt or truncated gzip data");
            return 0;
        }
        text.swap(plain);
    }
    bool ended = false;
    text.resize(text_mode_filter(text.data(), text.size(), ended));
    const std::size_t size_before = g.ends.size(), ids_before = g.ids.size();
    if (!parse(text, g.bytes.size(), g, name, opt)) {
        g.ends.resize(size_before);
        g.ids.resize(ids_before);
        return 0;
    }
    if (g.bytes.empty()) g.bytes.swap(text);
    else g.bytes += text;
    return genome_size(g);
}
