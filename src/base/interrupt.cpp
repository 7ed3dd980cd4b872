#include "base/interrupt.h"

#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstring>

namespace {

char pending[PATH_MAX + 1];
volatile std::sig_atomic_t line_shown = 0;

extern "C" void undo_and_end(int sig) {
    if (pending[0]) unlink(pending);
    if (line_shown) {
        const ssize_t ignored = write(STDERR_FILENO, "\r\x1b[K", 4);
        (void)ignored;
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void install_once() {
    static const bool installed = [] {
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) std::signal(sig, undo_and_end);
        return true;
    }();
    (void)installed;
}

}  // namespace

void remove_on_interrupt(const std::string& path) {
    if (!path.empty()) install_once();
    std::strncpy(pending, path.c_str(), PATH_MAX);
    pending[PATH_MAX] = '\0';
}

void erase_on_interrupt(bool shown) {
    if (shown) install_once();
    line_shown = shown;
}
