// Failures on their way up to the one place that reports them, and the
// one writer of pairhunt's own messages.
#pragma once

#include <string>

// What kind of failure an error is, for a caller that tells them apart
// (the Python module raises ValueError, OSError or MemoryError): what was
// asked for or given is refused; a file could not be read or written; the
// memory ran out.
enum class error_kind { refused, io, memory };

// A failure: the run ends with status 1 after text (one or more lines,
// separated by '\n') is written to stderr. Empty text: a failure that says
// nothing. A default error is success.
struct error {
    bool failed = false;
    std::string text;
    error_kind kind = error_kind::refused;
    explicit operator bool() const { return failed; }
};

// "pairhunt: MESSAGE".
error fail(const std::string& message, error_kind kind = error_kind::refused);
// "pairhunt: WHAT: " and the system's text for the errno value err.
error fail_errno(const std::string& what, int err);
// A text users' scripts know word for word, written as it is.
error fail_verbatim(std::string text, error_kind kind = error_kind::refused);
// Status 1 and not a word.
error fail_quietly();

// Writes "pairhunt: MESSAGE" as one line on stderr.
void say(const std::string& message);
// Writes what a failure has to say; returns the exit status it ends with.
int exit_status(const error& e);
