#include "progress.h"

#include <unistd.h>

#include <cstdio>

#include "platform.h"

progress start_progress(std::size_t total, bool quiet) {
    progress p;
    p.shown = !quiet && isatty(STDERR_FILENO);
    p.total = total;
    p.start = p.last = std::chrono::steady_clock::now();
    return p;
}

void update_progress(progress& p, std::size_t done) {
    if (!p.shown) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - p.last < std::chrono::milliseconds(200) && done != p.total) return;
    p.last = now;
    const double seconds = std::chrono::duration<double>(now - p.start).count();
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    const long left = rate > 0 ? static_cast<long>(static_cast<double>(p.total - done) / rate + 0.5) : 0;
    char line[160];
    std::snprintf(line, sizeof line, "\rpairhunt: %zu/%zu sequences, %.1f/s, %ld:%02ld left\x1b[K", done, p.total,
                  rate, left / 60, left % 60);
    write_bytes(stderr, line);
}

void end_progress(progress& p) {
    if (p.shown) write_bytes(stderr, "\r\x1b[K");
}
