// Merging part reports into the report of a single run.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "error.h"

// Reads the part reports in files (slices of either genome, in any order)
// and writes to out the report one run over both whole genomes would
// have written: for each first-genome index its top best lines over all
// parts (by the ranking rule of hits.h; the -1 line only when no part found
// a comparable target), then "[End]". Refuses, before writing anything, a
// part without its "[End]", a malformed line, and first-genome indices that
// do not run from 0 without a gap.
error merge_parts(const std::vector<std::string>& files, std::size_t top, std::FILE* out);
