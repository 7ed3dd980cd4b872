// The alignment pass built for scalar: plain loops, not turned into
// vector code.
#define CHOICES_FN align_choices_scalar
#define CHOICES_LANES 1  // one cell at a time
#include "kernels/alignment_body.inc"
