#include "driver.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "pairhunt.h"
#include "platform.h"
#include "sweep.h"

std::int32_t parse_mld(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::strchr(" \t\n\v\f\r", text[i]) && text[i] != '\0') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                                        : std::numeric_limits<std::int32_t>::max();
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if ((value = value * 10 + (text[i] - '0')) > limit) value = limit;
    if (negative) value = -value;
    return static_cast<std::int32_t>(value < 0 ? 0 : value > 100 ? 100 : value);
}

static void write_usage() {
    for (const char* line : {"Usage: ", "  pairhunt infile1 infile2 mld", "where:",
                             "  infile1 - 1st genome file name (string)",
                             "  infile2 - 2nd genome file name (string)",
                             "  mld     - maximum difference in compared sequences length (integer,0<=mld<=100)"})
        write_line(stderr, line);
}

// Says on stderr that the report could not be written, and why.
static int report_failed(int err) {
    write_line(stderr, std::string("pairhunt: couldn't write the report: ") +
                           (err ? std::strerror(err) : "write error"));
    return 1;
}

// Options are recognised only by their exact names ("--threads 4" or
// "--threads=4"); every other argument, "-5" and "--3" included, is
// positional.
struct run_options {
    std::vector<std::string> positional;
    int threads = 0;  // 0: every CPU the process may use
    const kernel_info* kernel = nullptr;
};

static bool fail(const std::string& message) {
    write_line(stderr, "pairhunt: " + message);
    return false;
}

static bool parse_threads(const std::string& text, int& threads) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno || v < 1 || v > 4096)
        return fail("--threads takes a whole number from 1 to 4096, not '" + text + "'");
    threads = static_cast<int>(v);
    return true;
}

static bool parse_kernel(const std::string& name, const kernel_info*& kernel) {
    kernel = find_kernel(name);
    std::string names;
    for (const auto& k : all_kernels()) names += std::string(names.empty() ? "" : ", ") + k.name;
    if (!kernel) return fail("unknown kernel '" + name + "' (this build has: " + names + ")");
    if (!kernel_supported(*kernel)) return fail("this CPU cannot run the " + name + " kernel");
    return true;
}

static bool parse_options(const std::vector<std::string>& args, run_options& opt) {
    const char* names[] = {"--threads", "--kernel"};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string name, value;
        for (const char* n : names) {
            if (a == n) {
                if (i + 1 == args.size()) return fail(std::string(n) + " needs a value");
                name = n;
                value = args[++i];
            } else if (a.rfind(std::string(n) + "=", 0) == 0) {
                name = n;
                value = a.substr(name.size() + 1);
            }
        }
        if (name.empty()) opt.positional.push_back(a);
        else if (name == "--threads" && !parse_threads(value, opt.threads)) return false;
        else if (name == "--kernel" && !parse_kernel(value, opt.kernel)) return false;
    }
    return true;
}

int run(const std::vector<std::string>& args) {
    run_options opt;
    if (!parse_options(args, opt)) return 1;
    if (opt.positional.size() < 3) {
        write_usage();
        return 1;
    }
    max_len_dif = parse_mld(opt.positional[2]);
    genome first, second;
    if (read_genome(opt.positional[0], first) == 0) return 1;
    if (read_genome(opt.positional[1], second) == 0) return 1;

    const kernel_info& kernel = opt.kernel ? *opt.kernel : best_kernel();
    const int threads = opt.threads ? opt.threads : available_cpus();
    int write_error = 0;
    bool written = sweep(first, second, max_len_dif, kernel, threads, [&](std::size_t h, const best_match& b) {
        errno = 0;
        if (write_line(stdout, std::to_string(h) + '\t' + std::to_string(b.index) + '\t' + std::to_string(b.score)))
            return true;
        write_error = errno;
        return false;
    });
    if (!written) return report_failed(write_error);
    errno = 0;
    if (!write_line(stdout, "[End]")) return report_failed(errno);
    return 0;
}
