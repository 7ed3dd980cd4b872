// The alignment passes built for scalar: plain loops, not turned into
// vector code.
#define CHOICES_FN align_choices_scalar
#define PATHS_FN align_paths_scalar
#include "kernels/alignment_body.inc"
