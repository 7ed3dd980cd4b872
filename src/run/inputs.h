// The two genomes of a comparison, read as the options say, with what
// their files look like checked: for every front end of pairhunt.
#pragma once

#include <string>

#include "base/error.h"
#include "io/genome.h"
#include "run/options.h"

// The two genomes of a comparison, as far as the run's slices go.
struct inputs {
    genome first, second;
    genome_file_info first_file, second_file;
};

// Reads both genome files named in opt.positional, each slice as asked,
// and masks them when opt says so (mask_inputs).
error read_inputs(const run_options& opt, inputs& in);
// Makes every sequence of g, in place, its masked copy (see
// score/masking.h), on up to threads threads.
void mask_genome(genome& g, int threads);
// Masks both genomes of in when opt asks for masking.
void mask_inputs(const run_options& opt, inputs& in);
// Reads the genome file called name, slice part of it, as opt says, and
// checks what it looks like.
error read_input(const run_options& opt, const std::string& name, slice part, genome& g, genome_file_info& info);

// What a genome named name looks like, beside what it was read as:
// wrapped FASTA read line by line, or nucleotides. The default report
// keeps its lines and only warns; tsv and blast6, which have no layout to
// keep, refuse unless an option says what is meant.
error check_input(const run_options& opt, const std::string& name, const genome_file_info& info);
