#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "pairhunt.h"
#include "platform.h"

// Reads the whole file, in text mode, onto the end of out. False on a read
// error (a directory, an I/O error part way): a short genome must never
// pass for a whole one.
static bool read_text(std::FILE* f, std::string& out) {
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode))
        out.reserve(out.size() + static_cast<std::size_t>(st.st_size));
    const std::size_t chunk = 1 << 20;
    bool ended = false;
    while (!ended) {
        std::size_t base = out.size();
        out.resize(base + chunk);
        std::size_t n = std::fread(&out[base], 1, chunk, f);
        out.resize(base + text_mode_filter(&out[base], n, ended));
        if (n < chunk) break;
    }
    return !std::ferror(f);
}

std::size_t read_genome(std::string name, genome& g) {
    const std::size_t base = g.bytes.size();
    std::FILE* f = std::fopen(name.c_str(), "rb");
    bool ok = f && read_text(f, g.bytes);
    if (f) std::fclose(f);
    if (!ok) {
        g.bytes.resize(base);
        std::fputs(("Couldn't open input file '" + name + "'.\r\n").c_str(), stderr);
        std::fflush(stderr);
        return 0;
    }
    // Keep the accepted lines, moved down over the skipped ones in place.
    char* text = g.bytes.data();
    const std::size_t end = g.bytes.size();
    std::size_t w = base;
    for (std::size_t r = base; r < end;) {
        const void* nl = std::memchr(text + r, '\n', end - r);
        std::size_t line_end = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - text) : end;
        if (line_end > r && text[r] != '>') {
            std::memmove(text + w, text + r, line_end - r);
            w += line_end - r;
            g.ends.push_back(w);
        }
        r = line_end + 1;
    }
    g.bytes.resize(w);
    return genome_size(g);
}
