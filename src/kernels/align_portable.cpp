// The alignment passes built for portable.
#define CHOICES_FN align_choices_portable
#define PATHS_FN align_paths_portable
#include "kernels/alignment_body.inc"
