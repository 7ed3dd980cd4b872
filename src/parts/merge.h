// Merging part reports into the report of a single run.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "base/error.h"

// Reads the part reports in files (written with --part and --target-part,
// named in any order) and writes to out the report one run over both whole
// genomes would have written, in the parts' format: for each query its top
// best hits over all parts (by the ranking rule of hits.h). top 0 keeps as
// many as the parts do. Refuses, before writing anything, parts that do not
// make one whole run: a part without its provenance line or its end line,
// a malformed line, a slice missing or given twice, parts of different
// runs (inputs, mld, format, version or top), a top beyond the parts', and
// a top below the parts' for parts of --gapped (whose hits depend on it).
// Reads the parts of one first-genome slice side by side, so its memory
// does not grow with the report.
//
// With reciprocal, the parts are those of two runs of best hits (--top 1),
// one each way, in the same mode: the first named file's run, under its
// cut-offs and filters, and its mirror (the second genome against the
// first, with none), each run whole. It writes the first run's lines of
// the pairs that are each other's best hit, as one --reciprocal run
// writes them; its memory holds a best query for each second-genome
// sequence and the pairs' lines.
error merge_parts(const std::vector<std::string>& files, std::size_t top, bool reciprocal, std::FILE* out);
