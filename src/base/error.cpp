#include "base/error.h"

#include <cstdio>
#include <cstring>

#include "base/platform.h"

error fail(const std::string& message, error_kind kind) { return {true, "pairhunt: " + message, kind}; }

error fail_errno(const std::string& what, int err) {
    return fail(what + ": " + (err ? std::strerror(err) : "I/O error"), error_kind::io);
}

error fail_verbatim(std::string text, error_kind kind) { return {true, std::move(text), kind}; }

error fail_quietly() { return {true, {}}; }

void say(const std::string& message) { write_line(stderr, "pairhunt: " + message); }

int exit_status(const error& e) {
    if (!e) return 0;
    for (std::size_t at = 0; at < e.text.size();) {
        std::size_t end = e.text.find('\n', at);
        if (end == std::string::npos) end = e.text.size();
        write_line(stderr, std::string_view(e.text).substr(at, end - at));
        at = end + 1;
    }
    return 1;
}
