#include "io/progress.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "base/interrupt.h"
#include "base/platform.h"

namespace {

// Whether the two descriptors lead to the same terminal.
bool same_terminal(int a, int b) {
    struct stat sa, sb;
    return isatty(a) && isatty(b) && fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev;
}

std::size_t terminal_width() {
    struct winsize w {};
    return ioctl(STDERR_FILENO, TIOCGWINSZ, &w) == 0 && w.ws_col > 0 ? w.ws_col : 80;
}

}  // namespace

progress start_progress(std::size_t total, bool quiet, std::FILE* report) {
    progress p;
    p.shown = !quiet && isatty(STDERR_FILENO) && !same_terminal(fileno(report), STDERR_FILENO);
    p.total = total;
    p.start = p.last = std::chrono::steady_clock::now();
    erase_on_interrupt(p.shown);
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
    char text[160];
    std::snprintf(text, sizeof text, "pairhunt: %zu/%zu sequences, %.1f/s, %ld:%02ld left", done, p.total, rate,
                  left / 60, left % 60);
    std::string line = text;
    // One column short of the width: a line that fills it wraps on some terminals.
    line.resize(std::min(line.size(), terminal_width() - 1));
    write_bytes(stderr, "\r" + line + "\x1b[K");
}

void end_progress(progress& p) {
    if (p.shown) write_bytes(stderr, "\r\x1b[K");
    erase_on_interrupt(false);
}
