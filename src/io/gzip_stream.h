// Streams through gzip: a FILE that compresses what is written to it, and
// one that reads a file whether it is compressed or not, so that the code
// that writes and reads lines does not care which.
#pragma once

#include <cstdio>

// A stream that gzip-compresses what is written to it into fd: closing it
// ends the compressed data, syncs fd to its disk (a pipe cannot be synced)
// and closes fd. nullptr when it cannot be made.
std::FILE* gzip_writer(int fd);

// A stream of the bytes of the file called name, undoing gzip compression
// when the file begins with gzip's magic bytes. nullptr (with errno) when
// it cannot be opened.
std::FILE* gzip_or_plain_reader(const char* name);
