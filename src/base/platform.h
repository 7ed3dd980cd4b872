// What pairhunt takes from the system: text-mode file input, CR LF output
// lines and response-file arguments (the conventions of the platform its
// formats were first written on, kept so that files and scripts made for
// them work unchanged), and the CPUs it may use.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// Filters n bytes of a file read in text mode, in place: every CR byte is
// dropped and a Ctrl-Z byte ends the input (it and all after it are cut off
// and `ended` is set). Returns the number of bytes kept.
std::size_t text_mode_filter(char* buf, std::size_t n, bool& ended);

// Writes bytes to f as they are and flushes it. Returns 0, or the errno
// value of the failure (EIO when the system gave none), also for a stream
// that had failed before.
int write_bytes(std::FILE* f, std::string_view bytes);
// The same for line and a CR LF line end.
int write_line(std::FILE* f, std::string_view line);
// Writes bytes to f's buffer, to be flushed later; the same result.
int put_bytes(std::FILE* f, std::string_view bytes);
// Flushes f; the same result.
int flush_stream(std::FILE* f);

// text as a whole number from lo to hi (decimal digits, an optional
// leading '-', nothing else), into out.
bool whole_number(std::string_view text, long long lo, long long hi, long long& out);

// The program's arguments after the program name, each one that begins with
// '@' replaced by the white-space-separated words of the file the rest of it
// names. An argument whose file cannot be read stays as it is.
std::vector<std::string> expand_response_files(int argc, char** argv);

// The CPUs this process may run on (its affinity mask).
int available_cpus();
