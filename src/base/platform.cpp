#include "base/platform.h"

#include <sched.h>

#include <cerrno>
#include <cstring>
#include <thread>

std::size_t text_mode_filter(char* buf, std::size_t n, bool& ended) {
    if (const void* z = std::memchr(buf, 0x1a, n)) {
        n = static_cast<std::size_t>(static_cast<const char*>(z) - buf);
        ended = true;
    }
    char* cr = static_cast<char*>(std::memchr(buf, '\r', n));
    if (!cr) return n;
    char* w = cr;
    for (const char* r = cr; r != buf + n; ++r)
        if (*r != '\r') *w++ = *r;
    return static_cast<std::size_t>(w - buf);
}

int put_bytes(std::FILE* f, std::string_view bytes) {
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && !std::ferror(f)) return 0;
    return errno ? errno : EIO;
}

int flush_stream(std::FILE* f) {
    errno = 0;
    if (std::fflush(f) == 0 && !std::ferror(f)) return 0;
    return errno ? errno : EIO;
}

int write_bytes(std::FILE* f, std::string_view bytes) {
    if (int err = put_bytes(f, bytes)) return err;
    return flush_stream(f);
}

int write_line(std::FILE* f, std::string_view line) {
    std::string with_end(line);
    with_end += "\r\n";
    return write_bytes(f, with_end);
}

bool whole_number(std::string_view text, long long lo, long long hi, long long& out) {
    const std::size_t first = text.size() > 1 && text[0] == '-' ? 1 : 0;
    if (first == text.size()) return false;
    const long long bound = hi > -lo ? hi : -lo;
    long long v = 0;
    for (std::size_t i = first; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9' || v > bound / 10) return false;
        v = v * 10 + (text[i] - '0');
    }
    out = first ? -v : v;
    return out >= lo && out <= hi;
}

// The whole file read in text mode, or false when it cannot be read.
static bool read_text_file(const std::string& name, std::string& text) {
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) return false;
    char chunk[1 << 16];
    bool ended = false;
    while (!ended) {
        std::size_t n = std::fread(chunk, 1, sizeof chunk, f);
        text.append(chunk, text_mode_filter(chunk, n, ended));
        if (n < sizeof chunk) break;
    }
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

std::vector<std::string> expand_response_files(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string text;
        if (argv[i][0] != '@' || !read_text_file(argv[i] + 1, text)) {
            args.emplace_back(argv[i]);
            continue;
        }
        const char* space = " \t\n\v\f\r";
        for (std::size_t b = text.find_first_not_of(space); b != std::string::npos;) {
            std::size_t e = text.find_first_of(space, b);
            args.push_back(text.substr(b, e - b));
            b = text.find_first_not_of(space, e);
        }
    }
    return args;
}

int available_cpus() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}
