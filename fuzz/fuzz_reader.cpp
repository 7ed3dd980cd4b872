// The genome reader on any bytes, in both layouts, with ids and slices, and
// through gzip: the genome it builds must hold together, and the same text
// gzipped must read the same.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "io/genome.h"

namespace {

genome read(const std::string& bytes, const read_options& opt, bool& failed, genome_file_info& info) {
    genome g;
    std::FILE* f = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    if (!f) __builtin_trap();
    failed = static_cast<bool>(read_genome_from(f, "fuzz", g, opt, info));
    std::fclose(f);
    return g;
}

std::string gzipped(const std::string& text) {
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) __builtin_trap();
    std::string out(deflateBound(&z, text.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) __builtin_trap();
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

void check(const genome& g, const read_options& opt, const genome_file_info& info) {
    if (!g.ends.empty() && g.ends.back() != g.bytes.size()) __builtin_trap();
    for (std::size_t i = 0; i < g.ends.size(); ++i)
        if (genome_seq(g, i).empty()) __builtin_trap();  // no sequence is empty
    if (opt.keep_ids && g.ids.size() != g.ends.size()) __builtin_trap();
    if (g.ends.size() > info.sequences) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const unsigned how = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    read_options opt;
    opt.format = how & 1 ? genome_format::fasta : genome_format::lines;
    opt.keep_ids = how & 2;
    if (how & 4) {
        opt.keep_from = (how >> 4) & 3;
        opt.keep_to = opt.keep_from + ((how >> 6) & 3);
    }
    bool failed = false;
    genome_file_info info;
    const genome g = read(text, opt, failed, info);
    if (!failed) check(g, opt, info);
    if (how & 8) {
        // The same text gzipped reads the same, unless it was gzip itself.
        bool z_failed = false;
        genome_file_info z_info;
        const genome z = read(gzipped(text), opt, z_failed, z_info);
        const bool text_is_gzip = text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0x1f &&
                                  static_cast<unsigned char>(text[1]) == 0x8b;
        if (!text_is_gzip && (z_failed != failed || (!failed && (z.bytes != g.bytes || z.ends != g.ends ||
                                                                   z.ids != g.ids || z_info.sequences != info.sequences))))
            __builtin_trap();
    }
    return 0;
}
