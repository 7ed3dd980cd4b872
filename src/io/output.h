// Where the report goes: standard output, or the file named with -o, which
// appears (or is replaced) only once the whole report is written, gzip-
// compressed when its name ends in .gz.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "base/error.h"

struct output {
    std::FILE* f = stdout;
    std::string name;  // as the report's file is known once it is in place
    std::string temp;  // the temporary file it is written to, or empty
    bool gzip = false; // written through gzip compression
    output() = default;
    output(const output&) = delete;
    output& operator=(const output&) = delete;
    // Closes what was opened; an unfinished temporary file is removed.
    ~output();
};

// Text gathered for the report is written out in pieces of about this
// many bytes.
constexpr std::size_t write_chunk_bytes = std::size_t{1} << 16;

// Opens name ("" or "-": standard output) for the report. A name that
// exists and is not a regular file (a terminal, a FIFO, /dev/stdout) is
// written directly; otherwise the report goes to a temporary file in the
// same directory, which finish_output puts in place and which is removed
// if the run fails or is interrupted. Refuses an output that is one of
// inputs (the same file, not just the same name), and a standard output
// that is, as cat does.
error open_output(const std::string& name, const std::vector<std::string>& inputs, output& out);

// Puts the finished report in place.
error finish_output(output& out);

// The failure of a write of the report, with the errno value err.
error not_written(int err);
