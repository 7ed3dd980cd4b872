// The alignment passes built for sse41.
#define CHOICES_FN align_choices_sse41
#define PATHS_FN align_paths_sse41
#include "kernels/alignment_body.inc"
